// estatory_speak: speaks lines through espeak-ng's library so that each line
// sounds as `espeak-ng -v VOICE -s SPEED -p PITCH --stdout` makes it, without
// the cost of starting the program for every line.
// The library carries state from one line to the next, so no process speaks
// two lines: this one loads the speech data; for a voice, speed and pitch it
// forks a voice process that makes the program's choices of them; that one
// forks a process of its own for each line, which speaks it from the state
// the program has when it speaks.
// Reads "voice<TAB>speed<TAB>pitch<TAB>text" lines on its standard input and
// writes for each line a 32-bit little-endian length and the wave file
// (22050 Hz, 16 bits, mono); exits with 1 on the first line it cannot speak.
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program's line buffer: it hands espeak_Synth lines of at most 999 bytes.
constexpr int kLineBuffer = 1000;
constexpr unsigned kSynthFlags = espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE;
// The wave file of a line is made in memory all the processes share (the
// writes are not copied, nothing goes through a pipe): its size, the length
// this process writes before it, then the file. 64 MiB is some 25 minutes
// of speech, far more than a line of 999 bytes says.
constexpr std::size_t kWaveArea = std::size_t{64} << 20;
constexpr std::size_t kWaveHeader = 44;
// What the voice process answers: the voice is chosen, or the line spoken.
constexpr char kDone = 1;
constexpr char kFailed = 0;

std::uint8_t* area = nullptr;
std::size_t wave_size = 0;  // the line's process's: the bytes of the file so far
bool overflow = false;

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint8_t* Wave() { return area + 8; }

int Collect(short* samples, int count, espeak_EVENT*) {
  if (samples == nullptr || count <= 0) return 0;
  const std::size_t bytes = 2 * static_cast<std::size_t>(count);
  if (bytes > kWaveArea - 8 - wave_size) {
    overflow = true;
    return 1;
  }
  std::uint8_t* at = Wave() + wave_size;
  for (int i = 0; i < count; ++i) Put16(at + 2 * i, static_cast<std::uint16_t>(samples[i]));
  wave_size += bytes;
  return 0;
}

bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w, n -= static_cast<std::size_t>(w);
  }
  return true;
}
bool ReadAll(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r, n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The program's choices of the voice, speed and pitch.
bool ChooseVoice(const std::string& voice, int speed, int pitch) {
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
    // As the program does: a language name is a choice by language.
    espeak_VOICE by_language;
    std::memset(&by_language, 0, sizeof by_language);
    by_language.languages = voice.c_str();
    if (espeak_SetVoiceByProperties(&by_language) != EE_OK) return false;
  }
  espeak_SetParameter(espeakRATE, speed, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  return true;
}

// In a line's process: the line spoken, its wave file in the shared area.
bool SpeakLine(const std::vector<char>& line) {
  const std::uint32_t rate = static_cast<std::uint32_t>(espeak_ng_GetSampleRate());
  // The header, its sizes set once the samples are in.
  std::uint8_t* w = Wave();
  std::memcpy(w, "RIFF\0\0\0\0WAVEfmt ", 16);
  Put32(w + 16, 16);
  Put16(w + 20, 1);  // PCM
  Put16(w + 22, 1);  // mono
  Put32(w + 24, rate);
  Put32(w + 28, rate * 2);
  Put16(w + 32, 2);
  Put16(w + 34, 16);
  std::memcpy(w + 36, "data\0\0\0\0", 8);
  wave_size = kWaveHeader;
  if (espeak_Synth(line.data(), kLineBuffer, 0, POS_CHARACTER, 0, kSynthFlags, nullptr, nullptr) != EE_OK || overflow)
    return false;
  const std::uint32_t data = static_cast<std::uint32_t>(wave_size - kWaveHeader);
  Put32(w + 4, data + 36);
  Put32(w + 40, data);
  Put32(area, static_cast<std::uint32_t>(wave_size));
  return true;
}

// The voice process: chooses the voice, answers whether it could, then
// speaks each line it is handed (its length, then its bytes) in a process
// of its own, answering for each whether it was spoken; ends when its input
// ends.
[[noreturn]] void VoiceProcess(const std::string& voice, int speed, int pitch, int in, int out) {
  const char chosen = ChooseVoice(voice, speed, pitch) ? kDone : kFailed;
  if (!WriteAll(out, &chosen, 1) || chosen == kFailed) _exit(1);
  std::vector<char> line(kLineBuffer);
  for (std::uint32_t size; ReadAll(in, &size, sizeof size);) {
    std::fill(line.begin(), line.end(), 0);
    if (size >= kLineBuffer || !ReadAll(in, line.data(), size)) _exit(1);
    const pid_t child = fork();
    if (child == 0) _exit(SpeakLine(line) ? 0 : 1);
    int status = 0;
    const bool spoken = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
    const char answer = spoken ? kDone : kFailed;
    if (!WriteAll(out, &answer, 1)) _exit(1);
  }
  _exit(0);
}

// The voice process of one voice, speed and pitch, started when a line
// needs another than the one running.
class Voice {
 public:
  ~Voice() { Stop(); }

  // The wave file of the line, in the shared area; its size, 0 when it
  // could not be spoken.
  std::size_t Speak(const std::string& voice, int speed, int pitch, const std::string& text) {
    if (pid_ <= 0 || voice != voice_ || speed != speed_ || pitch != pitch_) {
      Stop();
      if (!Start(voice, speed, pitch)) return 0;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kLineBuffer - 1));
    char answer = kFailed;
    Put32(area, 0);
    if (!WriteAll(to_, &size, sizeof size) || !WriteAll(to_, text.data(), size) || !ReadAll(from_, &answer, 1) ||
        answer != kDone)
      return 0;
    const std::size_t made = Get32(area);
    return made >= kWaveHeader && made <= kWaveArea - 8 ? made : 0;
  }

 private:
  bool Start(const std::string& voice, int speed, int pitch) {
    int to[2], from[2];
    if (pipe(to) != 0) return false;
    if (pipe(from) != 0) {
      close(to[0]), close(to[1]);
      return false;
    }
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(to[1]), close(from[0]);
      VoiceProcess(voice, speed, pitch, to[0], from[1]);
    }
    close(to[0]), close(from[1]);
    to_ = to[1], from_ = from[0];
    voice_ = voice, speed_ = speed, pitch_ = pitch;
    char chosen = kFailed;
    return pid_ > 0 && ReadAll(from_, &chosen, 1) && chosen == kDone;
  }
  void Stop() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    to_ = from_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string voice_;
  int speed_ = 0, pitch_ = 0;
};

}  // namespace

int main(int, char** argv) {
  // The loader binds espeak-ng's calls into the libraries below it at their
  // first use, so every line's process would bind them again: started again
  // with LD_BIND_NOW set, this process binds them all once (unbound, should
  // that fail).
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (std::getenv("LD_BIND_NOW") == nullptr && length > 0 && setenv("LD_BIND_NOW", "1", 1) == 0) {
    self[length] = '\0';
    execv(self, argv);
  }
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  if (espeak_ng_Initialize(&context) != ENS_OK ||
      espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) {
    std::fprintf(stderr, "estatory_speak: espeak-ng does not start\n");
    return 1;
  }
  espeak_SetSynthCallback(Collect);
  // The list of voices, which choosing a voice by name reads from every
  // voice file when it is still empty: made here once, it is what each voice
  // process would read again.
  espeak_ListVoices(nullptr);
  void* shared = mmap(nullptr, kWaveArea, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "estatory_speak: no memory for the waves\n");
    return 1;
  }
  area = static_cast<std::uint8_t*>(shared);
  // A voice process that ended early fails its line, not this process.
  signal(SIGPIPE, SIG_IGN);
  Voice speaker;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream fields(line);
    std::string voice, speed, pitch, text;
    std::size_t size = 0;
    if (!std::getline(fields, voice, '\t') || !std::getline(fields, speed, '\t') ||
        !std::getline(fields, pitch, '\t') || !std::getline(fields, text) ||
        (size = speaker.Speak(voice, std::atoi(speed.c_str()), std::atoi(pitch.c_str()), text)) == 0) {
      std::fprintf(stderr, "estatory_speak: cannot speak \"%s\"\n", line.c_str());
      return 1;
    }
    // The length in the four bytes before the file.
    Put32(Wave() - 4, static_cast<std::uint32_t>(size));
    if (!WriteAll(1, Wave() - 4, 4 + size)) return 1;
  }
  return 0;
}
