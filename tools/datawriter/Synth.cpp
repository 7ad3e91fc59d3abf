/*
 * Makes wave files from short text descriptions of sounds. ParseSoundTable reads the table into a
 * map, checking the layouts but leaving the descriptions as text; MakeSound looks a name up, has
 * Synthesise render it and packs the result with WaveFile. In between, samples are doubles, one
 * per frame: Part appends to the end of a layer, and Synthesise adds the layers together, so a sum
 * may pass 1 until WaveFile clips it. Failures travel up as false plus a message, to which
 * MakeSound adds the table's line number.
 */
#include "tools/datawriter/Synth.h"

#include <algorithm>
#include <charconv>

#include "platform/bytes.h"

namespace datawriter {

namespace {

constexpr double kPi = 3.14159265358979323846;

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// sin(2 pi x) for a phase x in [0, 1), by a polynomial on a quarter turn:
// plain arithmetic only, so every machine makes the same bytes.
double Sine(double x) {
  // The cast truncates towards zero, so -0.25 stays -0.25 here and the next line lifts it to 0.75.
  x -= static_cast<double>(static_cast<long long>(x));
  if (x < 0) x += 1.0;
  double sign = 1.0;
  if (x >= 0.5) {
    x -= 0.5;
    sign = -1.0;
  }
  // The half turn is symmetric about its middle, so 0.4 folds to 0.1 and t stays where the short
  // series is accurate.
  if (x > 0.25) x = 0.5 - x;
  const double t = x * 2.0 * kPi;  // 0 .. pi/2
  const double t2 = t * t;
  // Taylor series to t^11: under 1e-8 off on the quarter turn.
  const double s = t *
                   (1.0 - t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0 * (1.0 - t2 / 72.0 * (1.0 - t2 / 110.0)))));
  return sign * s;
}

struct Noise {
  std::uint32_t state = 12345;
  double Next() {
    state = state * 214013u + 2531011u;
    // Bits 16 to 30 give 0 to 32767, which maps to -1 up to 32767 / 16383.5 - 1 = 1, both ends
    // included.
    return static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
  }
};

enum class Shape { Sine, Square, Triangle, Saw, Noise };

bool ParseShape(std::string_view s, Shape* shape) {
  if (s == "sine") *shape = Shape::Sine;
  else if (s == "square") *shape = Shape::Square;
  else if (s == "triangle") *shape = Shape::Triangle;
  else if (s == "saw") *shape = Shape::Saw;
  else if (s == "noise") *shape = Shape::Noise;
  else return false;
  return true;
}

double Wave(Shape shape, double phase, Noise* noise) {
  const double x = phase - static_cast<double>(static_cast<long long>(phase));
  switch (shape) {
    case Shape::Sine:
      return Sine(x);
    case Shape::Square:
      return x < 0.5 ? 1.0 : -1.0;
    case Shape::Triangle:
      return x < 0.5 ? 4.0 * x - 1.0 : 3.0 - 4.0 * x;
    case Shape::Saw:
      return 2.0 * x - 1.0;
    case Shape::Noise:
      // Takes a new value per sample whatever the phase, so the frequency of a noise tone does not
      // change its sound.
      return noise->Next();
  }
  return 0.0;
}

// Returns one piece more than there are separators, so even empty text gives one element and
// callers may read [0]. The pieces are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = s.find(by);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::string_view w : Split(s, ' '))
    if (!Trim(w).empty()) out.push_back(Trim(w));
  return out;
}

// The whole text must be a number, with nothing after it. The range test is a negated "inside", so
// NaN, which fails both comparisons, is refused too. *value is written on success only.
bool Number(std::string_view s, double low, double high, double* value) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !(v >= low && v <= high)) return false;
  *value = v;
  return true;
}

