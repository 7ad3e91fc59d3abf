/*
 * Turns manifest entries for spoken clips into wave data, keyed by data ID. VoiceJobs reads the
 * speakers and texts and settles what each ID says; SpeakLines then takes each wave from the cache
 * or has a worker process speak it, and VoiceClipWave converts the speech to the clip format.
 * MakeVoiceItems runs these steps and puts the waves back under their IDs. Threads share no locks
 * for results, since each writes its own element of a vector sized beforehand; the first error is
 * kept under a mutex.
 */
#include "tools/datamaker/Voices.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/bytes.h"
#include "platform/process.h"
#include "platform/wstr.h"
#include "tools/datamaker/CardPictures.h"
#include "tools/datawriter/Synth.h"

namespace datawriter {

namespace {

constexpr char kSpeechProgram[] = "espeak-ng";
// tools/speak.cpp: speaks lines as the program does, without starting it for
// each; one runs on each thread, handed a line at a time.
constexpr char kSpeechWorker[] = ESTATORY_SPEAK_PROGRAM;
// Bumped whenever the way a clip is made from espeak-ng's output changes.
constexpr char kClipFormat[] = "clip 11025/16/1 v1";
// VoiceClipWave keeps one sample in two, so these rates must stay at 2 to 1; changing one means
// changing its filter loop.
constexpr std::uint32_t kSpokenRate = 22050;
constexpr std::uint32_t kClipRate = 11025;

// The whole field must be a number: "160x", " 160" and an empty field all fail. A number outside
// low to high is still stored in value before false is returned, so callers must not use it then.
bool Number(std::string_view s, int low, int high, int* value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && end == s.data() + s.size() && *value >= low && *value <= high;
}

std::string Where(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// With no leading '-' a name cannot read as an option, and with no tab among the allowed
// characters it stays one field of the request SpeakThrough sends.
bool ValidVoiceName(std::string_view v) {
  if (v.empty() || v[0] == '-') return false;
  return std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '+' ||
           c == '_';
  });
}

std::uint64_t Fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  // Read as unsigned char so that UTF-8 bytes above 127 hash alike whether or not plain char is
  // signed.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The program is run once and its answer kept. SpeakLines reaches this from several threads at
// once, which the language's one-time initialisation of a local static allows for. If the program
// cannot be run the version is empty, and cache names are made without it.
std::string SynthesiserVersion() {
  static const std::string version = [] {
    std::vector<std::uint8_t> out;
    if (plat::RunProgram({kSpeechProgram, "--version"}, "", &out) != 0) return std::string();
    return std::string(out.begin(), out.end());
  }();
  return version;
}

// Whatever can change the clip's bytes belongs in the key; a part left out would let an old wave
// be taken for a new line. The text comes last, so a '|' in it cannot be confused with a separator
// after it. The name is 16 hex digits and ".wav", 20 characters.
std::string CacheName(const SpeechJob& job) {
  std::ostringstream key;
  key << kClipFormat << '|' << SynthesiserVersion() << '|' << job.voice.voice << '|' << job.voice.speed << '|'
      << job.voice.pitch << '|' << job.text;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.wav", static_cast<unsigned long long>(Fnv1a(key.str())));
  return name;
}

// Speaks one line through a running speech worker.
bool SpeakThrough(plat::ChildProgram& worker, const SpeechJob& job, Bytes* wave, std::string* error) {
  // The request is one line of tab-separated fields, so a tab or line break in the text would
  // split it and put the worker's answers out of step with the requests.
  if (job.text.find_first_of("\t\r\n") != std::string::npos) {
    *error = "a spoken line holds a tab or a line break: \"" + job.text + "\"";
    return false;
  }
  const std::string line = job.voice.voice + '\t' + std::to_string(job.voice.speed) + '\t' +
                           std::to_string(job.voice.pitch) + '\t' + job.text + '\n';
  std::uint8_t length[4];
  Bytes spoken;
  bool answered = worker.Write(line.data(), line.size()) && worker.Read(length, sizeof length);
  // The answer is a 4-byte little-endian length and then that many bytes of wave. A length of 0 is
  // treated as failure, as is a broken pipe.
  const std::uint32_t size = answered ? plat::GetLE32(length) : 0;
  if (answered && size > 0) {
    spoken.resize(size);
    answered = worker.Read(spoken.data(), size);
  }
  if (!answered || size == 0) {
    *error = std::string(kSpeechWorker) + " failed on \"" + job.text + "\"";
    return false;
  }
  return VoiceClipWave(spoken, wave, error);
}

}  // namespace

