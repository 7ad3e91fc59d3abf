// UDCHAT: the chat panel, created and destroyed apart from the other screens.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"

constexpr int UDCHAT_HISTORY_LINES = 32;
constexpr int UDCHAT_LINE_CHARS = 256;

// 0 fails the game's start-up.
int UDCHAT_Create();
void UDCHAT_Destroy();
// Offered every engine message first; non-zero: the message was consumed.
int UDCHAT_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Shows the panel when it is hidden, else hides it.
void UDCHAT_Toggle(const LE_QUEUE_MessageRecord* message);
// Adds a chat line: its text (or canned phrase), sender and target seat.
void UDCHAT_AddLine(const char16_t* text, int canned_phrase, int sender, int target);

// The lines added, oldest first (the last UDCHAT_HISTORY_LINES are kept).
int UDCHAT_LineCount();
const char16_t* UDCHAT_GetLine(int index);
extern std::int32_t chat_panel_shown;