// Options "v=", "a=", "r=" among the words from index first; the others are kept.
bool Options(const std::vector<std::string_view>& words, std::size_t first, double* volume, double* attack,
             double* release, std::vector<std::string_view>* rest) {
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string_view w = words[i];
    // The length test guards w[1] and asks for a character after the '='. A note such as A4/8 has
    // no '=' there, so options may stand anywhere among the notes.
    if (w.size() > 2 && w[1] == '=') {
      double* target = w[0] == 'v' ? volume : w[0] == 'a' ? attack : w[0] == 'r' ? release : nullptr;
      const double high = w[0] == 'v' ? 100 : 10000;
      if (target == nullptr || !Number(w.substr(2), 0, high, target)) return false;
    } else if (rest != nullptr) {
      rest->push_back(w);
    } else {
      return false;
    }
  }
  return true;
}

// A note's frequency: A4 = 440 Hz, equal temperament, by repeated
// multiplication with a twelfth root of two (no library maths).
bool NoteFrequency(std::string_view note, double* hz) {
  static const char kLetters[] = "CDEFGAB";
  static const int kFromA[7] = {-9, -7, -5, -4, -2, 0, 2};  // semitones from A
  if (note.size() < 2) return false;
  // Searching seven characters leaves out the string's terminator. Only capitals match, which
  // keeps the note B apart from the flat sign b.
  const char* letter = std::find(kLetters, kLetters + 7, note[0]);
  if (letter == kLetters + 7) return false;
  int semis = kFromA[letter - kLetters];
  std::size_t at = 1;
  if (note[at] == '#') ++semis, ++at;
  else if (note[at] == 'b') --semis, ++at;
  // One octave digit must end the text. The length test comes first, so "A#" stops before reading
  // past its end.
  if (at + 1 != note.size() || note[at] < '0' || note[at] > '8') return false;
  // C5 is -9 + 12 = 3 semitones above A4, about 523.25 Hz; C4 stays at -9, about 261.63 Hz.
  semis += (note[at] - '4') * 12;
  constexpr double kSemitone = 1.0594630943592953;
  double f = 440.0;
  for (int i = 0; i < semis; ++i) f *= kSemitone;
  for (int i = 0; i > semis; --i) f /= kSemitone;
  *hz = f;
  return true;
}

// Appends a tone with its envelope to the layer.
void AddTone(std::vector<double>* out, std::uint32_t rate, Shape shape, double f0, double f1, double ms, double volume,
             double attack_ms, double release_ms, Noise* noise) {
  const auto n = static_cast<std::size_t>(ms * rate / 1000.0);
  const double attack = attack_ms * rate / 1000.0, release = release_ms * rate / 1000.0;
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // t reaches 1 on the last sample, so a glide ends on f1; a single sample would otherwise
    // divide by zero.
    const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    const double f = f0 + (f1 - f0) * t;
    double gain = volume / 100.0;
    // With an attack the first sample is silent. In a tone shorter than attack plus release both
    // ramps can multiply, so it stays below its full volume.
    if (attack > 0 && i < attack) gain *= i / attack;
    const double left = static_cast<double>(n - i);
    if (release > 0 && left < release) gain *= left / release;
    out->push_back(gain * Wave(shape, phase, noise));
    // Adding up steps, rather than computing f * i / rate, keeps the wave unbroken while f
    // changes.
    phase += f / rate;
    // One step can exceed a whole turn, as 20000 / 11025 = 1.81 does, so the whole part is removed
    // and not just 1.
    if (phase >= 1.0) phase -= static_cast<double>(static_cast<long long>(phase));
  }
}