// Clears the table first, then stops at the first bad line, so after false it holds the speakers
// before that line. Blank and '#' lines are skipped but counted, which keeps the line numbers in
// messages true to the file.
bool ParseSpeakers(std::string_view text, SpeakerTable* speakers, std::string* error) {
  speakers->clear();
  int number = 0;
  for (std::string_view line : SplitLines(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> f = SplitTabs(line);
    SpeakerVoice v;
    if (f.size() != 4 || f[0].empty() || !ValidVoiceName(f[1]) || !Number(f[2], 80, 450, &v.speed) ||
        !Number(f[3], 0, 99, &v.pitch)) {
      *error = Where(number, "expected speaker<TAB>voice<TAB>speed 80-450<TAB>pitch 0-99");
      return false;
    }
    v.voice = std::string(f[1]);
    if (!speakers->emplace(std::string(f[0]), v).second) {
      *error = Where(number, "speaker listed twice");
      return false;
    }
  }
  return true;
}

// Needs the speakers parsed beforehand. As with ParseSpeakers, a failure leaves the earlier lines
// in the script.
bool ParseVoiceScript(std::string_view text, const SpeakerTable& speakers, VoiceScript* script, std::string* error) {
  script->clear();
  int number = 0;
  for (std::string_view line : SplitLines(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> f = SplitTabs(line);
    int clip = 0;
    std::u16string wide;
    // Clip numbers stop at 65535 because VoiceJobs looks them up by the low 16 bits of a data ID.
    // The wide text is thrown away; the conversion just proves that the line is valid UTF-8. A tab
    // inside the text makes a fourth field and is refused here.
    if (f.size() != 3 || !Number(f[0], 0, 0xFFFF, &clip) || f[2].empty() || !plat::Utf8ToWideChecked(f[2], &wide)) {
      *error = Where(number, "expected clip 0-65535<TAB>speaker<TAB>text (UTF-8)");
      return false;
    }
    if (speakers.find(f[1]) == speakers.end()) {
      *error = Where(number, "unknown speaker \"" + std::string(f[1]) + "\"");
      return false;
    }
    if (!script->emplace(static_cast<std::uint32_t>(clip), ScriptLine{std::string(f[1]), std::string(f[2])}).second) {
      *error = Where(number, "clip listed twice");
      return false;
    }
  }
  return true;
}

// Walks the chunks up to "data", so "fmt " must come before it. Speech without any samples still
// succeeds, and WaveFile is then given an empty list.
bool VoiceClipWave(const Bytes& spoken, Bytes* wave, std::string* error) {
  // A RIFF/WAVE file whose sizes may be unknown (written to a pipe): the
  // data run to the end then.
  if (spoken.size() < 12 || std::string_view(reinterpret_cast<const char*>(spoken.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(spoken.data()) + 8, 4) != "WAVE") {
    *error = "the speech is not a wave file";
    return false;
  }
  bool format_ok = false;
  std::size_t at = 12, data = 0, data_size = 0;
  while (at + 8 <= spoken.size()) {
    const std::string_view tag(reinterpret_cast<const char*>(spoken.data()) + at, 4);
    const std::uint32_t size = plat::GetLE32(spoken.data() + at + 4);
    if (tag == "fmt " && size >= 16 && at + 8 + 16 <= spoken.size()) {
      const std::uint8_t* f = spoken.data() + at + 8;
      format_ok = plat::GetLE16(f) == 1 && plat::GetLE16(f + 2) == 1 && plat::GetLE32(f + 4) == kSpokenRate &&
                  plat::GetLE16(f + 14) == 16;
    } else if (tag == "data") {
      data = at + 8;
      // A size larger than the file, as a pipe's writer may leave, is cut to the bytes present.
      data_size = std::min<std::size_t>(size, spoken.size() - data);
      break;
    }
    // A chunk that claims more than the bytes left ends the walk before the position moves past
    // the end.
    if (size > spoken.size() - at - 8) break;
    // RIFF chunks are padded to an even length, and the pad byte is not part of the size.
    at += 8 + size + (size & 1);
  }
  // A data chunk that was found starts at byte 20 or later, so 0 means there was none.
  if (!format_ok || data == 0) {
    *error = "the speech is not 22050 Hz 16-bit mono";
    return false;
  }
  const std::size_t n = data_size / 2;
  // Indexes past the end repeat the last sample. With n at 0 the n - 1 would wrap round, so the
  // loop tests n > 0 before its first call.
  auto sample = [&](std::size_t i) {
    return static_cast<std::int16_t>(plat::GetLE16(spoken.data() + data + 2 * std::min(i, n - 1)));
  };
  // Halved in rate through a small low-pass filter, in whole numbers.
  std::vector<double> out;
  out.reserve(n / 2 + 1);
  // Each output sample weighs an even input sample twice and its neighbours once. Inputs 100, 200,
  // 400, 300 give (100 + 2 * 100 + 200) / 4 = 125, the first sample standing in for its missing
  // left neighbour, and then (200 + 2 * 400 + 300) / 4 = 325.
  for (std::size_t i = 0; n > 0 && 2 * i < n; ++i) {
    const int left = sample(2 * i == 0 ? 0 : 2 * i - 1), mid = sample(2 * i), right = sample(2 * i + 1);
    out.push_back(((left + 2 * mid + right) / 4) / 32768.0);
  }
  WaveLayout layout;
  layout.rate = kClipRate;
  layout.bits = 16;
  layout.channels = 1;
  *wave = WaveFile(layout, out);
  return true;
}

// Each index is handed out once through the shared counter, in no fixed order of completion, so f
// must allow calls from several threads at once. It returns when all calls are done. An exception
// leaving f on a pool thread would end the program.
void ParallelFor(std::size_t n, int threads, const std::function<void(std::size_t)>& f) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) f(i);
  };
  // The calling thread works too, so one thread fewer is started: 8 threads for 3 items gives a
  // count of 3, two started and the caller. With n at 0 the caller finds nothing to do.
  const int count = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(std::max(threads, 1), n)));
  std::vector<std::thread> pool;
  for (int t = 1; t < count; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

// Gives waves one element for each job, in the same order. On false some elements may be filled
// and others empty, so the result is not to be used.
bool SpeakLines(const std::vector<SpeechJob>& jobs, const std::string& cache_dir, int threads,
                std::vector<Bytes>* waves, std::string* error) {
  waves->assign(jobs.size(), Bytes());
  std::error_code ec;
  if (!cache_dir.empty()) std::filesystem::create_directories(cache_dir, ec);
  std::vector<std::string> paths(jobs.size());
  ParallelFor(jobs.size(), threads, [&](std::size_t i) {
    if (cache_dir.empty()) return;
    paths[i] = cache_dir + "/" + CacheName(jobs[i]);
    // An empty wave is the mark for "still to be spoken" in the loop below, so whatever a failed
    // read left is cleared.
    if (!ReadFile(paths[i], &(*waves)[i])) (*waves)[i].clear();
  });
  // A line spoken again in the same voice is spoken once (the worker makes
  // the same wave for it every time).
  std::map<std::tuple<std::string, int, int, std::string>, std::size_t> first_of;
  std::vector<std::pair<std::size_t, std::size_t>> repeats;  // {job, the job first spoken so}
  std::vector<std::size_t> to_speak;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!(*waves)[i].empty()) continue;
    const SpeechJob& job = jobs[i];
    // If jobs 0 and 3 are alike and neither was cached, 0 goes to to_speak and 3 is noted as {3,
    // 0}, to be copied at the end.
    const auto [first, added] = first_of.try_emplace({job.voice.voice, job.voice.speed, job.voice.pitch, job.text}, i);
    if (added) to_speak.push_back(i);
    else repeats.push_back({i, first->second});
  }
  // A worker a thread, each speaking the next line still to be spoken.
  std::atomic<bool> failed{false};
  std::atomic<std::size_t> next{0};
  std::mutex error_lock;
  // Several workers can fail together; the first to get here sets the message and later ones leave
  // it alone.
  const auto fail = [&](const std::string& why) {
    std::lock_guard<std::mutex> guard(error_lock);
    if (!failed.exchange(true)) *error = why;
  };
  // Never more workers than lines. When the cache held everything this is 0 and no process is
  // started.
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), to_speak.size());
  ParallelFor(workers, static_cast<int>(workers), [&](std::size_t) {
    plat::ChildProgram worker;
    if (!worker.Start({kSpeechWorker})) {
      fail(std::string("cannot start ") + kSpeechWorker);
      return;
    }
    // The failed flag is looked at before a line is taken, so after one failure the other workers
    // finish their current line and stop.
    for (std::size_t k; !failed.load() && (k = next.fetch_add(1)) < to_speak.size();) {
      const std::size_t i = to_speak[k];
      std::string why;
      if (!SpeakThrough(worker, jobs[i], &(*waves)[i], &why)) {
        fail(why);
        return;
      }
      if (paths[i].empty()) continue;
      // Written aside and renamed, so a cache file is whole or absent.
      std::error_code rename_error;
      // The job's index keeps the names of part files apart between threads. A failed write or
      // rename is passed over: the wave is in memory already, and the line will merely be spoken
      // again next time.
      const std::string part = paths[i] + ".part" + std::to_string(i);
      if (WriteFile(part, (*waves)[i])) std::filesystem::rename(part, paths[i], rename_error);
    }
    // A bad exit status fails the run even when every line was answered.
    if (worker.Finish() != 0 && !failed.load()) fail(std::string(kSpeechWorker) + " failed");
  });
  if (failed.load()) return false;
  // Copied after the threads have joined, when the first wave of each pair is sure to be there.
  for (const auto& [i, first] : repeats) (*waves)[i] = (*waves)[first];
  return true;
}

