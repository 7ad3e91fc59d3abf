// Spoken voice clips: the lines of the voice script (content/voices/), each
// spoken by espeak-ng in its speaker's voice and stored as a wave item
// (11025 Hz, 16 bits, mono). Speech runs in parallel, a line at a time
// through one speech worker a thread (tools/speak.cpp: each line as the
// espeak-ng program speaks it), a line repeated in the same voice once, and
// each wave is kept in a cache folder under a name made from
// everything that shapes it (synthesiser version, voice, speed, pitch, text),
// so a build with unchanged lines speaks nothing and gives the same bytes.
//
// Manifest kinds (tools/datamaker/DataSet.h):
//   voice SCRIPT SPEAKERS   item n of the run is the script's clip n (its
//                           number in the data group); a clip the script
//                           lacks is an empty entry
//   names TEXTS SPEAKERS S  item k of the run speaks the name of square
//                           k % 41 of board k / 41 from the text table TEXTS
//                           ("*" takes the classic board's name), as speaker S
//   cards CARDS SPEAKERS S  item n of the run (32 of them) says card n of the
//                           card texts CARDS (CardPictures.h), as speaker S
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datamaker/DataSet.h"

namespace datawriter {

struct SpeakerVoice {
  std::string voice;  // espeak-ng voice name, letters, digits, '-' and '+'
  int speed = 160;    // words a minute, 80-450
  int pitch = 50;     // 0-99
};
using SpeakerTable = std::map<std::string, SpeakerVoice, std::less<>>;
// "speaker<TAB>voice<TAB>speed<TAB>pitch" lines.
[[nodiscard]] bool ParseSpeakers(std::string_view text, SpeakerTable* speakers, std::string* error);

struct ScriptLine {
  std::string speaker;
  std::string text;  // UTF-8
};
using VoiceScript = std::map<std::uint32_t, ScriptLine>;
// "clip<TAB>speaker<TAB>text" lines; every speaker must be in the table.
[[nodiscard]] bool ParseVoiceScript(std::string_view text, const SpeakerTable& speakers, VoiceScript* script,
                                    std::string* error);

struct SpeechJob {
  SpeakerVoice voice;
  std::string text;
};
// Speaks every job on up to `threads` workers at once; with a cache folder
// (may be empty: no cache) a wave spoken before is taken from it.
bool SpeakLines(const std::vector<SpeechJob>& jobs, const std::string& cache_dir, int threads,
                std::vector<Bytes>* waves, std::string* error);
// A wave file of espeak-ng's output (22050 Hz, 16 bits, mono) as a voice clip.
bool VoiceClipWave(const Bytes& spoken, Bytes* wave, std::string* error);

// Runs f(0) .. f(n - 1) on up to `threads` threads.
void ParallelFor(std::size_t n, int threads, const std::function<void(std::size_t)>& f);

// The manifest kinds of spoken clips.
inline bool IsSpokenKind(std::string_view kind) { return kind == "voice" || kind == "names" || kind == "cards"; }

// A card read aloud: its text, or its first sentence when the whole has more
// than kSpokenCardWords words.
constexpr int kSpokenCardWords = 18;
std::u16string SpokenCardText(const std::u16string& text);

// What each clip of the manifest's spoken entries says and in which voice,
// by data ID.
bool VoiceJobs(const std::vector<ManifestEntry>& entries, const std::string& content_dir,
               std::map<std::uint32_t, SpeechJob>* jobs, std::string* error);

// The waves of every spoken entry of the manifest, by data ID.
bool MakeVoiceItems(const std::vector<ManifestEntry>& entries, const std::string& content_dir,
                    const std::string& cache_dir, std::map<std::uint32_t, Bytes>* waves, std::string* error);

}  // namespace datawriter
