// The process: its command line, its end, and its exit handlers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Records the process's arguments; the command line is built as Windows
// passes it: the program name, then each argument, blank-separated,
// arguments with blanks in quotes.
void SetCommandLine(int argc, char** argv);
const std::u16string& GetCommandLineW();

// Ends the process with the exit code, after the exit handlers have run.
[[noreturn]] void ExitProcess(int exit_code);

// True once a stop was asked for by a signal (SIGTERM, SIGINT, SIGHUP).
bool StopRequested();
// Installs the handlers, and a watch that ends the process with the stop's
// exit code when a stop signal is not taken up (ClearStopRequest) within
// kStopAnswerMs: every state of the program answers a stop within a second.
constexpr int kStopAnswerMs = 700;
void InstallStopSignals();
// Takes the stop request up: the program stops in its own way.
void ClearStopRequest();
// The exit code of a stop the program did not take up in time (0 at first).
void SetStopExitCode(int exit_code);

// Starts this program again as a child process with the arguments, and the
// environment variable set for it; the child's id, 0 on failure.
int StartSelf(const std::vector<std::string>& arguments, const std::string& variable, const std::string& value);
// Ends the child at once, as a power cut would end a program (no handler
// runs), and waits for it.
void KillChild(int child);
// Waits for the child to end; its exit code, -1 when it did not exit by itself.
int WaitChild(int child);

// Runs a program found along PATH with the arguments (no shell reads them),
// hands it the input on its standard input and collects its standard output
// (from then on this process ignores SIGPIPE);
// the exit code, -1 when it could not be started or did not exit by itself.
int RunProgram(const std::vector<std::string>& arguments, const std::string& input, std::vector<std::uint8_t>* output);
// A program found along PATH (no shell reads its arguments), started with
// pipes to its standard input and from its standard output, for talking to
// it a message at a time; ended by Finish or when this is destroyed (its
// input closed, then waited for).
class ChildProgram {
 public:
  ChildProgram() = default;
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  [[nodiscard]] bool Start(const std::vector<std::string>& arguments);
  // All the bytes to its input; false once it no longer reads.
  [[nodiscard]] bool Write(const void* data, std::size_t size);
  // Exactly `size` bytes of its output; false when it ends before.
  [[nodiscard]] bool Read(void* data, std::size_t size);
  // Closes its input and its output (no longer read) and waits for it: its
  // exit code, -1 when it did not exit by itself or was never started.
  int Finish();

 private:
  int child_ = -1;
  int to_ = -1, from_ = -1;
};
// The processors this process may run on (at least 1).
int UsableProcessors();

}  // namespace plat
