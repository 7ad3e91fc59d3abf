// The program's log on stderr.
#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace plat {

namespace {
std::string& Name() {
  static std::string name = "estatory";
  return name;
}
std::atomic<LogLevel> level{LogLevel::Info};
}  // namespace

void SetLogName(const char* name) { Name() = name ? name : ""; }
void SetLogLevel(LogLevel l) { level = l; }
LogLevel GetLogLevel() { return level; }

void Log(LogLevel l, const char* format, ...) {
  if (static_cast<int>(l) > static_cast<int>(level.load())) return;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  // One call a line, so the lines of several threads do not mix.
  std::fprintf(stderr, "%s: %s\n", Name().c_str(), text.c_str());
}

}  // namespace plat
