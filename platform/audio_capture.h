// Sound capture: a ring that the capture device fills while it runs and its
// owner reads behind the device's cursor. The backend is SDL2's capture
// device; without one (SDL's dummy driver, no microphone) a buffer is still
// made but captures nothing, so voice chat stays silent. Tests script the
// device: the formats it accepts and the samples it hears.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"

namespace plat {

class CaptureBuffer {
 public:
  CaptureBuffer(const WaveFormat& format, std::uint32_t size);
  virtual ~CaptureBuffer() = default;
  const WaveFormat& format() const { return format_; }
  std::uint32_t size() const { return size_; }
  virtual bool Start() = 0;  // captures looping
  virtual void Stop() = 0;
  // Bytes captured up to here may be read (an offset in the ring).
  std::uint32_t ReadCursor();
  // Copies n bytes from the offset, around the ring.
  void Copy(std::uint32_t offset, std::uint32_t n, std::uint8_t* out);
  // The device's side: appends captured bytes (whole blocks).
  void Append(const std::uint8_t* data, std::uint32_t n);

 private:
  WaveFormat format_;
  std::uint32_t size_;
  std::vector<std::uint8_t> ring_;
  std::uint32_t write_ = 0;
  std::mutex lock_;
};

// A capture buffer of the PCM format and size, or null when the device
// refuses the format.
std::unique_ptr<CaptureBuffer> CreateCaptureBuffer(const WaveFormat& format, std::uint32_t size);

// Tests: the device accepts only these formats (an empty list restores the
// real device) and hears what Write gives it while a buffer runs.
void ScriptCaptureDevice(const std::vector<WaveFormat>& accepted);
void ScriptedCaptureWrite(const std::vector<std::uint8_t>& bytes);

namespace detail {
// SDL2's capture device feeding a buffer; false when there is none.
bool SdlCaptureOpen(CaptureBuffer* buffer);
void SdlCaptureClose(CaptureBuffer* buffer);
void SdlCapturePause(CaptureBuffer* buffer, bool paused);
}  // namespace detail

}  // namespace plat
