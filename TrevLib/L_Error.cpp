// The engine's error box: reports with a level and a fatal flag; Ignore
// silences a call site; a fatal message ends the process with -2.
#include "TrevLib/L_Error.h"

#include <cstring>
#include <thread>

#include "TrevLib/L_Main.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"

// Shows the error box for the engine's reports and acts on the button chosen.
// LI_ERROR_MessageFromCaller shows no box for a report below level 3 or from a call site in the
// ignore ring, and otherwise opens one through LI_ERROR_ShowDialog. Ignore puts the site into the
// ring. A fatal report ends the process whether or not a box was shown.
LE_ERROR_CallSite error_ignore_ring[LE_ERROR_IGNORE_RING_SIZE];
std::int32_t error_ignore_next = 0;
std::int8_t error_box_depth = 0;
char error_message_text[LE_ERROR_TEXT_SIZE];

namespace {
constexpr const char* kFatalTitle = "Library Code Fatal Message";
constexpr const char* kDebugTitle = "Library Code Debug Message";
constexpr std::uint32_t kBeepPeriodMs = 2000;

bool SiteIgnored(const LE_ERROR_CallSite& site) {
  // Unused slots hold a null file, which never compares equal, so the whole ring can be scanned
  // without a count.
  for (const auto& s : error_ignore_ring)
    if (s == site) return true;
  return false;
}
}  // namespace

bool LE_ERROR_CallSite::operator==(const LE_ERROR_CallSite& other) const {
  if (!file || !other.file) return false;
  return line == other.line && std::strcmp(file, other.file) == 0;
}

int LI_ERROR_ShowDialog(const char* text, const char* title) {
  plat::BoxRequest request;
  request.title = title ? title : "Message from the Game...";
  request.text = text ? text : "";
  request.buttons = {{LE_ERROR_ID_ABORT, "&Abort\nExit the program right now!"},
                     {LE_ERROR_ID_DEBUG, "&Debug\nTrigger a breakpoint."},
                     {LE_ERROR_ID_CONTINUE, "&Continue\nMessage can appear again."},
                     {LE_ERROR_ID_IGNORE, "&Ignore\nDon't Display this error again."}};
  request.default_id = LE_ERROR_ID_CONTINUE;

  ++error_box_depth;
  plat::ShowCursor(true);
  // An unanswered box beeps every two seconds.
  plat::Event closed(true, false);
  std::thread beeper([&closed] {
    while (!closed.Wait(kBeepPeriodMs)) plat::MessageBeep();
  });
  int answer = plat::ShowButtonBox(main_window, request);
  // The event must be set before the join, or the beeper would go on waiting and the join would
  // never return.
  closed.Set();
  beeper.join();
  plat::ShowCursor(false);
  --error_box_depth;

  // Input that arrived while the box was open is not the game's; the rest stays.
  plat::FlushInputMessages();
  // Activation changes were not acted on while the box was open.
  if (error_box_depth == 0) LI_MAIN_SyncActivation();
  return answer;
}

int LI_ERROR_MessageFromCaller(const char* text, int level, int fatal, LE_ERROR_CallSite site) {
  int result = 0;
  if (level >= 3 && !SiteIgnored(site)) {
    int answer = LI_ERROR_ShowDialog(text, fatal ? kFatalTitle : kDebugTitle);
    // The buttons offer no way out of a fatal report: whatever was chosen counts as Abort.
    if (fatal) answer = LE_ERROR_ID_ABORT;
    switch (answer) {
      case LE_ERROR_ID_ABORT:
        plat::ExitProcess(LE_ERROR_EXIT_CODE);
      case LE_ERROR_ID_DEBUG:
        return LE_ERROR_ID_DEBUG;
      case LE_ERROR_ID_IGNORE:
        error_ignore_ring[error_ignore_next] = site;
        // After slot 9 comes (9 + 1) % 10 = 0, so an eleventh ignored site takes the place of the
        // first, which can then be shown again.
        error_ignore_next = (error_ignore_next + 1) % LE_ERROR_IGNORE_RING_SIZE;
        break;
      default:
        break;
    }
    result = answer;
  }
  // Reached by a fatal report that showed no box, because of its level or an ignored site.
  if (fatal) plat::ExitProcess(LE_ERROR_EXIT_CODE);
  return result;
}

int LE_ERROR_Message(const char* text, int level, int fatal, const char* file, std::uint32_t line) {
  return LI_ERROR_MessageFromCaller(text, level, fatal, LE_ERROR_CallSite{file, line});
}

void LE_ERROR_Fatal(const char* text, const char* file, std::uint32_t line) {
  LI_ERROR_MessageFromCaller(text, 3, 1, LE_ERROR_CallSite{file, line});
  plat::ExitProcess(LE_ERROR_EXIT_CODE);
}

void LE_ERROR_FatalStart(const char* text) {
  // Neither a level nor the ignore ring is looked at here, and the answer makes no difference.
  LI_ERROR_ShowDialog(text, kFatalTitle);
  plat::ExitProcess(LE_ERROR_START_EXIT_CODE);
}
