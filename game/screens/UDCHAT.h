// UDCHAT: the chat panel of network games: a movable, resizable chat window
// (title bar with receiver boxes and buttons, a scrolling log, an entry
// line) and a phrase window of canned phrases in six categories.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TrevLib/L_Queue.h"
#include "platform/types.h"

constexpr int UDCHAT_HISTORY_LINES = 512;
constexpr int UDCHAT_LINE_CHARS = 256;       // a typed or received text, terminator included
constexpr int UDCHAT_FORMATTED_CHARS = 361;  // a log line: name, private word and text
constexpr int UDCHAT_RECALL_ENTRIES = 100;
constexpr int UDCHAT_CATEGORIES = 6;
constexpr int UDCHAT_PHRASES = 104;  // phrase n is text 3000 + n
constexpr int UDCHAT_MIN_FONT_POINTS = 7;
constexpr int UDCHAT_MAX_FONT_POINTS = 14;
constexpr int UDCHAT_ALPHA_STEPS = 17;
// The saved font slots of the chat text (the trade screen draws in it too)
// and of the titles.
constexpr int UDCHAT_FONT_SLOT = 8;
constexpr int UDCHAT_TITLE_FONT_SLOT = 9;
constexpr int UDCHAT_LAYOUT_WIDTH = 800;
constexpr int UDCHAT_LAYOUT_HEIGHT = 600;

extern const std::uint8_t chat_alpha_ramp[UDCHAT_ALPHA_STEPS];

// 0 fails the game's start-up.
int UDCHAT_Create();
void UDCHAT_Destroy();
// Offered every engine message first; non-zero: the message was consumed.
int UDCHAT_HandleEvent(const LE_QUEUE_MessageRecord* message);
// Shows the panel when it is hidden, else hides it.
void UDCHAT_Toggle(const LE_QUEUE_MessageRecord* message);
// Adds a chat line: its text (null or empty: canned phrase 1-104), sender
// seat (0-5, the host 6, or unseated 9) and target (everyone 7, else a
// private line). A line without a sendable phrase or sender is dropped.
// Outside a network game the panel shows the line for UDCHAT_NOTICE_TICKS.
constexpr std::uint32_t UDCHAT_NOTICE_TICKS = 10 * 60;
void UDCHAT_AddLine(const char16_t* text, int canned_phrase, int sender, int target);
int UDCHAT_ShowPanel();
void UDCHAT_HidePanel();
// Forgets the receivers chosen in an earlier game: everyone is chosen again.
void UDCHAT_ResetTargets();

// The lines of the log, oldest first, as they were formatted.
int UDCHAT_LineCount();
const char16_t* UDCHAT_GetLine(int index);
extern std::int32_t chat_panel_shown;

// ---- Receivers and sending ----
extern int chat_targets[6];
extern std::uint8_t chat_sender;
// Seats not played here whose seat kind is human.
bool UDCHAT_IsRemoteHuman(int seat);
// The first local human seat from the mirror's current seat backwards, else 9.
std::uint8_t UDCHAT_FindSender();
// Sends a typed line (phrase 0) or canned phrase n (no text) to the chosen
// receivers, echoing it here when it was private; into the recall ring.
void UDCHAT_Send(std::u16string_view text, int phrase);

// ---- Recall ring ----
int UDCHAT_RecallCount();
// Steps the recall position (older: Up, newer: Down); the entry now
// recalled, or null when the position did not move.
const char16_t* UDCHAT_RecallStep(bool older);
void UDCHAT_AddRecall(std::u16string_view text);

// ---- Text ----
using UDCHAT_MeasureFunction = int (*)(std::u16string_view text);
// Width of a text in the current font.
int UDCHAT_MeasureInFont(std::u16string_view text);
// Rows of a text no wider than width: broken at the last space that fits
// (spaces at a break dropped), over-long words cut, underscores shown as
// spaces. Always at least one row.
std::vector<std::u16string> UDCHAT_WrapText(std::u16string_view text, int width,
                                            UDCHAT_MeasureFunction measure = UDCHAT_MeasureInFont);
// The first row of the wrapped text, ended with "..." (within the width)
// when the text takes more than one row.
std::u16string UDCHAT_FitRow(std::u16string_view text, int width,
                             UDCHAT_MeasureFunction measure = UDCHAT_MeasureInFont);

// ---- Layout ----
struct UDCHAT_Window {
  int x = 0, y = 0, w = 0, h = 0;
};
// Offsets 0 or more count from the window's origin, negative ones from its far edge.
struct UDCHAT_Offsets {
  int left, top, right, bottom;
};
plat::Rect UDCHAT_AnchoredRect(const UDCHAT_Window& window, const UDCHAT_Offsets& offsets);
// A size clamped to the limits (and to the layout from the window's origin),
// then snapped: width 5k + 1, height 5k + 19.
void UDCHAT_SnapSize(const UDCHAT_Window& window, int* w, int* h);
// An origin that keeps the window wholly on the layout.
void UDCHAT_ClampOrigin(UDCHAT_Window* window);
// Receiver box k in the title bar: where it is drawn (title bitmap x) and
// the rectangle a click hits.
int UDCHAT_ReceiverBoxX(int title_width, int k);
plat::Rect UDCHAT_ReceiverHitRect(const plat::Rect& title, int k);
// The scroll thumb's top in a track.
int UDCHAT_ThumbTop(const plat::Rect& track, int first, int total);
// Width of the chat title-text bitmap with this many remote human seats.
int UDCHAT_TitleTextWidth(int title_width, int remote_humans);

extern UDCHAT_Window chat_window;
extern UDCHAT_Window phrase_window;
extern int chat_font_points;
extern int chat_background_step;
extern int chat_text_step;
extern int chat_phrase_open;
extern int chat_first_row;
extern int chat_total_rows;
extern int chat_fit_rows;
extern int chat_phrase_category;
extern int chat_selected_phrase;
// The entry line's text.
const std::u16string& UDCHAT_EntryText();
