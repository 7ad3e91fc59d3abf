/*
 * Captured sound goes into a ring at a write cursor and is copied out by offset, with a mutex in
 * each buffer guarding the bytes and the cursor. CreateCaptureBuffer makes a scripted buffer while
 * a list of accepted formats is set, otherwise one fed by SDL. A scripted buffer hears what
 * ScriptedCaptureWrite passes to Append between its Start and Stop.
 */
#include "platform/audio_capture.h"

#include <algorithm>

namespace plat {

CaptureBuffer::CaptureBuffer(const WaveFormat& format, std::uint32_t size)
    : format_(format), size_(size), ring_(size, format.bits_per_sample == 8 ? 0x80 : 0) {}

std::uint32_t CaptureBuffer::ReadCursor() {
  std::lock_guard<std::mutex> g(lock_);
  return write_;
}

void CaptureBuffer::Copy(std::uint32_t offset, std::uint32_t n, std::uint8_t* out) {
  std::lock_guard<std::mutex> g(lock_);
  for (std::uint32_t i = 0; i < n; ++i) out[i] = ring_[(offset + i) % size_];
}

// Old bytes are overwritten whether read or not, so a reader must stay less than one ring behind.
// In a ring of 8 with the cursor at 6, 4 bytes land at 6, 7, 0 and 1 and leave the cursor at 2.
void CaptureBuffer::Append(const std::uint8_t* data, std::uint32_t n) {
  std::lock_guard<std::mutex> g(lock_);
  for (std::uint32_t i = 0; i < n; ++i) {
    ring_[write_] = data[i];
    write_ = (write_ + 1) % size_;
  }
}

namespace {

std::mutex script_lock;
std::vector<WaveFormat> scripted_formats;
CaptureBuffer* scripted_running = nullptr;

bool SameFormat(const WaveFormat& a, const WaveFormat& b) {
  return a.format_tag == b.format_tag && a.channels == b.channels && a.samples_per_second == b.samples_per_second &&
         a.bits_per_sample == b.bits_per_sample;
}

class ScriptedBuffer final : public CaptureBuffer {
 public:
  using CaptureBuffer::CaptureBuffer;
  // Clears the shared pointer, so a later ScriptedCaptureWrite cannot reach a destroyed buffer.
  ~ScriptedBuffer() override { Stop(); }
  bool Start() override {
    std::lock_guard<std::mutex> g(script_lock);
    scripted_running = this;
    return true;
  }
  void Stop() override {
    std::lock_guard<std::mutex> g(script_lock);
    // Another buffer may have started since and taken the slot; it keeps it.
    if (scripted_running == this) scripted_running = nullptr;
  }
};

// SDL's device, or nothing at all.
class DeviceBuffer final : public CaptureBuffer {
 public:
  using CaptureBuffer::CaptureBuffer;
  ~DeviceBuffer() override {
    if (open_) detail::SdlCaptureClose(this);
  }
  void Open() { open_ = detail::SdlCaptureOpen(this); }
  bool Start() override {
    if (open_) detail::SdlCapturePause(this, false);
    // Succeeds without a device too: the owner then sees a cursor that stays put.
    return true;
  }
  void Stop() override {
    if (open_) detail::SdlCapturePause(this, true);
  }

 private:
  bool open_ = false;
};

}  // namespace

std::unique_ptr<CaptureBuffer> CreateCaptureBuffer(const WaveFormat& format, std::uint32_t size) {
  if (format.format_tag != kWaveFormatPcm || (format.bits_per_sample != 8 && format.bits_per_sample != 16) ||
      format.channels < 1 || format.channels > 2 || format.block_align == 0 || size < format.block_align)
    return nullptr;
  // Whole blocks only, so no frame is split at the ring's end: 1003 bytes in blocks of 4 become
  // 1000.
  size -= size % format.block_align;
  {
    std::lock_guard<std::mutex> g(script_lock);
    if (!scripted_formats.empty()) {
      if (std::none_of(scripted_formats.begin(), scripted_formats.end(),
                       [&](const WaveFormat& f) { return SameFormat(f, format); }))
        return nullptr;
      return std::make_unique<ScriptedBuffer>(format, size);
    }
  }
  auto b = std::make_unique<DeviceBuffer>(format, size);
  b->Open();
  return b;
}

void ScriptCaptureDevice(const std::vector<WaveFormat>& accepted) {
  std::lock_guard<std::mutex> g(script_lock);
  scripted_formats = accepted;
  scripted_running = nullptr;
}

void ScriptedCaptureWrite(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(script_lock);
  // Append takes the buffer's own lock inside script_lock; the reverse order elsewhere could
  // deadlock.
  if (scripted_running && !bytes.empty())
    scripted_running->Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace plat
