// The audio device backend under the sound device (internal).
#pragma once
#include <cstdint>

namespace plat::detail {

// Called on the backend's audio thread: fills frames x 2 samples (left, right).
using AudioFill = void (*)(std::int16_t* out, std::uint32_t frames);

// Opens SDL2's audio device for 16-bit stereo at the rate and starts it;
// false when SDL has no audio or only its dummy driver. Never called with
// the sound device's lock held: closing waits for the audio thread.
bool SdlAudioOpen(std::uint32_t rate, AudioFill fill);
void SdlAudioClose();

}  // namespace plat::detail
