// The program's log: one line a message on stderr, "<name>: <text>", the
// name the program's ("estatory" unless the program sets its own). Messages
// below the log's level are dropped.
#pragma once

namespace plat {

enum class LogLevel { Error, Warning, Info };

// The name before every line (a build program sets its own, from argv[0]).
void SetLogName(const char* name);
// The least important level still printed (Info, everything, at start).
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

// printf-style text of one line, without its newline.
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define LOG_Error(...) ::plat::Log(::plat::LogLevel::Error, __VA_ARGS__)
#define LOG_Warning(...) ::plat::Log(::plat::LogLevel::Warning, __VA_ARGS__)
#define LOG_Info(...) ::plat::Log(::plat::LogLevel::Info, __VA_ARGS__)

}  // namespace plat