bool Part(std::string_view text, std::uint32_t rate, std::vector<double>* out, Noise* noise, std::string* error) {
  const std::vector<std::string_view> w = Words(text);
  // A trailing or doubled ';' leaves Split as an empty part and is refused here.
  if (w.empty()) {
    *error = "an empty part";
    return false;
  }
  Shape shape = Shape::Sine;
  double volume = 80, attack = 5, release = 30;
  if (w[0] == "rest") {
    double ms = 0;
    if (w.size() != 2 || !Number(w[1], 0, 600000, &ms)) {
      *error = "rest takes milliseconds";
      return false;
    }
    // Rounded down as in AddTone, so a rest and a tone of equal length keep layers in step.
    out->resize(out->size() + static_cast<std::size_t>(ms * rate / 1000.0), 0.0);
    return true;
  }
  if (w[0] == "tone") {
    if (w.size() < 4 || !ParseShape(w[1], &shape)) {
      *error = "tone takes a wave, a frequency and milliseconds";
      return false;
    }
    const std::vector<std::string_view> glide = Split(w[2], ':');
    double f0 = 0, f1 = 0, ms = 0;
    if (glide.size() > 2 || !Number(glide[0], 1, 20000, &f0) ||
        !Number(glide.size() == 2 ? glide[1] : glide[0], 1, 20000, &f1) || !Number(w[3], 1, 600000, &ms) ||
        !Options(w, 4, &volume, &attack, &release, nullptr)) {
      *error = "tone: bad frequency, length or option";
      return false;
    }
    AddTone(out, rate, shape, f0, f1, ms, volume, attack, release, noise);
    return true;
  }
  if (w[0] == "notes") {
    double bpm = 0;
    std::vector<std::string_view> notes;
    if (w.size() < 4 || !ParseShape(w[1], &shape) || !Number(w[2], 20, 1000, &bpm) ||
        !Options(w, 3, &volume, &attack, &release, &notes)) {
      *error = "notes takes a wave, beats a minute and notes";
      return false;
    }
    for (std::string_view note : notes) {
      const std::vector<std::string_view> nl = Split(note, '/');
      std::string_view len = nl.size() == 2 ? nl[1] : std::string_view();
      const bool dotted = !len.empty() && len.back() == '.';
      if (dotted) len.remove_suffix(1);
      double d = 0;
      // The range alone would admit 3 or 2.5, so the accepted lengths are listed.
      if (nl.size() != 2 || !Number(len, 1, 16, &d) || (d != 1 && d != 2 && d != 4 && d != 8 && d != 16)) {
        *error = "a note is NOTE/LENGTH: " + std::string(note);
        return false;
      }
      // 60000 / bpm is one quarter note. At 120 beats a minute that is 500 ms, so /8 lasts 500 * 4
      // / 8 = 250 ms and a dotted /8 lasts 375 ms.
      const double ms = 60000.0 / bpm * 4.0 / d * (dotted ? 1.5 : 1.0);
      if (nl[0] == "R") {
        out->resize(out->size() + static_cast<std::size_t>(ms * rate / 1000.0), 0.0);
        continue;
      }
      double hz = 0;
      if (!NoteFrequency(nl[0], &hz)) {
        *error = "not a note: " + std::string(nl[0]);
        return false;
      }
      AddTone(out, rate, shape, hz, hz, ms, volume, attack, release, noise);
    }
    return true;
  }
  *error = "unknown part: " + std::string(w[0]);
  return false;
}

}  // namespace

// WaveFile does not check its layout and counts on these values for whole bytes per sample.
bool ValidWaveLayout(const WaveLayout& l) {
  return (l.rate == 11025 || l.rate == 22050 || l.rate == 44100) && (l.bits == 8 || l.bits == 16) &&
         (l.channels == 1 || l.channels == 2);
}

