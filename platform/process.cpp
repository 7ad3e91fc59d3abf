#include "platform/process.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <string_view>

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

}  // namespace plat
