// ERROR: the engine's error box ("Message from the Game...").
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int LE_ERROR_ID_ABORT = 1021;
constexpr int LE_ERROR_ID_DEBUG = 1022;
constexpr int LE_ERROR_ID_CONTINUE = 1023;
constexpr int LE_ERROR_ID_IGNORE = 1024;
constexpr int LE_ERROR_EXIT_CODE = -2;
// A file the start cannot do without is damaged: the game cannot start.
constexpr int LE_ERROR_START_EXIT_CODE = 1;
constexpr int LE_ERROR_IGNORE_RING_SIZE = 10;
constexpr std::size_t LE_ERROR_TEXT_SIZE = 2048;

// A call site: where the report was made.
struct LE_ERROR_CallSite {
  const char* file = nullptr;
  std::uint32_t line = 0;
  bool operator==(const LE_ERROR_CallSite& other) const;
};

extern LE_ERROR_CallSite error_ignore_ring[LE_ERROR_IGNORE_RING_SIZE];
extern std::int32_t error_ignore_next;
extern std::int8_t error_box_depth;
extern char error_message_text[LE_ERROR_TEXT_SIZE];

int LI_ERROR_MessageFromCaller(const char* text, int level, int fatal, LE_ERROR_CallSite site);
int LI_ERROR_ShowDialog(const char* text, const char* title);

// The caller's own line identifies the call site for Ignore.
int LE_ERROR_Message(const char* text, int level, int fatal, const char* file = __builtin_FILE(),
                     std::uint32_t line = __builtin_LINE());
[[noreturn]] void LE_ERROR_Fatal(const char* text, const char* file = __builtin_FILE(),
                                 std::uint32_t line = __builtin_LINE());
// The fatal box for a start that cannot go on (a damaged file of the game's
// own); ends the process with LE_ERROR_START_EXIT_CODE.
[[noreturn]] void LE_ERROR_FatalStart(const char* text);
