// SDL2's audio device, pulling mixed 16-bit stereo from the sound device.
#include <SDL.h>

#include <cstring>

#include "platform/audio_backend.h"

namespace plat::detail {

namespace {

SDL_AudioDeviceID audio_device = 0;
AudioFill audio_fill = nullptr;

void Callback(void*, Uint8* stream, int len) {
  const auto frames = static_cast<std::uint32_t>(len) / 4;
  if (audio_fill == nullptr) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  audio_fill(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace

bool SdlAudioOpen(std::uint32_t rate, AudioFill fill) {
  if (audio_device != 0) return false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  const char* driver = SDL_GetCurrentAudioDriver();
  // The dummy driver plays nothing and keeps its own time: the null device
  // keeps the engine's instead.
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = Callback;
  SDL_AudioSpec have{};
  audio_fill = fill;
  audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_device == 0) {
    audio_fill = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(audio_device, 0);
  return true;
}

void SdlAudioClose() {
  if (audio_device == 0) return;
  // Waits for the callback to return.
  SDL_CloseAudioDevice(audio_device);
  audio_device = 0;
  audio_fill = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat::detail