// Line breaks become spaces on the way, which SpeakThrough needs, since it refuses text that holds
// them. Text with no words gives an empty string.
std::u16string SpokenCardText(const std::u16string& text) {
  // The sentences, each with its full stop, and the words of the whole.
  std::vector<std::u16string> sentences(1);
  int words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool space = c == u' ' || c == u'\n';
    if (!space && !in_word) ++words;
    in_word = !space;
    if (sentences.back().empty() && space) continue;
    sentences.back().push_back(space ? u' ' : c);
    const bool stop = c == u'.' || c == u'!' || c == u'?';
    // A stop ends a sentence only before a space, a line break or the end, so "Pay 2.5 now. Go."
    // is two sentences, not three. The new empty sentence opened here is dropped after the loop if
    // nothing follows.
    if (stop && (i + 1 == text.size() || text[i + 1] == u' ' || text[i + 1] == u'\n')) sentences.emplace_back();
  }
  if (sentences.back().empty()) sentences.pop_back();
  std::u16string spoken;
  // 18 words are still read in full; at 19 only the first sentence is.
  if (words <= kSpokenCardWords || sentences.empty()) {
    for (const std::u16string& s : sentences) spoken += (spoken.empty() ? u"" : u" ") + s;
    return spoken;
  }
  return sentences.front();
}