std::vector<std::uint8_t> WaveFile(const WaveLayout& l, const std::vector<double>& samples) {
  const std::uint32_t block = l.channels * l.bits / 8u;
  const auto data = static_cast<std::uint32_t>(samples.size() * block);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data + 1);
  PutTag(out, "RIFF");
  // Counts everything after this field. Three 8-bit mono samples give 4 + 8 + 16 + 8 + 3 + 1 = 40,
  // for a file of 48 bytes; the data chunk's own size below leaves the pad byte out.
  plat::AppendLE32(out, 4 + 8 + 16 + 8 + data + (data & 1));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  plat::AppendLE32(out, 16);
  plat::AppendLE16(out, 1);
  plat::AppendLE16(out, l.channels);
  plat::AppendLE32(out, l.rate);
  plat::AppendLE32(out, l.rate * block);
  plat::AppendLE16(out, block);
  plat::AppendLE16(out, l.bits);
  PutTag(out, "data");
  plat::AppendLE32(out, data);
  for (double s : samples) {
    const double v = std::clamp(s, -1.0, 1.0);
    for (int c = 0; c < l.channels; ++c) {
      if (l.bits == 8) {
        // Eight-bit wave samples are unsigned with silence at 128, so -1 and 1 become 1 and 255.
        out.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(v * 127.0)));
      } else {
        plat::AppendLE16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767.0)));
      }
    }
  }
  // RIFF chunks are padded to an even length; 8-bit mono with an odd number of samples needs it.
  if (data & 1) out.push_back(0);
  return out;
}

bool Synthesise(std::string_view description, std::uint32_t rate, std::vector<double>* samples, std::string* error) {
  samples->clear();
  // A new generator for each call keeps a sound's noise independent of the sounds made before it.
  // It is shared by the layers, so two noise layers differ.
  Noise noise;
  for (std::string_view layer_text : Split(description, '|')) {
    std::vector<double> layer;
    for (std::string_view part : Split(layer_text, ';'))
      if (!Part(part, rate, &layer, &noise, error)) return false;
    // The longest layer sets the length; shorter ones end in silence.
    if (layer.size() > samples->size()) samples->resize(layer.size(), 0.0);
    for (std::size_t i = 0; i < layer.size(); ++i) (*samples)[i] += layer[i];
  }
  if (samples->empty()) {
    *error = "the sound is empty";
    return false;
  }
  return true;
}

// Adds to *table without clearing it, and on false the lines read before the bad one stay in.
bool ParseSoundTable(std::string_view text, SoundTable* table, std::string* error) {
  int line_number = 0;
  for (std::string_view line : Split(text, '\n')) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = Split(line, '\t');
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (fields.size() != 3 || Trim(fields[0]).empty()) {
      *error = where + "a sound is NAME<TAB>RATE BITS CHANNELS<TAB>DESCRIPTION";
      return false;
    }
    const std::vector<std::string_view> f = Words(fields[1]);
    double rate = 0, bits = 0, channels = 0;
    SoundSource source;
    // These wide bounds make the casts below fit their types; ValidWaveLayout then narrows them to
    // the accepted values.
    if (f.size() != 3 || !Number(f[0], 1, 200000, &rate) || !Number(f[1], 1, 64, &bits) ||
        !Number(f[2], 1, 8, &channels)) {
      *error = where + "the layout is RATE BITS CHANNELS";
      return false;
    }
    source.layout = WaveLayout{static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(bits),
                               static_cast<std::uint16_t>(channels)};
    if (!ValidWaveLayout(source.layout)) {
      *error = where + "waves are 11025, 22050 or 44100 Hz, 8 or 16 bits, 1 or 2 channels";
      return false;
    }
    source.description = std::string(Trim(fields[2]));
    // Kept because the description is first parsed in MakeSound, long after this line has been
    // read.
    source.line = line_number;
    if (!table->emplace(std::string(Trim(fields[0])), source).second) {
      *error = where + "a second sound named " + std::string(Trim(fields[0]));
      return false;
    }
  }
  return true;
}

bool MakeSound(const SoundTable& table, std::string_view name, std::vector<std::uint8_t>* wave, std::string* error) {
  const auto it = table.find(name);
  if (it == table.end()) {
    *error = "no sound named " + std::string(name);
    return false;
  }
  std::vector<double> samples;
  if (!Synthesise(it->second.description, it->second.layout.rate, &samples, error)) {
    *error = "sounds.tsv: line " + std::to_string(it->second.line) + ": " + *error;
    return false;
  }
  *wave = WaveFile(it->second.layout, samples);
  return true;
}

}  // namespace datawriter
