// estatory_speak: speaks lines through espeak-ng's library, each line in a
// process of its own forked from this one after it loaded the speech data,
// so that each line starts from the state a new `espeak-ng -v VOICE -s SPEED
// -p PITCH --stdout` starts from and sounds as that program makes it, without
// the cost of starting the program for every line.
// Reads "voice<TAB>speed<TAB>pitch<TAB>text" lines on its standard input and
// writes for each line a 32-bit little-endian length and the wave file
// (22050 Hz, 16 bits, mono); exits with 1 on the first line it cannot speak.
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::vector<std::uint8_t> wave;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

int Collect(short* samples, int count, espeak_EVENT*) {
  for (int i = 0; samples != nullptr && i < count; ++i) Put16(wave, static_cast<std::uint16_t>(samples[i]));
  return 0;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w, n -= static_cast<std::size_t>(w);
  }
  return true;
}

// In the child: the program's steps for one line, the wave file to fd.
bool SpeakLine(const std::string& voice, int speed, int pitch, const std::string& text, int fd) {
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
    // As the program does: a language name is a choice by language.
    espeak_VOICE by_language;
    std::memset(&by_language, 0, sizeof by_language);
    by_language.languages = voice.c_str();
    if (espeak_SetVoiceByProperties(&by_language) != EE_OK) return false;
  }
  espeak_SetParameter(espeakRATE, speed, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  std::vector<char> line(kLineBuffer, 0);
  std::memcpy(line.data(), text.data(), std::min<std::size_t>(text.size(), kLineBuffer - 1));
  const std::uint32_t rate = static_cast<std::uint32_t>(espeak_ng_GetSampleRate());
  // The header with its sizes set once the samples are in.
  wave.clear();
  auto tag = [](const char* t) {
    for (int i = 0; i < 4; ++i) wave.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  Put32(wave, 0);
  tag("WAVE");
  tag("fmt ");
  Put32(wave, 16);
  Put16(wave, 1);  // PCM
  Put16(wave, 1);  // mono
  Put32(wave, rate);
  Put32(wave, rate * 2);
  Put16(wave, 2);
  Put16(wave, 16);
  tag("data");
  Put32(wave, 0);
  const std::size_t header = wave.size();
  if (espeak_Synth(line.data(), kLineBuffer, 0, POS_CHARACTER, 0, kSynthFlags, nullptr, nullptr) != EE_OK) return false;
  const std::uint32_t data = static_cast<std::uint32_t>(wave.size() - header);
  for (int i = 0; i < 4; ++i) {
    wave[4 + i] = static_cast<std::uint8_t>((data + 36) >> (8 * i));
    wave[header - 4 + i] = static_cast<std::uint8_t>(data >> (8 * i));
  }
  return WriteAll(fd, wave.data(), wave.size());
}

// The wave of one line, spoken in a forked child.
bool Speak(const std::string& voice, int speed, int pitch, const std::string& text, std::vector<std::uint8_t>* out) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(pipe_fds[0]);
    _exit(SpeakLine(voice, speed, pitch, text, pipe_fds[1]) ? 0 : 1);
  }
  close(pipe_fds[1]);
  out->clear();
  std::uint8_t buffer[65536];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    out->insert(out->end(), buffer, buffer + n);
  }
  close(pipe_fds[0]);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  if (espeak_ng_Initialize(&context) != ENS_OK ||
      espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK) {
    std::fprintf(stderr, "estatory_speak: espeak-ng does not start\n");
    return 1;
  }
  espeak_SetSynthCallback(Collect);
  std::vector<std::uint8_t> out;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream fields(line);
    std::string voice, speed, pitch, text;
    if (!std::getline(fields, voice, '\t') || !std::getline(fields, speed, '\t') ||
        !std::getline(fields, pitch, '\t') || !std::getline(fields, text) ||
        !Speak(voice, std::atoi(speed.c_str()), std::atoi(pitch.c_str()), text, &out)) {
      std::fprintf(stderr, "estatory_speak: cannot speak \"%s\"\n", line.c_str());
      return 1;
    }
    std::vector<std::uint8_t> length;
    Put32(length, static_cast<std::uint32_t>(out.size()));
    if (!WriteAll(1, length.data(), length.size()) || !WriteAll(1, out.data(), out.size())) return 1;
  }
  return 0;
}