// Stops at the first bad entry, with the jobs of earlier ones left in the map. If two entries
// cover the same ID, the later one wins.
bool VoiceJobs(const std::vector<ManifestEntry>& entries, const std::string& content_dir,
               std::map<std::uint32_t, SpeechJob>* jobs, std::string* error) {
  jobs->clear();
  for (const ManifestEntry& e : entries) {
    if (!IsSpokenKind(e.kind)) continue;
    const auto& p = e.parameters;
    const bool names = e.kind == "names", cards = e.kind == "cards";
    if (p.size() != (names || cards ? 3u : 2u)) {
      *error = Where(e.line, names   ? "names takes a text table, the speakers and a speaker"
                             : cards ? "cards takes the card texts, the speakers and a speaker"
                                     : "voice takes a voice script and the speakers");
      return false;
    }
    std::string text, why;
    SpeakerTable speakers;
    // An empty why means the file could not be read, as ParseSpeakers gives a reason when it
    // fails.
    if (!ReadTextFile(content_dir + "/" + p[1], &text) || !ParseSpeakers(text, &speakers, &why)) {
      *error = Where(e.line, p[1] + ": " + (why.empty() ? "cannot read it" : why));
      return false;
    }
    if (!ReadTextFile(content_dir + "/" + p[0], &text)) {
      *error = Where(e.line, "cannot read " + p[0]);
      return false;
    }
    if (names || cards) {
      TextTable texts;
      const auto speaker = speakers.find(p[2]);
      // The speaker is looked up before the texts are parsed but judged together with them: if why
      // is still empty the texts were fine and the speaker is the one missing.
      if (!ParseTextTable(text, &texts, &why) || speaker == speakers.end()) {
        *error = Where(e.line, why.empty() ? "unknown speaker " + p[2] : p[0] + ": " + why);
        return false;
      }
      if (cards && e.last_id - e.id + 1 != static_cast<std::uint32_t>(kCards)) {
        *error = Where(e.line, "cards speaks the " + std::to_string(kCards) + " cards, one an item");
        return false;
      }
      for (std::uint32_t id = e.id; id <= e.last_id; ++id) {
        const std::uint32_t k = id - e.id;
        std::u16string said;
        if (cards) {
          const auto card = texts.find(static_cast<std::uint32_t>(CardIdOf(static_cast<int>(k))));
          if (card == texts.end() || card->second.empty()) {
            *error = Where(e.line, "no text for card " + std::to_string(CardIdOf(static_cast<int>(k))));
            return false;
          }
          said = SpokenCardText(card->second);
        } else {
          // A board has 41 spoken squares but its names are 42 apart in the table. Item 45 is
          // board 1, square 4, text 1001 + 42 + 4 = 1047; if that is "*", text 1005 is used.
          const std::uint32_t board = k / 41, square = k % 41;
          auto name = texts.find(1001 + 42 * board + square);
          if (name != texts.end() && name->second == u"*") name = texts.find(1001 + square);
          if (name == texts.end() || name->second.empty()) {
            *error = Where(e.line,
                           "no name for square " + std::to_string(square) + " of board " + std::to_string(board));
            return false;
          }
          said = name->second;
        }
        (*jobs)[id] = {speaker->second, plat::WideToUtf8(said)};
      }
    } else {
      VoiceScript script;
      if (!ParseVoiceScript(text, speakers, &script, &why)) {
        *error = Where(e.line, p[0] + ": " + why);
        return false;
      }
      for (std::uint32_t id = e.id; id <= e.last_id; ++id) {
        // The low half of the data ID is the clip number: ID 0x5000C takes clip 12. A clip the
        // script lacks gets no job, so the ID is absent from the map. The speaker's lookup below
        // needs no check, because ParseVoiceScript refused unknown ones.
        const auto line = script.find(id & 0xFFFF);
        if (line == script.end()) continue;
        (*jobs)[id] = {speakers.find(line->second.speaker)->second, line->second.text};
      }
    }
  }
  return true;
}

// On false waves is empty, since nothing is put in until all lines are spoken.
bool MakeVoiceItems(const std::vector<ManifestEntry>& entries, const std::string& content_dir,
                    const std::string& cache_dir, std::map<std::uint32_t, Bytes>* waves, std::string* error) {
  waves->clear();
  std::map<std::uint32_t, SpeechJob> by_id;
  if (!VoiceJobs(entries, content_dir, &by_id, error)) return false;
  std::vector<SpeechJob> jobs;
  std::vector<std::uint32_t> ids;
  // Jobs and IDs are filled side by side, so wave i belongs to ids[i].
  for (const auto& [id, job] : by_id) {
    jobs.push_back(job);
    ids.push_back(id);
  }
  std::vector<Bytes> spoken;
  if (!SpeakLines(jobs, cache_dir, plat::UsableProcessors(), &spoken, error)) return false;
  for (std::size_t i = 0; i < ids.size(); ++i) (*waves)[ids[i]] = std::move(spoken[i]);
  return true;
}

}  // namespace datawriter
