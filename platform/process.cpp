#include "platform/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/files.h"
#include "platform/wstr.h"

namespace plat {

namespace {

std::u16string command_line;
// Set by the signal handler on whichever thread takes the signal.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int) { stop_requested.store(true); }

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
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

void ClearStopRequest() { stop_requested.store(false); }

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

}  // namespace plat
