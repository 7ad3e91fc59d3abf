#include "platform/process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/wstr.h"

namespace plat {

namespace {

std::u16string command_line;
// Set by the signal handler on whichever thread takes the signal.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Cleared by each stop signal, set when the program takes the request up.
std::atomic<bool> stop_answered{true};
std::atomic<int> stop_exit_code{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The handler's byte to the stop watch, one a signal.
int stop_pipe[2] = {-1, -1};

void OnStopSignal(int) {
  const int saved_errno = errno;
  stop_answered.store(false);
  stop_requested.store(true);
  const char byte = 1;
  if (stop_pipe[1] >= 0 && write(stop_pipe[1], &byte, 1) < 0) {
    // The watch has its byte from an earlier signal still to read.
  }
  errno = saved_errno;
}

// A stop that the program does not take up in time (a start-up step, a modal
// box, a hung display) ends the process with the stop's exit code.
void WatchStops() {
  for (;;) {
    char byte;
    const ssize_t n = read(stop_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopAnswerMs);
    while (!stop_answered.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stop_answered.load()) continue;
    LOG_Warning("the stop signal was not taken up within %d ms; the program ends now.", kStopAnswerMs);
    std::_Exit(stop_exit_code.load());
  }
}

// One argument as Windows writes it: in quotes when empty or holding blanks,
// inner quotes escaped with a backslash.
void AppendArgument(std::u16string& line, std::string_view argument) {
  std::u16string wide = Utf8ToWide(argument);
  if (!wide.empty() && wide.find_first_of(u" \t\"") == std::u16string::npos) {
    line += wide;
    return;
  }
  line += u'"';
  for (char16_t c : wide) {
    if (c == u'"') line += u'\\';
    line += c;
  }
  line += u'"';
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
  command_line.clear();
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) break;
    if (i > 0) command_line += u' ';
    AppendArgument(command_line, argv[i]);
  }
}

const std::u16string& GetCommandLineW() { return command_line; }

void ExitProcess(int exit_code) { std::exit(exit_code); }

bool StopRequested() { return stop_requested.load(); }

void InstallStopSignals() {
  static std::once_flag watch_started;
  std::call_once(watch_started, [] {
    if (pipe2(stop_pipe, O_CLOEXEC) != 0) return;
    std::thread(WatchStops).detach();
  });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

void ClearStopRequest() {
  stop_requested.store(false);
  stop_answered.store(true);
}

void SetStopExitCode(int exit_code) { stop_exit_code.store(exit_code); }

int StartSelf(const std::vector<std::string>& arguments, const std::string& variable, const std::string& value) {
  std::string self = GetModuleFileName();
  for (char& c : self)
    if (c == '\\') c = '/';
  std::vector<std::string> args;
  args.push_back(self);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    setenv(variable.c_str(), value.c_str(), 1);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  return static_cast<int>(child);
}

void KillChild(int child) {
  if (child <= 0) return;
  kill(static_cast<pid_t>(child), SIGKILL);
  WaitChild(child);
}

int WaitChild(int child) {
  if (child <= 0) return -1;
  int status = 0;
  while (waitpid(static_cast<pid_t>(child), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Starts the program with its standard input and output on pipes; the
// child's id and this side's ends of the pipes, false when it cannot start.
bool SpawnWithPipes(const std::vector<std::string>& arguments, pid_t* child, int* to, int* from) {
  if (arguments.empty()) return false;
  int to_child[2], from_child[2];
  // Close-on-exec, so children started at the same time by other threads
  // hold no end of these pipes.
  if (pipe2(to_child, O_CLOEXEC) != 0) return false;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  if (spawned != 0) {
    close(to_child[1]);
    close(from_child[0]);
    return false;
  }
  // Writing may fail once the child has ended (its exit code tells), which
  // must not end this process.
  signal(SIGPIPE, SIG_IGN);
  *to = to_child[1];
  *from = from_child[0];
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The child's exit code once it ends; -1 when it did not exit by itself.
int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, const std::string& input, std::vector<std::uint8_t>* output) {
  if (!output) return -1;
  output->clear();
  pid_t child = 0;
  int to = -1, from = -1;
  if (!SpawnWithPipes(arguments, &child, &to, &from)) return -1;
  WriteAll(to, input.data(), input.size());
  close(to);
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output->insert(output->end(), buffer, buffer + n);
  }
  close(from);
  return WaitFor(child);
}

ChildProgram::~ChildProgram() { Finish(); }

bool ChildProgram::Start(const std::vector<std::string>& arguments) {
  Finish();
  pid_t child = 0;
  if (!SpawnWithPipes(arguments, &child, &to_, &from_)) return false;
  child_ = static_cast<int>(child);
  return true;
}

bool ChildProgram::Write(const void* data, std::size_t size) { return to_ >= 0 && WriteAll(to_, data, size); }

bool ChildProgram::Read(void* data, std::size_t size) {
  if (from_ < 0) return false;
  char* p = static_cast<char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = read(from_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int ChildProgram::Finish() {
  if (child_ < 0) return -1;
  close(to_);
  close(from_);
  to_ = from_ = -1;
  const int code = WaitFor(static_cast<pid_t>(child_));
  child_ = -1;
  return code;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

}  // namespace plat
