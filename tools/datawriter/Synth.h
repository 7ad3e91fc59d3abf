// Wave items: RIFF/WAVE PCM files (8 or 16 bits, mono or stereo, 11025,
// 22050 or 44100 Hz), and a small synthesiser that makes effects and tunes
// from a text description. Deterministic: no library maths whose last bits
// may differ between machines, noise from a seeded generator.
//
// The sounds table (content/sounds.tsv): "<name><TAB><rate> <bits> <channels>
// <TAB><description>". A description is one or more layers separated by '|',
// mixed together; a layer is parts separated by ';', played one after another:
//   tone WAVE F0[:F1] MS [v=0-100] [a=MS] [r=MS]
//                      a tone gliding from F0 to F1 Hz over MS milliseconds,
//                      at volume v (default 80), attack a and release r
//   rest MS            silence
//   notes WAVE BPM [v=0-100] NOTE/LEN ...
//                      a melody: NOTE is C D E F G A B with # or b and an
//                      octave (A4 = 440 Hz), or R for a rest; LEN is 1, 2, 4,
//                      8 or 16 (a whole to a sixteenth), a trailing '.' adds half
// WAVE is sine, square, triangle, saw or noise.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace datawriter {

struct WaveLayout {
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
  std::uint16_t channels = 1;
};
bool ValidWaveLayout(const WaveLayout& layout);

// A wave file of the samples (-1..1, one per frame, the same in every
// channel), clipped to the sample range.
std::vector<std::uint8_t> WaveFile(const WaveLayout& layout, const std::vector<double>& samples);

// The samples a description makes at the rate; false with a message.
bool Synthesise(std::string_view description, std::uint32_t rate, std::vector<double>* samples, std::string* error);

struct SoundSource {
  WaveLayout layout;
  std::string description;
  int line = 0;
};
using SoundTable = std::map<std::string, SoundSource, std::less<>>;
[[nodiscard]] bool ParseSoundTable(std::string_view text, SoundTable* table, std::string* error);

// The wave file of a sound of the table.
bool MakeSound(const SoundTable& table, std::string_view name, std::vector<std::uint8_t>* wave, std::string* error);

}  // namespace datawriter
