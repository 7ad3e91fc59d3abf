// SDL2's capture device filling a capture buffer.
#include <SDL.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/audio_capture.h"

namespace plat::detail {

namespace {

std::mutex devices_lock;
// Guarded by devices_lock; an entry is a device still open.
std::map<CaptureBuffer*, SDL_AudioDeviceID> devices;

void Callback(void* user, Uint8* stream, int len) {
  auto* buffer = static_cast<CaptureBuffer*>(user);
  const std::uint32_t block = buffer->format().block_align;
  // Only whole sample blocks are passed on: with 4-byte blocks, 1026 bytes become 1024.
  const auto n = static_cast<std::uint32_t>(len) / block * block;
  buffer->Append(stream, n);
}

}  // namespace

bool SdlCaptureOpen(CaptureBuffer* buffer) {
  // SDL counts these starts, so each failure below undoes its own, and a successful open keeps one
  // until SdlCaptureClose.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  // The dummy driver hears nothing.
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || SDL_GetNumAudioDevices(1) <= 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const WaveFormat& f = buffer->format();
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(f.samples_per_second);
  want.format = f.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(f.channels);
  want.samples = 512;
  want.callback = Callback;
  want.userdata = buffer;
  SDL_AudioSpec have{};
  // With no changes allowed SDL converts to the wanted format, so the callback's bytes match the
  // buffer's. The device opens paused: nothing arrives until SdlCapturePause is called with false.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  std::lock_guard<std::mutex> g(devices_lock);
  devices[buffer] = id;
  return true;
}

void SdlCaptureClose(CaptureBuffer* buffer) {
  SDL_AudioDeviceID id = 0;
  {
    std::lock_guard<std::mutex> g(devices_lock);
    auto it = devices.find(buffer);
    if (it == devices.end()) return;
    id = it->second;
    devices.erase(it);
  }
  // The entry is erased first so that SdlCapturePause, which holds the lock throughout, cannot
  // reach a closed id. SDL waits here for a running callback, so the buffer must outlive this
  // call.
  SDL_CloseAudioDevice(id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlCapturePause(CaptureBuffer* buffer, bool paused) {
  std::lock_guard<std::mutex> g(devices_lock);
  auto it = devices.find(buffer);
  if (it != devices.end()) SDL_PauseAudioDevice(it->second, paused ? 1 : 0);
}

}  // namespace plat::detail
