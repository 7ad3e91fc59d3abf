// The process: its command line, its end, and its exit handlers.
#pragma once
#include <string>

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
void InstallStopSignals();
void ClearStopRequest();

}  // namespace plat
