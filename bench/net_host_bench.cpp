// What a network game's host answers: the real program hosting headless on a
// loopback TCP port, and two machines that joined it and took a seat each.
// This process is the first machine (it measures); the second is this program
// again as a child (--peer), which takes its seat and reads what comes.
//
//   bench_net_host [--game=PATH] [benchmark options]
//
// PATH is the program to host (the build's game by default), run from a
// temporary folder that holds a copy of it and links to the rest of its
// folder, with the system tests' render settings; the folder goes at the end.
//
// BM_HostRoundTrip: a chat line to everyone, from its sending to its coming
// back from the host; one line every 10 ms (a machine may send the host 120
// messages a second), median and 99th percentile in the counters.
// BM_HostRelay: a burst of 100 chat lines, from the first sent to the last
// come back; the host relays each to both machines (relayed_per_s counts
// lines, sent_per_s the host's messages out).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/net/NetScriptedDialogs.h"
#include "game/net/NetTransport.h"
#include "game/screens/UDCHAT.h"
#include "game/shell/Game.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "platform/timer.h"
#include "tests/net_game/peer_loop.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPings = 400;
constexpr auto kPingEvery = std::chrono::milliseconds(10);
constexpr int kBurstLines = 100;
constexpr auto kBudgetWindow = std::chrono::milliseconds(1100);  // the host's per-machine second, afresh
constexpr auto kGiveUp = std::chrono::seconds(20);
constexpr std::uint32_t kJoinMs = 60000;

int chat_lines = 0;  // chat notifications this machine took
bool lobby_listed = false;
int last_code = 0;
std::uint32_t last_tick = 0;

// One round of this machine's loop, without the peers' millisecond sleep, so
// that what is measured is the host.
void Serve() {
  const std::uint32_t now = plat::GetTickCount();
  if (now - last_tick >= 20) {
    last_tick = last_host_tick = now;
    GAME_DeliverTick();
  }
  GameMessage m;
  int taken = 0;
  while (taken < 64 && NET_GetMessage(&m)) {
    const int code = m.code;
    GAME_DeliverMessage(&m);
    if (code == NOTIFY_CHAT) ++chat_lines;
    if (code == NOTIFY_SEAT_COUNT && last_code == NOTIFY_LOBBY) lobby_listed = true;
    last_code = code;
    ++taken;
  }
  if (!taken) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

bool ServeUntil(std::uint32_t ms, bool (*done)()) {
  const std::uint32_t give_up = plat::GetTickCount() + ms;
  while (!done() && plat::GetTickCount() < give_up) Serve();
  return done();
}

bool Listed(const char16_t* name) {
  for (int s = 0; s < mirror_game_state.seat_count && s < GAME_MAX_SEATS; ++s)
    if (std::u16string_view(mirror_game_state.seats[s].name) == name) return true;
  return false;
}

bool SeatsListed() { return Listed(u"First") && Listed(u"Second"); }

// Joins the host on the port and takes a seat named NAME; true once both
// machines' seats are listed.
bool Join(std::uint16_t port, const char16_t* name, int token, const std::string& game) {
  if (!netpeer::LoadTexts("bench_net_host", game)) return false;
  netpeer::UseLoopback(port);
  UDCHAT_Create();
  static ScriptedNetDialogs dialogs("connection=Loopback;session=0");
  NET_SetDialogs(&dialogs);
  if (!NET_StartNetworkFrom(u"x -winsock -client -ipaddress 127.0.0.1")) return false;
  last_tick = plat::GetTickCount();
  if (!ServeUntil(kJoinMs, [] { return lobby_listed; })) return false;
  GAME_AddRosterPlayer(name, token, token, SEAT_KIND_HUMAN, 0);
  return ServeUntil(kJoinMs, SeatsListed);
}

// The second machine: takes its seat and reads until it is ended, or the
// host or the first machine goes.
int RunPeer(std::uint16_t port, const std::string& game) {
  const pid_t first = getppid();
  if (!Join(port, u"Second", 1, game)) {
    std::fprintf(stderr, "bench_net_host: the second machine found no seat\n");
    return 1;
  }
  while (getppid() == first && is_networked) Serve();
  return 0;
}

// The hosting program, headless, in a folder of its own.
class Host {
 public:
  bool Start(const std::string& game, std::uint16_t port) {
    const fs::path source = fs::path(game).parent_path();
    folder_ = fs::temp_directory_path() / ("estatory-nethost-" + std::to_string(getpid()));
    std::error_code e;
    fs::remove_all(folder_, e);
    if (!fs::create_directories(folder_, e)) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, e)) {
      const std::string name = entry.path().filename().string();
      if (name == "CMakeFiles" || name == "cmake_install.cmake" || name.ends_with(".a") || name.ends_with(".ini") ||
          name == "drone.res")
        continue;
      if (entry.path() == fs::path(game)) fs::copy_file(entry.path(), folder_ / name, e);
      else fs::create_symlink(entry.path(), folder_ / name, e);
      if (e) return false;
    }
    fs::copy_file(ESTATORY_SOURCE_DIR "/tests/system/Estatory.ini", folder_ / "Estatory.ini", e);
    if (e) return false;

    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = (folder_ / fs::path(game).filename()).string();
    const std::string port_text = std::to_string(port);
    std::vector<std::string> args = {program, "-winsock", "-server", "-tcpport", port_text, "-playername", "Host"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** v = environ; *v; ++v)
      if (!std::string(*v).starts_with("SDL_") && !std::string(*v).starts_with("ESTATORY_NET_ANSWERS="))
        env_text.push_back(*v);
    std::vector<char*> envp;
    for (std::string& v : env_text) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      pid_ = -1;
      return false;
    }
    reader_ = std::thread([this, fd = out[0]] {
      std::string line;
      char c;
      while (read(fd, &c, 1) == 1) {
        if (c != '\n') {
          line += c;
          continue;
        }
        std::lock_guard<std::mutex> hold(lock_);
        lines_.push_back(line);
        line.clear();
      }
      close(fd);
    });
    const std::string listening = "TCP port " + port_text;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        for (const std::string& l : lines_)
          if (l.find(listening) != std::string::npos) return true;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    std::error_code e;
    if (!folder_.empty()) fs::remove_all(folder_, e);
    folder_.clear();
  }

  ~Host() { Stop(); }

 private:
  pid_t pid_ = -1;
  fs::path folder_;
  std::thread reader_;
  std::mutex lock_;
  std::vector<std::string> lines_;
};

