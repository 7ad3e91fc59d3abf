// The chat panel draws nothing yet; it keeps the lines it is given.
#include "game/screens/UDCHAT.h"

#include "platform/wstr.h"

std::int32_t chat_panel_shown = 0;

namespace {
char16_t chat_lines[UDCHAT_HISTORY_LINES][UDCHAT_LINE_CHARS];
int chat_first = 0;
int chat_count = 0;
}  // namespace

int UDCHAT_Create() {
  chat_first = 0;
  chat_count = 0;
  chat_panel_shown = 0;
  return 1;
}

void UDCHAT_Destroy() {
  chat_count = 0;
  chat_panel_shown = 0;
}

int UDCHAT_HandleEvent(const LE_QUEUE_MessageRecord*) { return 0; }

void UDCHAT_Toggle(const LE_QUEUE_MessageRecord*) { chat_panel_shown = !chat_panel_shown; }

void UDCHAT_AddLine(const char16_t* text, int, int, int) {
  int slot = (chat_first + chat_count) % UDCHAT_HISTORY_LINES;
  if (chat_count == UDCHAT_HISTORY_LINES) {
    chat_first = (chat_first + 1) % UDCHAT_HISTORY_LINES;
  } else {
    ++chat_count;
  }
  plat::WStrCopy(chat_lines[slot], UDCHAT_LINE_CHARS, text ? text : u"");
}

int UDCHAT_LineCount() { return chat_count; }

const char16_t* UDCHAT_GetLine(int index) {
  if (index < 0 || index >= chat_count) return nullptr;
  return chat_lines[(chat_first + index) % UDCHAT_HISTORY_LINES];
}