Host host;
int second_machine = 0;
bool session_ready = false;

void EndSession() {
  if (second_machine) plat::KillChild(second_machine);
  second_machine = 0;
  NET_Reset();
  host.Stop();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Sends one chat line to everyone and serves until it comes back; its
// seconds, or a negative number when it did not come.
double OneRoundTrip(int n) {
  const int before = chat_lines;
  const auto sent = Clock::now();
  UDCHAT_Send(u"ping " + std::u16string(1, static_cast<char16_t>(u'a' + n % 26)), 0);
  while (chat_lines == before) {
    if (Clock::now() - sent > kGiveUp) return -1.0;
    Serve();
  }
  return std::chrono::duration<double>(Clock::now() - sent).count();
}

void ServeFor(Clock::duration d) {
  const auto until = Clock::now() + d;
  while (Clock::now() < until) Serve();
}

void BM_HostRoundTrip(benchmark::State& state) {
  if (!session_ready) {
    state.SkipWithError("no host session");
    return;
  }
  std::vector<double> ms;
  int n = 0;
  ServeFor(kBudgetWindow);
  for (auto _ : state) {
    const auto next = Clock::now() + kPingEvery;
    const double s = OneRoundTrip(n++);
    if (s < 0) {
      state.SkipWithError("a chat line did not come back");
      return;
    }
    state.SetIterationTime(s);
    ms.push_back(s * 1000.0);
    while (Clock::now() < next) Serve();
  }
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["max_ms"] = Percentile(ms, 1.0);
}
BENCHMARK(BM_HostRoundTrip)->UseManualTime()->Iterations(kPings)->Unit(benchmark::kMillisecond);

void BM_HostRelay(benchmark::State& state) {
  if (!session_ready) {
    state.SkipWithError("no host session");
    return;
  }
  std::vector<double> rates;
  for (auto _ : state) {
    ServeFor(kBudgetWindow);
    const int before = chat_lines;
    const auto start = Clock::now();
    for (int i = 0; i < kBurstLines; ++i) {
      UDCHAT_Send(u"burst", 0);
      Serve();
    }
    while (chat_lines - before < kBurstLines) {
      if (Clock::now() - start > kGiveUp) {
        state.SkipWithError("the burst did not come back");
        return;
      }
      Serve();
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(s);
    rates.push_back(kBurstLines / s);
  }
  const double median = Percentile(rates, 0.5);
  state.counters["relayed_per_s"] = median;
  state.counters["sent_per_s"] = 2 * median;
}
BENCHMARK(BM_HostRelay)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  plat::SetCommandLine(argc, argv);
  plat::SetLogLevel(plat::LogLevel::Error);  // no line per chat line
  const std::string built_game = ESTATORY_GAME_DIR;
  if (argc == 3 && std::string(argv[1]) == "--peer")
    return RunPeer(static_cast<std::uint16_t>(std::atoi(argv[2])), built_game);
  std::string game = built_game + "/estatory";
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("--game=")) game = fs::absolute(a.substr(7)).string();
    else rest.push_back(argv[i]);
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;

  // A free port in the range -tcpport takes (1-32767).
  std::uint16_t port = 0;
  for (int tries = 0; tries < 200 && !port; ++tries) {
    plat::Socket s = plat::SockOpenTcp();
    const auto candidate = static_cast<std::uint16_t>(20000 + (getpid() + tries * 7919) % 12000);
    if (plat::SockBind(s, plat::SockAddress{0, candidate})) port = candidate;
    plat::SockClose(s);
  }
  if (!port || !host.Start(game, port)) {
    std::fprintf(stderr, "bench_net_host: %s did not host on port %u\n", game.c_str(), port);
    host.Stop();
    return 1;
  }
  second_machine = plat::StartSelf({"--peer", std::to_string(port)}, "ESTATORY_BENCH_PEER", "1");
  session_ready = second_machine && Join(port, u"First", 0, built_game);
  if (!session_ready) std::fprintf(stderr, "bench_net_host: the machines found no seats\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndSession();
  return session_ready ? 0 : 1;
}
