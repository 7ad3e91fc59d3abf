// The chat panel: its log, receivers, recall ring and phrases, sending, the
// input rules of both windows, and their drawing as sequencer elements.
#include "game/screens/UDCHAT.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/screens/UDEDIT.h"
#include "platform/bytes.h"
#include "platform/log.h"
#include "platform/wstr.h"
#include "game/core/Seats.h"

// Alpha for opacity steps 0 to 16: step 0 is 0, and from there step n is 16n - 1, so step 10 gives
// 159 and step 16 gives 255. ApplyAlpha indexes this table without a clamp, so the two step
// settings below must stay within 0 to 16.
const std::uint8_t chat_alpha_ramp[UDCHAT_ALPHA_STEPS] = {0,   15,  31,  47,  63,  79,  95,  111, 127,
                                                          143, 159, 175, 191, 207, 223, 239, 255};

// Nonzero while the panel counts as shown, which includes running without a usable display. The
// log, entry and phrase list drawing returns at once while it is 0, so state can change freely
// behind a hidden panel and is drawn at the next show.
std::int32_t chat_panel_shown = 0;
// One flag per seat, nonzero when that seat is chosen as a receiver. Sending looks at a flag only
// if its seat is a remote human, so values left on other seats do no harm.
int chat_targets[6] = {1, 1, 1, 1, 1, 1};
std::uint8_t chat_sender = SEAT_UNSEATED;
UDCHAT_Window chat_window{10, 10, 246, 99};
UDCHAT_Window phrase_window{265, 10, 246, 99};
int chat_font_points = UDCHAT_MIN_FONT_POINTS;
int chat_background_step = 10;
int chat_text_step = 10;
int chat_phrase_open = 0;
// Counted in wrapped rows, not in log lines. With 12 rows in total and 5 fitting, the highest
// first row is 7.
int chat_first_row = 0;
int chat_total_rows = 0;
int chat_fit_rows = 1;
int chat_phrase_category = 0;
// The row within the current category, or -1 for none. While a phrase is selected, a key press in
// the chat window sends it instead of typing.
int chat_selected_phrase = -1;

namespace {

// Texts.
constexpr int kPhraseBase = 3000;
constexpr int kUnseatedName = 3105;
constexpr int kPrivateWord = 3106;
constexpr int kFirstHint = 3202;  // everyone, phrase window, options
struct Category {
  int first;  // text number of its first phrase; the title is the one before
  int count;
};
// The ranges leave one number between them for the next title: {3001, 19} ends at 3019, 3020 is
// the second title, and 3021 starts the second range. The index here is also the tab index, so
// kTabPictures and the tab rectangles must keep the same order.
constexpr Category kCategories[UDCHAT_CATEGORIES] = {{3001, 19}, {3021, 21}, {3043, 18},
                                                     {3062, 19}, {3082, 14}, {3097, 8}};

// Pictures.
constexpr LE_DATA_DataId kArrowDown = 0x200A3, kArrowUp = 0x200A4, kBottomEdge = 0x200A5;
constexpr LE_DATA_DataId kBottomLeft = 0x200A6, kGrip = 0x200A7, kSwatch = 0x200A8;
constexpr LE_DATA_DataId kEveryoneButton = 0x200AE, kPhraseCorner = 0x200B0, kLeftEdge = 0x200B3;
constexpr LE_DATA_DataId kPhraseButton = 0x200B4, kOptionsButton = 0x200B6, kRightEdge = 0x200B9;
constexpr LE_DATA_DataId kTick = 0x200BB, kTopEdge = 0x200C1, kLeftCorner = 0x200C2, kChatCorner = 0x200C3;
constexpr LE_DATA_DataId kOptionsBox = 0x200C5;
constexpr LE_DATA_DataId kTabPictures[UDCHAT_CATEGORIES] = {0x200B2, 0x200AF, 0x200B1, 0x200C4, 0x200B7, 0x200B5};

// Labels.
constexpr std::uint16_t kChatLabel = 5230, kPhraseLabel = 5225;

// Colours (0x00BBGGRR).
constexpr std::uint32_t kTransparent = 0x00FF00;
constexpr std::uint32_t kChatTitleFill = 0xFFFF00, kPhraseTitleFill = 0x7F7F7F, kBodyFill = 0xDCDCDC;
constexpr std::uint32_t kBoxFill = 0x5F5F5F, kLogInk = 0x101010, kNameInk = 0xDCDCDC, kHintInk = 0xFFC0C0;
constexpr std::uint32_t kPhraseInk = 0xBE1010, kSelectionFill = 0xFF1010, kSelectionInk = 0xFFFF00;
constexpr std::uint32_t kThumb = 0xFFFFFF, kEntryFill = 0xFFFFFF, kEntryInk = 0x000000;

// Chat window parts.
enum ChatPart {
  kTitle,
  kBody,
  kLog,
  kEntry,
  kLogUp,
  kLogDown,
  kLogTrack,
  kEveryone,
  kOptions,
  kPhrases,
  kMinimise,
  kClose,
  kGripPart,
  kBox,
  kBackMinus,
  kBackPlus,
  kTextMinus,
  kTextPlus,
  kFontMinus,
  kFontPlus,
  kChatParts
};
// LayOut pairs these rows with ChatPart by index, so both must change together. The top of kEntry
// and the bottom of kLog are placeholders that LayOut replaces once it knows the line height.
constexpr UDCHAT_Offsets kChatOffsets[kChatParts] = {
    {0, 0, -1, 18},      {0, 18, -1, -1},     {6, 18, -20, -18},  {5, -18, -20, -4},   {-18, 18, -1, 35},
    {-18, -35, -1, -18}, {-17, 35, -2, -35},  {-76, 2, -60, 16},  {-58, 2, -42, 16},   {-40, 2, -24, 16},
    {-21, 1, -1, 18},    {0, 0, 19, 18},      {-20, -18, -1, -1}, {-120, 16, -22, 68}, {-113, 18, -97, 33},
    {-43, 18, -26, 33},  {-113, 34, -97, 49}, {-43, 34, -26, 49}, {-113, 50, -97, 65}, {-43, 50, -26, 65}};
// Phrase window parts.
enum PhrasePart { pTitle, pBody, pList, pUp, pDown, pTrack, pTab0, pMinimise = pTab0 + 6, pClose, pGrip, kPhraseParts };
// Same pairing by index with PhrasePart. The six tab rows must stay adjacent, because the code
// reaches them as pTab0 + t.
constexpr UDCHAT_Offsets kPhraseOffsets[kPhraseParts] = {
    {0, 0, -1, 18},     {0, 18, -1, -1},     {6, 18, -20, -4},    {-18, 18, -1, 35},  {-18, -35, -1, -18},
    {-17, 35, -2, -35}, {-143, 2, -123, 17}, {-123, 2, -103, 17}, {-103, 2, -83, 17}, {-83, 2, -63, 17},
    {-63, 2, -43, 17},  {-43, 2, -23, 17},   {-21, 1, -1, 18},    {0, 0, 19, 18},     {-20, -18, -1, -1}};

// Screen rectangles derived from the two windows by LayOut, used for both drawing and hit tests.
// They are stale after a window or the line height changes until LayOut runs again.
plat::Rect chat_rects[kChatParts];
plat::Rect phrase_rects[kPhraseParts];

// A log line with its cached count of wrapped rows. The count holds for one font size and one log
// width; when either changes, RewrapLog must refresh it, and chat_total_rows must remain the sum
// of these counts.
struct LogLine {
  std::u16string text;
  int rows = 1;
};
std::deque<LogLine> chat_log;
// Oldest entry at the front, newest at the back; recall_position counts backwards from the end.
std::deque<std::u16string> recall_ring;
int recall_position = 0;  // 0: not recalling, 1: the newest
// Pixels per row in the chat font, measured from a sample string. The entry's height, the rows
// that fit and the row under the pointer all derive from it.
int line_height = 10;
int phrase_first_row = 0;
int phrase_fit_rows = 1;

// Window flags.
bool chat_minimised = false, options_open = false, phrase_minimised = false;
// One drag runs at a time across both windows. Each window's handler reacts to its own values and
// leaves the others alone.
enum Drag { kNoDrag, kMoveChat, kSizeChat, kMovePhrase, kSizePhrase, kLogThumb, kPhraseThumb };
Drag drag = kNoDrag;
// For a move, the pointer's offset from the window's origin; for a resize, the distance from the
// pointer to the window's right and bottom edges. Either way the grabbed point stays under the
// pointer.
int drag_dx = 0, drag_dy = 0;
// Kept from button events so that Housekeep can repeat arrow scrolling while the button is held.
bool left_down = false;
int timer_count = 0;
// Outside a network game the panel shows only for a line just added (a
// notice of this machine's, a save that failed say), for UDCHAT_NOTICE_TICKS.
bool local_notice_shown = false;
std::uint32_t local_notice_since = 0;
// The receiver count the current bitmaps were built for. The title text's width depends on it, so
// Housekeep rebuilds when the count differs.
int shown_remote_humans = -1;
int shown_hint = -2;  // the hint shown in the title (-1: the sender's name)
std::uint8_t shown_sender = 0xFF;
// The tab whose title is drawn, -1 for the current category. Hiding sets -2, which matches
// neither, so the next comparison forces a redraw.
int shown_tab_hint = -2;

// Holds typed text and also a read-only copy of the selected phrase, so changing the selection
// must restore or clear it.
UDEDIT_Field entry;

// The windows' bitmaps while shown.
struct Bitmaps {
  // LED_EI marks a bitmap that does not exist. The phrase window's four stay that way while it is
  // closed, which is why drawing and alpha changes test for it.
  LE_DATA_DataId title = LED_EI, title_text = LED_EI, body = LED_EI, text = LED_EI, entry = LED_EI;
  LE_DATA_DataId phrase_title = LED_EI, phrase_title_text = LED_EI, phrase_body = LED_EI, phrase_text = LED_EI;
};
Bitmaps bmp;
// Made once in UDCHAT_Create and freed in UDCHAT_Destroy, unlike the set above, which is remade at
// every rebuild.
LE_DATA_DataId options_bitmap = LED_EI;
bool created = false;

bool HaveDisplay() { return created && grafix_screen_depth >= 16; }
// Right and bottom edges are exclusive, so a point on a border shared by two rectangles, such as
// neighbouring tabs, hits just one.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
int Width(const plat::Rect& r) { return r.right - r.left; }
int Height(const plat::Rect& r) { return r.bottom - r.top; }
// Clamps instead of wrapping, so an oversized coordinate cannot turn into one of the opposite
// sign.
std::int16_t S16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

void UseChatFont() { LE_FONTS_RestoreFont(UDCHAT_FONT_SLOT); }
void UseTitleFont() { LE_FONTS_RestoreFont(UDCHAT_TITLE_FONT_SLOT); }
// Slot 0 is the resting state: code that selects the chat or title font returns to this one before
// it leaves, so later drawing does not inherit the wrong font.
void UseBaseFont() { LE_FONTS_RestoreFont(0); }

int RemoteHumanCount() {
  int n = 0;
  for (int s = 0; s < GAME_MAX_SEATS; ++s) n += UDCHAT_IsRemoteHuman(s) ? 1 : 0;
  return n;
}

// Phrase numbers count from kPhraseBase, and the category titles among them are refused. Phrase 20
// is text 3020, a title, so it fails; 21 is text 3021, the first phrase of the second category,
// and passes.
bool ValidPhrase(int n) {
  if (n < 1 || n > UDCHAT_PHRASES) return false;
  for (const Category& c : kCategories)
    if (kPhraseBase + n >= c.first && kPhraseBase + n < c.first + c.count) return true;
  return false;
}

// The sender's name, or null for a sender outside the seats.
const char16_t* SenderName(int sender) {
  if (sender >= 0 && sender < GAME_MAX_SEATS) return mirror_game_state.seats[sender].name;
  if (sender == SEAT_HOST) return LANG_GetText(LANG_TEXT_HOST);
  if (sender == SEAT_UNSEATED) return LANG_GetText(kUnseatedName);
  return nullptr;
}

void LayOut() {
  for (int i = 0; i < kChatParts; ++i) chat_rects[i] = UDCHAT_AnchoredRect(chat_window, kChatOffsets[i]);
  // The entry keeps its bottom edge and grows upwards to one line of the chat font; the log then
  // ends one pixel above it. This order matters, since the log reads the entry's new top.
  chat_rects[kEntry].top = chat_rects[kEntry].bottom - line_height;
  chat_rects[kLog].bottom = chat_rects[kEntry].top - 1;
  // Partial rows are not counted: a log 45 pixels high with 10-pixel lines fits 4. The minimum of
  // 1 keeps the scroll limits and drawing loops meaningful in a tiny window.
  chat_fit_rows = std::max(1, Height(chat_rects[kLog]) / std::max(1, line_height));
  for (int i = 0; i < kPhraseParts; ++i) phrase_rects[i] = UDCHAT_AnchoredRect(phrase_window, kPhraseOffsets[i]);
  phrase_fit_rows = std::max(1, Height(phrase_rects[pList]) / std::max(1, line_height));
}

int LogWidth() { return Width(chat_rects[kLog]); }

// Run LayOut first, because the wrap width and the number of fitting rows come from it. Wrapping
// happens with the chat font selected, as in DrawLog, so that the cached counts agree with the
// rows drawn.
void RewrapLog() {
  UseChatFont();
  chat_total_rows = 0;
  for (LogLine& l : chat_log) {
    l.rows = static_cast<int>(UDCHAT_WrapText(l.text, LogWidth()).size());
    chat_total_rows += l.rows;
  }
  UseBaseFont();
  chat_first_row = std::clamp(chat_first_row, 0, std::max(0, chat_total_rows - chat_fit_rows));
}

void ScrollToBottom() { chat_first_row = std::max(0, chat_total_rows - chat_fit_rows); }

// ---- Drawing ----

void FreeBitmap(LE_DATA_DataId* id) {
  if (*id != LED_EI) LE_DATA_FreeItem(*id);
  *id = LED_EI;
}

// Track and origin are both screen rectangles; subtracting the origin converts to positions inside
// the target bitmap. The whole track is cleared first, which removes the thumb's previous
// position.
void DrawThumb(LE_DATA_DataId target, const plat::Rect& track, const plat::Rect& origin, int first, int total) {
  const int x = track.left - origin.left, y = track.top - origin.top;
  LE_GRAFIX_FillRect(target, S16(x), S16(y), S16(Width(track)), S16(Height(track)), kTransparent);
  const int top = UDCHAT_ThumbTop(track, first, total) - origin.top;
  LE_GRAFIX_FillRect(target, S16(x + 2), S16(top), S16(Width(track) - 4), 4, kThumb);
}

void DrawLog() {
  if (!chat_panel_shown || bmp.text == LED_EI) return;
  const plat::Rect& body = chat_rects[kBody];
  const plat::Rect& log = chat_rects[kLog];
  LE_GRAFIX_FillRect(bmp.text, S16(log.left - body.left), S16(log.top - body.top), S16(Width(log)), S16(Height(log)),
                     kTransparent);
  UseChatFont();
  int row = 0, shown = 0;
  for (const LogLine& l : chat_log) {
    if (shown >= chat_fit_rows) break;
    // Lines wholly above the view are skipped by their cached count, without wrapping them again.
    // With first row 5 and lines of 2, 2 and 3 rows, two lines are skipped, then the third is
    // wrapped and drawing starts at its second row.
    if (row + l.rows <= chat_first_row) {
      row += l.rows;
      continue;
    }
    const std::vector<std::u16string> rows = UDCHAT_WrapText(l.text, LogWidth());
    for (const std::u16string& r : rows) {
      // The row counter advances inside the test, so rows above the view are counted as well as
      // skipped.
      if (row++ < chat_first_row) continue;
      if (shown >= chat_fit_rows) break;
      LE_FONTS_DrawString(bmp.text, S16(log.left - body.left), S16(log.top - body.top + shown * line_height), kLogInk,
                          r.c_str());
      ++shown;
    }
  }
  UseBaseFont();
  DrawThumb(bmp.text, chat_rects[kLogTrack], body, chat_first_row, chat_total_rows);
  LE_SEQNCR_Redraw(bmp.text, kChatLabel + 1);
}

void DrawEntry() {
  if (!chat_panel_shown || bmp.entry == LED_EI) return;
  UseChatFont();
  UDEDIT_Draw(&entry, bmp.entry, kEntryFill, kEntryInk);
  UseBaseFont();
  LE_SEQNCR_Redraw(bmp.entry, kChatLabel + 1);
}

const Category& CurrentCategory() { return kCategories[std::clamp(chat_phrase_category, 0, UDCHAT_CATEGORIES - 1)]; }

// Besides drawing the visible phrases, this brings the entry field into line with the selection,
// so calling it after a selection change updates both.
void DrawPhraseList() {
  if (!chat_panel_shown || !chat_phrase_open || bmp.phrase_text == LED_EI) return;
  const plat::Rect& body = phrase_rects[pBody];
  const plat::Rect& list = phrase_rects[pList];
  const int lx = list.left - body.left, ly = list.top - body.top;
  LE_GRAFIX_FillRect(bmp.phrase_text, S16(lx), S16(ly), S16(Width(list)), S16(Height(list)), kTransparent);
  const Category& c = CurrentCategory();
  // Keeps a selection from pointing past the end of a shorter category; -1 passes through
  // unchanged.
  chat_selected_phrase = std::min(chat_selected_phrase, c.count - 1);
  UseChatFont();
  bool selection_shown = false;
  for (int k = 0; k < phrase_fit_rows && phrase_first_row + k < c.count; ++k) {
    const int n = phrase_first_row + k;
    // Each phrase takes exactly one row, fitted to the width and not wrapped. The click code
    // relies on this to turn a row into a phrase index.
    const std::u16string row = UDCHAT_FitRow(LANG_GetText(c.first + n), Width(list));
    std::uint32_t ink = kPhraseInk;
    if (n == chat_selected_phrase) {
      LE_GRAFIX_FillRect(bmp.phrase_text, S16(lx), S16(ly + k * line_height), S16(Width(list)), S16(line_height),
                         kSelectionFill);
      ink = kSelectionInk;
      selection_shown = true;
    }
    LE_FONTS_DrawString(bmp.phrase_text, S16(lx), S16(ly + k * line_height), ink, row.c_str());
  }
  UseBaseFont();
  DrawThumb(bmp.phrase_text, phrase_rects[pTrack], body, phrase_first_row, c.count);
  if (selection_shown) {
    // Unlocked just for the copy, then locked so the phrase cannot be edited. The copy is for
    // display: SendSelectedPhrase sends the phrase's number, not this text.
    entry.read_only = false;
    UDEDIT_SetText(&entry, LANG_GetText(c.first + chat_selected_phrase), false);
    entry.read_only = true;
  } else {
    entry.read_only = false;
  }
  DrawEntry();
  LE_SEQNCR_Redraw(bmp.phrase_text, kPhraseLabel + 1);
}

// Hints 0 to 2 select a help text; -1 shows the sender's name. What was drawn is recorded at the
// end, letting Housekeep redraw only when the hint or the sender changes.
void DrawTitleText(int hint) {
  if (bmp.title_text == LED_EI) return;
  const int w = LE_GRAFIX_GetObjectWidth(bmp.title_text), h = LE_GRAFIX_GetObjectHeight(bmp.title_text);
  LE_GRAFIX_FillRect(bmp.title_text, 0, 0, S16(w), S16(h), kTransparent);
  UseTitleFont();
  const char16_t* name = SenderName(chat_sender);
  LE_FONTS_DrawString(bmp.title_text, 23, 3, hint >= 0 ? kHintInk : kNameInk,
                      hint >= 0 ? LANG_GetText(kFirstHint + hint) : (name ? name : u""));
  UseBaseFont();
  LE_SEQNCR_Redraw(bmp.title_text, kChatLabel + 1);
  shown_hint = hint;
  shown_sender = chat_sender;
}

void DrawCategoryTitle(int tab) {
  if (bmp.phrase_title_text == LED_EI) return;
  const int w = LE_GRAFIX_GetObjectWidth(bmp.phrase_title_text), h = LE_GRAFIX_GetObjectHeight(bmp.phrase_title_text);
  LE_GRAFIX_FillRect(bmp.phrase_title_text, 0, 0, S16(w), S16(h), kTransparent);
  UseTitleFont();
  // A hovered tab previews its own title in the hint colour; -1 falls back to the current
  // category. The title is the text just before the first phrase, so category 1 uses 3020.
  const int category = tab >= 0 ? tab : chat_phrase_category;
  LE_FONTS_DrawString(bmp.phrase_title_text, 15, 2, tab >= 0 ? kHintInk : kNameInk,
                      LANG_GetText(kCategories[category].first - 1));
  UseBaseFont();
  LE_SEQNCR_Redraw(bmp.phrase_title_text, kPhraseLabel + 1);
  shown_tab_hint = tab;
}

// Clears a box for every seat, then fills boxes from the highest seat down, counting remote humans
// only. The click handler walks the seats in the same order with the same count; if one changed
// alone, clicks would toggle the wrong seat.
void DrawReceiverBoxes() {
  if (bmp.title == LED_EI) return;
  const int tw = Width(chat_rects[kTitle]);
  for (int k = 0; k < GAME_SeatCount(); ++k)
    LE_GRAFIX_FillRect(bmp.title, S16(UDCHAT_ReceiverBoxX(tw, k)), 2, 19, 14, kBoxFill);
  int k = 0;
  for (int s = GAME_MAX_SEATS - 1; s >= 0; --s) {
    if (!UDCHAT_IsRemoteHuman(s)) continue;
    // The colour selects one of six consecutive pictures. Clamping to 5 ends the swatches at
    // 0x200AD, just before the kEveryoneButton picture.
    const int colour = std::clamp<int>(mirror_game_state.seats[s].colour, 0, 5);
    const int x = UDCHAT_ReceiverBoxX(tw, k);
    LE_GRAFIX_BlitUAP(bmp.title, S16(x + 1), 3, kSwatch + static_cast<LE_DATA_DataId>(colour));
    if (chat_targets[s]) LE_GRAFIX_BlitUAP(bmp.title, S16(x + 5), 5, kTick + static_cast<LE_DATA_DataId>(colour));
    ++k;
  }
  LE_SEQNCR_Redraw(bmp.title, kChatLabel);
}

// The frame pictures of a window's body and title bar.
void DrawFrame(LE_DATA_DataId body, LE_DATA_DataId title, const UDCHAT_Window& win, LE_DATA_DataId right_corner) {
  const int w = win.w, h = win.h;
  LE_GRAFIX_BlitUAP(body, 0, S16(h - 37), kBottomLeft);
  // Edges are tiled in 5-pixel steps. At a height of 99 the last side tile starts at y = 70, and
  // at a width of 246 the last top and bottom tile starts at x = 235.
  for (int i = 0; i <= (h - 19) / 5 - 2; ++i) {
    LE_GRAFIX_BlitUAP(body, 0, S16(5 * i), kLeftEdge);
    LE_GRAFIX_BlitUAP(body, S16(w - 18), S16(5 * i), kRightEdge);
  }
  for (int i = 1; i <= w / 5 - 2; ++i) {
    LE_GRAFIX_BlitUAP(title, S16(5 * i), 0, kTopEdge);
    LE_GRAFIX_BlitUAP(body, S16(5 * i), S16(h - 22), kBottomEdge);
  }
  // The grip and the title corners go on after the tiles, so they stay on top where they overlap.
  LE_GRAFIX_BlitUAP(body, S16(w - 20), S16(h - 37), kGrip);
  LE_GRAFIX_BlitUAP(title, 0, 0, kLeftCorner);
  LE_GRAFIX_BlitUAP(title, S16(w - 22), 0, right_corner);
}

// Returns LED_EI on failure, which the callers pass on to helpers that test for it. The caller
// owns the bitmap. Passing kTransparent as the fill skips the filling step.
LE_DATA_DataId MakeBitmap(const plat::Rect& r, bool opaque, int alpha_step, std::uint32_t fill) {
  const LE_DATA_DataId id = LE_GRAFIX_ObjectCreateWithAlpha(S16(Width(r)), S16(Height(r)), opaque ? 1 : 0,
                                                            chat_alpha_ramp[std::clamp(alpha_step, 0, 16)]);
  if (id != LED_EI && fill != kTransparent) LE_GRAFIX_FillRect(id, 0, 0, S16(Width(r)), S16(Height(r)), fill);
  return id;
}

void StartAt(LE_DATA_DataId id, std::uint16_t label, const plat::Rect& r) {
  if (id != LED_EI) LE_SEQNCR_StartXY(id, label, r.left, r.top);
}

// The entry is left out while the chat window is minimised, moved or sized. Starting and ending
// such a drag must therefore rebuild the panel to remove it and bring it back.
bool EntryShown() { return !chat_minimised && drag != kSizeChat && drag != kMoveChat; }

// Changes the live bitmaps in place, so a new opacity needs no rebuild. The background step covers
// both windows' bodies and the text step covers both text layers.
void ApplyAlpha() {
  const std::uint16_t back = chat_alpha_ramp[chat_background_step], text = chat_alpha_ramp[chat_text_step];
  for (LE_DATA_DataId id : {bmp.body, bmp.phrase_body})
    if (id != LED_EI) LE_GRAFIX_SetObjectAlpha(id, back);
  for (LE_DATA_DataId id : {bmp.text, bmp.phrase_text})
    if (id != LED_EI) LE_GRAFIX_SetObjectAlpha(id, text);
  if (bmp.body != LED_EI) LE_SEQNCR_Redraw(bmp.body, kChatLabel);
  if (bmp.text != LED_EI) LE_SEQNCR_Redraw(bmp.text, kChatLabel + 1);
  if (bmp.phrase_body != LED_EI) LE_SEQNCR_Redraw(bmp.phrase_body, kPhraseLabel);
  if (bmp.phrase_text != LED_EI) LE_SEQNCR_Redraw(bmp.phrase_text, kPhraseLabel + 1);
}

int HandleChatInput(const LE_QUEUE_MessageRecord* m);

// Expects the old bitmaps to be gone, since it overwrites their handles; UDCHAT_ShowPanel ensures
// this by returning early when already shown. It builds and starts the elements first, then fills
// in the parts that change.
void ShowWindows() {
  LayOut();
  const int remote = RemoteHumanCount();
  shown_remote_humans = remote;
  // Chat window.
  const plat::Rect& title = chat_rects[kTitle];
  const plat::Rect& body = chat_rects[kBody];
  bmp.title = MakeBitmap(title, true, 16, kChatTitleFill);
  plat::Rect text_rect = title;
  // The title text gives up width as the number of receivers grows, leaving room for their boxes.
  text_rect.right = title.left + UDCHAT_TitleTextWidth(Width(title), remote);
  bmp.title_text = MakeBitmap(text_rect, false, 16, kTransparent);
  bmp.body = MakeBitmap(body, false, chat_background_step, kBodyFill);
  bmp.text = MakeBitmap(body, false, chat_text_step, kTransparent);
  bmp.entry = MakeBitmap(chat_rects[kEntry], true, 16, kEntryFill);
  DrawFrame(bmp.body, bmp.title, chat_window, kChatCorner);
  const int w = chat_window.w, h = chat_window.h;
  LE_GRAFIX_BlitUAP(bmp.text, S16(w - 18), 0, kArrowUp);
  // The text bitmap begins 18 pixels below the window's top, so 53 here is the 35 pixels of the
  // down arrow's offset plus 18. At a height of 99 the arrow sits at y = 46 in the bitmap.
  LE_GRAFIX_BlitUAP(bmp.text, S16(w - 18), S16(h - 53), kArrowDown);
  const auto into_title = [&](LE_DATA_DataId picture, const plat::Rect& r, int dx) {
    LE_GRAFIX_BlitUAP(bmp.title, S16(r.left - title.left + dx), S16(r.top - title.top), picture);
  };
  into_title(kEveryoneButton, chat_rects[kEveryone], 3);
  into_title(kOptionsButton, chat_rects[kOptions], 0);
  into_title(kPhraseButton, chat_rects[kPhrases], 0);
  // Frames use the base label, texts the next one and the options box the one after. StopWindows
  // must use the same pairs of bitmap and label.
  StartAt(bmp.title, kChatLabel, title);
  // When minimised, the body and text bitmaps still exist but are not started, so DrawLog can go
  // on writing to them.
  if (!chat_minimised) {
    StartAt(bmp.body, kChatLabel, body);
    StartAt(bmp.text, kChatLabel + 1, body);
  }
  StartAt(bmp.title_text, kChatLabel + 1, text_rect);
  if (options_open) StartAt(options_bitmap, kChatLabel + 2, chat_rects[kBox]);
  if (EntryShown()) StartAt(bmp.entry, kChatLabel + 1, chat_rects[kEntry]);
  // Phrase window.
  if (chat_phrase_open) {
    const plat::Rect& pt = phrase_rects[pTitle];
    const plat::Rect& pb = phrase_rects[pBody];
    bmp.phrase_title = MakeBitmap(pt, true, 16, kPhraseTitleFill);
    plat::Rect ptext = pt;
    // Leaves the right part of the bar to the tabs and buttons, and at least one pixel for the
    // bitmap when the window is very narrow.
    ptext.right = pt.left + std::max(1, Width(pt) - 142);
    bmp.phrase_title_text = MakeBitmap(ptext, false, 16, kTransparent);
    bmp.phrase_body = MakeBitmap(pb, false, chat_background_step, kBodyFill);
    bmp.phrase_text = MakeBitmap(pb, false, chat_text_step, kTransparent);
    DrawFrame(bmp.phrase_body, bmp.phrase_title, phrase_window, kPhraseCorner);
    LE_GRAFIX_BlitUAP(bmp.phrase_text, S16(phrase_window.w - 18), 0, kArrowUp);
    LE_GRAFIX_BlitUAP(bmp.phrase_text, S16(phrase_window.w - 18), S16(phrase_window.h - 53), kArrowDown);
    for (int t = 0; t < UDCHAT_CATEGORIES; ++t)
      LE_GRAFIX_BlitUAP(bmp.phrase_title, S16(phrase_rects[pTab0 + t].left - pt.left),
                        S16(phrase_rects[pTab0 + t].top - pt.top), kTabPictures[t]);
    StartAt(bmp.phrase_title, kPhraseLabel, pt);
    if (!phrase_minimised) {
      StartAt(bmp.phrase_body, kPhraseLabel, pb);
      StartAt(bmp.phrase_text, kPhraseLabel + 1, pb);
    }
    StartAt(bmp.phrase_title_text, kPhraseLabel + 1, ptext);
  }
  chat_sender = UDCHAT_FindSender();
  DrawTitleText(-1);
  DrawReceiverBoxes();
  // Must come before the draws below, which return at once while the flag is 0.
  chat_panel_shown = 1;
  DrawLog();
  DrawEntry();
  if (chat_phrase_open) {
    DrawCategoryTitle(-1);
    DrawPhraseList();
  }
}

void StopWindows() {
  LE_SEQNCR_RunFrame(0);
  for (LE_DATA_DataId id : {bmp.title, bmp.body})
    if (id != LED_EI) LE_SEQNCR_Stop(id, kChatLabel);
  for (LE_DATA_DataId id : {bmp.title_text, bmp.text, bmp.entry})
    if (id != LED_EI) LE_SEQNCR_Stop(id, kChatLabel + 1);
  // Stopped but not freed here, because the options bitmap outlives the panel's other bitmaps.
  if (options_bitmap != LED_EI) LE_SEQNCR_Stop(options_bitmap, kChatLabel + 2);
  for (LE_DATA_DataId id : {bmp.phrase_title, bmp.phrase_body})
    if (id != LED_EI) LE_SEQNCR_Stop(id, kPhraseLabel);
  for (LE_DATA_DataId id : {bmp.phrase_title_text, bmp.phrase_text})
    if (id != LED_EI) LE_SEQNCR_Stop(id, kPhraseLabel + 1);
  // The stops take effect before the bitmaps go.
  LE_SEQNCR_RunFrame(0);
  for (LE_DATA_DataId* id : {&bmp.title, &bmp.title_text, &bmp.body, &bmp.text, &bmp.entry, &bmp.phrase_title,
                             &bmp.phrase_title_text, &bmp.phrase_body, &bmp.phrase_text})
    FreeBitmap(id);
}

// Hides and shows again: a new size, a new number of receivers.
void Rebuild() {
  // Doing nothing while hidden lets callers change the layout at any time and call this without
  // checking. The entry text, selection and scroll positions live outside the bitmaps, so they
  // survive.
  if (!chat_panel_shown) return;
  UDCHAT_HidePanel();
  UDCHAT_ShowPanel();
}

// ---- Sending ----

bool SameMachine(const PeerAddress& a, const PeerAddress& b) {
  // An unknown address (a client knows only the host's) is never the same.
  if (a.IsEmpty() || b.IsEmpty() || a.kind != b.kind) return false;
  // For this kind the id alone decides; otherwise both the id and the socket address bytes must
  // match.
  if (a.kind == PEER_DIRECTPLAY) return a.id == b.id;
  return a.id == b.id && std::memcmp(a.socket_address, b.socket_address, sizeof a.socket_address) == 0;
}

// Packs the text as 16-bit little-endian units, independent of the machine's byte order. Null
// means either empty text or a failed lock, so Post tests for empty text first to tell them apart.
MemBlock TextBlock(std::u16string_view text) {
  if (text.empty()) return nullptr;
  MemBlock block = GAME_BlockAlloc(2 * text.size() + 2);
  auto* p = static_cast<std::uint8_t*>(GAME_BlockLock(block));
  if (!p) {
    GAME_BlockFree(block);
    return nullptr;
  }
  for (std::size_t i = 0; i < text.size(); ++i) plat::PutLE16(p + 2 * i, text[i]);
  GAME_BlockUnlock(block);
  return block;
}

// Sends a phrase by number with no block, or typed text in a block. If the block cannot be made,
// nothing is posted. Once passed to NET_Post, the block is not freed here.
void Post(std::u16string_view text, int phrase, int target) {
  MemBlock block = nullptr;
  if (!text.empty()) {
    block = TextBlock(text);
    if (!block) return;
  }
  NET_Post(chat_sender, SEAT_HOST, ActionChat{.target = target, .phrase = phrase}, nullptr, 0, block);
}

void SendTypedLine() {
  // A copy, because the next line empties the field.
  const std::u16string text = entry.text;
  UDEDIT_SetText(&entry, u"", true);
  DrawEntry();
  if (text.empty()) return;
  UDCHAT_Send(text, 0);
}

void SendSelectedPhrase() {
  const Category& c = CurrentCategory();
  if (chat_selected_phrase < 0 || chat_selected_phrase >= c.count) return;
  // Converts a row to a phrase number: row 2 of the second category is 2 + 3021 - 3000 = 23.
  const int n = chat_selected_phrase + c.first - kPhraseBase;
  entry.read_only = false;
  UDEDIT_SetText(&entry, u"", true);
  // Cleared before sending, since a line added during the send can rebuild the panel, and
  // DrawPhraseList would then copy the phrase back into the entry.
  chat_selected_phrase = -1;
  UDCHAT_Send(u"", n);
  DrawLog();
  DrawPhraseList();
}

void DropSelection() {
  if (chat_selected_phrase < 0) return;
  chat_selected_phrase = -1;
  entry.read_only = false;
  UDEDIT_SetText(&entry, u"", true);
  DrawPhraseList();
  // Needed in its own right: when the phrase window is closing, chat_phrase_open is already 0 and
  // DrawPhraseList returns before it reaches the entry.
  DrawEntry();
}

// ---- Input ----

void ScrollLog(int by) {
  // A step of 0 just brings the position back into range and redraws, which is how ThumbLog uses
  // it.
  chat_first_row = std::clamp(chat_first_row + by, 0, std::max(0, chat_total_rows - chat_fit_rows));
  DrawLog();
}
void ScrollPhrases(int by) {
  phrase_first_row = std::clamp(phrase_first_row + by, 0, std::max(0, CurrentCategory().count - phrase_fit_rows));
  DrawPhraseList();
}
void ThumbLog(int y) {
  const plat::Rect& t = chat_rects[kLogTrack];
  // Scales the pointer's place on the track to a row: with 61 rows and a 30-pixel track, 15 pixels
  // down gives row 30. A pointer dragged past either end gives a value out of range, which
  // ScrollLog(0) then corrects.
  chat_first_row = (chat_total_rows - 1) * (y - t.top) / std::max(1, Height(t));
  ScrollLog(0);
}
void ThumbPhrases(int y) {
  const plat::Rect& t = phrase_rects[pTrack];
  phrase_first_row = (CurrentCategory().count - 1) * (y - t.top) / std::max(1, Height(t));
  ScrollPhrases(0);
}

void ChangeFont(int by) {
  chat_font_points = std::clamp(chat_font_points + by, UDCHAT_MIN_FONT_POINTS, UDCHAT_MAX_FONT_POINTS);
  // The size is set on a copy of the base font and saved to the chat slot, leaving slot 0
  // untouched. The new line height must be known before LayOut, and LayOut must run before
  // RewrapLog.
  UseBaseFont();
  LE_FONTS_SetPointSize(chat_font_points);
  LE_FONTS_SaveFont(UDCHAT_FONT_SLOT);
  line_height = std::max(1, static_cast<int>(LE_FONTS_GetStringHeight(u"Xy")));
  UseBaseFont();
  LayOut();
  RewrapLog();
  ScrollToBottom();
  Rebuild();
}

// Through these buttons the background runs from step 0 to 16, but the text stops at step 1, alpha
// 15, so it does not vanish entirely. A font change rebuilds the panel; the opacity buttons rely
// on ApplyAlpha below.
void OptionsClick(int x, int y) {
  const auto hit = [&](int part) { return Inside(chat_rects[part], x, y); };
  if (hit(kFontPlus) && chat_font_points < UDCHAT_MAX_FONT_POINTS) ChangeFont(1);
  else if (hit(kFontMinus) && chat_font_points > UDCHAT_MIN_FONT_POINTS) ChangeFont(-1);
  else if (hit(kBackMinus) && chat_background_step >= 1) --chat_background_step;
  else if (hit(kBackPlus) && chat_background_step <= 15) ++chat_background_step;
  else if (hit(kTextMinus) && chat_text_step >= 2) --chat_text_step;
  else if (hit(kTextPlus) && chat_text_step <= 15) ++chat_text_step;
  ApplyAlpha();
}

void SetMinimised(bool minimised) {
  chat_minimised = minimised;
  if (minimised) options_open = false;
  Rebuild();
}

// A pointer move while a window is moved (kept on the layout) or sized
// (clamped and snapped); false when neither drag of the window runs.
bool FollowDrag(UDCHAT_Window* win, Drag move, Drag size, int x, int y) {
  if (drag == move) {
    // A window at x = 10 grabbed at 50 has an offset of 40, so a pointer at 70 puts it at 30.
    // Rebuilding restarts the elements at the new place.
    win->x = x - drag_dx;
    win->y = y - drag_dy;
    UDCHAT_ClampOrigin(win);
    Rebuild();
    return true;
  }
  if (drag != size) return false;
  // A window at x = 10, 246 wide and grabbed at 250, has an offset of 6, so a pointer at 270 asks
  // for a width of 266 before snapping.
  int w = x - win->x + drag_dx, h = y - win->y + drag_dy;
  UDCHAT_SnapSize(*win, &w, &h);
  // Pointer moves that snap to the same size are ignored, which avoids needless rebuilds.
  // Otherwise the layout comes first, because rewrapping reads the new log width.
  if (w != win->w || h != win->h) {
    win->w = w;
    win->h = h;
    LayOut();
    RewrapLog();
    ScrollToBottom();
    Rebuild();
  }
  return true;
}

// The result is an offset from kFirstHint, so these numbers must follow the order of the hint
// texts.
int HoveredHint(int x, int y) {
  if (Inside(chat_rects[kEveryone], x, y)) return 0;
  if (Inside(chat_rects[kPhrases], x, y)) return 1;
  if (Inside(chat_rects[kOptions], x, y)) return 2;
  return -1;
}

// Returns nonzero when the message is used up. Mouse messages carry the position in a and b, taken
// as signed 16-bit values so that 0xFFFF reads as -1; key messages carry the key in a.
int HandleChatInput(const LE_QUEUE_MessageRecord* m) {
  const int x = static_cast<std::int16_t>(m->a), y = static_cast<std::int16_t>(m->b);
  const bool over_title = Inside(chat_rects[kTitle], x, y);
  const bool over_body = !chat_minimised && Inside(chat_rects[kBody], x, y);
  switch (m->type) {
    case UIMSG_MOUSE_MOVE:
      if (FollowDrag(&chat_window, kMoveChat, kSizeChat, x, y)) return 1;
      if (drag == kLogThumb) {
        ThumbLog(y);
        return 1;
      }
      return over_title || over_body;
    case UIMSG_LEFT_BUTTON_DOWN: {
      // Each press decides the focus anew, so clicking anywhere outside the entry takes it away,
      // and an entry that is not shown cannot gain it.
      entry.focused = EntryShown() && Inside(chat_rects[kEntry], x, y);
      DrawEntry();
      // Tested before the rest because the open box lies over other parts, which would otherwise
      // receive its clicks.
      if (options_open && Inside(chat_rects[kBox], x, y)) {
        OptionsClick(x, y);
        return 1;
      }
      const plat::Rect& title = chat_rects[kTitle];
      int k = 0;
      for (int s = GAME_MAX_SEATS - 1; s >= 0; --s) {
        if (!UDCHAT_IsRemoteHuman(s)) continue;
        if (Inside(UDCHAT_ReceiverHitRect(title, k), x, y)) {
          chat_targets[s] = !chat_targets[s];
          DrawReceiverBoxes();
          return 1;
        }
        ++k;
      }
      if (!chat_minimised) {
        if (Inside(chat_rects[kLogTrack], x, y)) {
          drag = kLogThumb;
          ThumbLog(y);
          return 1;
        }
        if (Inside(chat_rects[kLogUp], x, y)) {
          ScrollLog(-1);
          return 1;
        }
        if (Inside(chat_rects[kLogDown], x, y)) {
          ScrollLog(1);
          return 1;
        }
        if (Inside(chat_rects[kGripPart], x, y)) {
          // Set before the rebuild, so that EntryShown leaves the entry out for the length of the
          // drag.
          drag = kSizeChat;
          drag_dx = chat_window.x + chat_window.w - x;
          drag_dy = chat_window.y + chat_window.h - y;
          Rebuild();
          return 1;
        }
      }
      if (Inside(chat_rects[kOptions], x, y)) {
        // Opening the options also restores a minimised window.
        if (chat_minimised) chat_minimised = false;
        options_open = !options_open;
        Rebuild();
        return 1;
      }
      if (Inside(chat_rects[kMinimise], x, y)) {
        SetMinimised(!chat_minimised);
        return 1;
      }
      if (Inside(chat_rects[kClose], x, y)) {
        UDCHAT_HidePanel();
        return 1;
      }
      if (Inside(chat_rects[kEveryone], x, y)) {
        // If some remote human is not chosen, the button chooses everyone; otherwise it clears
        // everyone. With one of two receivers chosen, the first click selects both and the next
        // selects none.
        bool some_unchosen = false;
        for (int s = 0; s < GAME_MAX_SEATS; ++s) some_unchosen |= UDCHAT_IsRemoteHuman(s) && !chat_targets[s];
        for (int& t : chat_targets) t = some_unchosen ? 1 : 0;
        DrawReceiverBoxes();
        return 1;
      }
      if (Inside(chat_rects[kPhrases], x, y)) {
        chat_phrase_open = !chat_phrase_open;
        Rebuild();
        return 1;
      }
      // Comes after the receiver boxes and buttons that sit on the title bar, so only the bare
      // part of the bar starts a move.
      if (over_title) {
        drag = kMoveChat;
        drag_dx = x - chat_window.x;
        drag_dy = y - chat_window.y;
        Rebuild();
        return 1;
      }
      return over_body;
    }
    case UIMSG_LEFT_BUTTON_UP:
      if (drag == kMoveChat || drag == kSizeChat || drag == kLogThumb) {
        // Moving and sizing hid the entry, and this rebuild brings it back. Dragging the log thumb
        // did not, so it needs none.
        const bool rebuild = drag != kLogThumb;
        drag = kNoDrag;
        if (rebuild) Rebuild();
        return 1;
      }
      return over_title || over_body;
    case UIMSG_KEY_DOWN:
      // Comes before the other keys and before the focus test: with a phrase selected, any key
      // that reaches this handler sends it.
      if (chat_selected_phrase >= 0) {
        SendSelectedPhrase();
        return 1;
      }
      if (m->a == LE_KEYBRD_KEY_PAGE_UP && !chat_minimised) {
        ScrollLog(-1);
        return 1;
      }
      if (m->a == LE_KEYBRD_KEY_PAGE_DOWN && !chat_minimised) {
        ScrollLog(1);
        return 1;
      }
      // Page scrolling above works without focus; everything below belongs to the entry.
      if (!entry.focused) return 0;
      if (m->a == LE_KEYBRD_KEY_UP || m->a == LE_KEYBRD_KEY_DOWN) {
        // Null means there is nothing further in that direction. The entry then keeps its text,
        // but the key is still used up.
        if (const char16_t* recalled = UDCHAT_RecallStep(m->a == LE_KEYBRD_KEY_UP)) {
          UDEDIT_SetText(&entry, recalled, true);
          DrawEntry();
        }
        return 1;
      }
      if (m->a == LE_KEYBRD_KEY_RETURN) {
        SendTypedLine();
        return 1;
      }
      // Tab is passed on even with focus, and its release is treated the same way below.
      if (m->a == LE_KEYBRD_KEY_TAB) return 0;
      if (UDEDIT_HandleMessage(&entry, m)) DrawEntry();
      return 1;
    case UIMSG_KEY_UP:
      return entry.focused && m->a != LE_KEYBRD_KEY_TAB ? 1 : 0;
    case UIMSG_KEY_CHAR:
      if (!entry.focused) return 0;
      if (UDEDIT_HandleMessage(&entry, m)) DrawEntry();
      return 1;
    default:
      return 0;
  }
}

// Handles the pointer only; keys fall through to the chat handler, which also owns the entry and
// the sending of a selected phrase.
int HandlePhraseInput(const LE_QUEUE_MessageRecord* m) {
  if (!chat_phrase_open) return 0;
  const int x = static_cast<std::int16_t>(m->a), y = static_cast<std::int16_t>(m->b);
  const bool over_title = Inside(phrase_rects[pTitle], x, y);
  const bool over_body = !phrase_minimised && Inside(phrase_rects[pBody], x, y);
  switch (m->type) {
    case UIMSG_MOUSE_MOVE:
      if (FollowDrag(&phrase_window, kMovePhrase, kSizePhrase, x, y)) return 1;
      if (drag == kPhraseThumb) {
        ThumbPhrases(y);
        return 1;
      }
      return over_title || over_body;
    case UIMSG_LEFT_BUTTON_DOWN: {
      for (int t = 0; t < UDCHAT_CATEGORIES; ++t)
        if (Inside(phrase_rects[pTab0 + t], x, y)) {
          chat_phrase_category = t;
          phrase_first_row = 0;
          // The old row number would mean another phrase in the new category, so the selection
          // goes, along with its copy in the entry.
          chat_selected_phrase = -1;
          entry.read_only = false;
          UDEDIT_SetText(&entry, u"", true);
          DrawCategoryTitle(-1);
          DrawPhraseList();
          return 1;
        }
      if (Inside(phrase_rects[pMinimise], x, y)) {
        phrase_minimised = !phrase_minimised;
        Rebuild();
        return 1;
      }
      if (Inside(phrase_rects[pClose], x, y)) {
        chat_phrase_open = 0;
        DropSelection();
        Rebuild();
        return 1;
      }
      if (!phrase_minimised) {
        if (Inside(phrase_rects[pTrack], x, y)) {
          drag = kPhraseThumb;
          ThumbPhrases(y);
          return 1;
        }
        if (Inside(phrase_rects[pUp], x, y)) {
          ScrollPhrases(-1);
          return 1;
        }
        if (Inside(phrase_rects[pDown], x, y)) {
          ScrollPhrases(1);
          return 1;
        }
        if (Inside(phrase_rects[pGrip], x, y)) {
          drag = kSizePhrase;
          drag_dx = phrase_window.x + phrase_window.w - x;
          drag_dy = phrase_window.y + phrase_window.h - y;
          return 1;
        }
        if (Inside(phrase_rects[pList], x, y)) {
          // With first row 3 and 10-pixel lines, a click 25 pixels down gives row 5. The tests
          // that follow refuse the empty space below the last phrase and the partial row at the
          // bottom.
          const int row = phrase_first_row + (y - phrase_rects[pList].top) / std::max(1, line_height);
          if (row < CurrentCategory().count &&
              (y - phrase_rects[pList].top) / std::max(1, line_height) < phrase_fit_rows) {
            // The first click selects a phrase and shows it in the entry; a click on the selected
            // row sends it.
            if (row == chat_selected_phrase) {
              SendSelectedPhrase();
            } else {
              chat_selected_phrase = row;
              DrawPhraseList();
            }
          }
          return 1;
        }
      }
      if (over_title) {
        drag = kMovePhrase;
        drag_dx = x - phrase_window.x;
        drag_dy = y - phrase_window.y;
        return 1;
      }
      return over_body;
    }
    case UIMSG_LEFT_BUTTON_UP:
      if (drag == kMovePhrase || drag == kSizePhrase || drag == kPhraseThumb) {
        drag = kNoDrag;
        return 1;
      }
      return over_title || over_body;
    default:
      return 0;
  }
}

// Runs on every fourth timer event while the panel is displayed. It repeats held arrow scrolling
// and refreshes sender, hints and receivers. Hover and scrolling wait while a drag is in progress.
void Housekeep() {
  if (drag == kNoDrag) {
    if (left_down && !chat_minimised) {
      const int x = mouse_x, y = mouse_y;
      if (Inside(chat_rects[kLogUp], x, y)) ScrollLog(-1);
      if (Inside(chat_rects[kLogDown], x, y)) ScrollLog(1);
    }
    if (left_down && chat_phrase_open && !phrase_minimised) {
      if (Inside(phrase_rects[pUp], mouse_x, mouse_y)) ScrollPhrases(-1);
      if (Inside(phrase_rects[pDown], mouse_x, mouse_y)) ScrollPhrases(1);
    }
    chat_sender = UDCHAT_FindSender();
    const int hint = HoveredHint(mouse_x, mouse_y);
    if (hint != shown_hint || chat_sender != shown_sender) DrawTitleText(hint);
    if (chat_phrase_open) {
      int tab = -1;
      for (int t = 0; t < UDCHAT_CATEGORIES; ++t)
        if (Inside(phrase_rects[pTab0 + t], mouse_x, mouse_y)) tab = t;
      if (tab != shown_tab_hint) DrawCategoryTitle(tab);
    }
  }
  DrawReceiverBoxes();
  // Last, because a rebuild frees and remakes the bitmaps the steps above draw on.
  if (RemoteHumanCount() != shown_remote_humans) Rebuild();
}

}  // namespace

// ---- Interface ----

bool UDCHAT_IsRemoteHuman(int seat) {
  // The range tests come first, so any seat number may be passed, including values that stand for
  // no seat.
  return seat >= 0 && seat < GAME_SeatCount() && !seat_is_local[seat] &&
         mirror_game_state.seats[seat].kind == SEAT_KIND_HUMAN;
}

std::uint8_t UDCHAT_FindSender() {
  const int count = GAME_SeatCount();
  if (count <= 0) return SEAT_UNSEATED;
  // Starts at the current seat, or at the last seat if the current one is out of range, and walks
  // downwards with wrap-around. With 4 seats and current seat 1 the order is 1, 0, 3, 2; the first
  // local human wins.
  int s = mirror_game_state.current_seat < count ? mirror_game_state.current_seat : count - 1;
  for (int i = 0; i<count; ++i, s = s> 0 ? s - 1 : count - 1)
    if (seat_is_local[s] && mirror_game_state.seats[s].kind == SEAT_KIND_HUMAN) return static_cast<std::uint8_t>(s);
  return SEAT_UNSEATED;
}

// Typed text takes precedence over a phrase number. If every remote human is chosen, one message
// goes to SEAT_ALL and no line is added here; otherwise each chosen machine gets one message and
// the line is added to the local log.
void UDCHAT_Send(std::u16string_view text, int phrase) {
  if (text.empty() && !ValidPhrase(phrase)) return;
  chat_sender = UDCHAT_FindSender();
  // A phrase is remembered by its words, so recalling it later sends it as typed text.
  UDCHAT_AddRecall(text.empty() ? std::u16string_view(LANG_GetText(kPhraseBase + phrase)) : text);
  const std::u16string_view sent = text.substr(0, UDCHAT_LINE_CHARS - 1);
  const int sent_phrase = text.empty() ? phrase : 0;
  // Also holds when there are no remote humans at all, so a lone player's line takes the SEAT_ALL
  // path.
  bool everyone = true;
  for (int s = 0; s < GAME_MAX_SEATS; ++s) everyone = everyone && (!UDCHAT_IsRemoteHuman(s) || chat_targets[s]);
  if (everyone) {
    Post(sent, sent_phrase, SEAT_ALL);
    return;
  }
  PeerAddress posted[GAME_MAX_SEATS];
  int posts = 0;
  for (int s = GAME_MAX_SEATS - 1; s >= 0; --s) {
    if (!UDCHAT_IsRemoteHuman(s) || !chat_targets[s]) continue;
    PeerAddress address;
    NET_GetSeatAddress(static_cast<std::uint8_t>(s), &address);
    // Several chosen seats on one machine share one message: if seats 4 and 2 have the same
    // address, only 4 is posted to. Unknown addresses count as different, so none of those seats
    // is missed.
    if (std::any_of(posted, posted + posts, [&](const PeerAddress& a) { return SameMachine(a, address); })) continue;
    posted[posts++] = address;
    Post(sent, sent_phrase, s);
  }
  // The copy supplies the terminating null that a view does not guarantee. An empty one becomes
  // null, which makes UDCHAT_AddLine use the phrase, and the sender as target marks the line as
  // private.
  const std::u16string echo(sent);
  UDCHAT_AddLine(echo.empty() ? nullptr : echo.c_str(), sent_phrase, chat_sender, chat_sender);
}

int UDCHAT_RecallCount() { return static_cast<int>(recall_ring.size()); }

// Drops the oldest entry when full, and restarts recalling so that the next step back gives the
// text just added.
void UDCHAT_AddRecall(std::u16string_view text) {
  if (text.empty()) return;
  if (recall_ring.size() >= UDCHAT_RECALL_ENTRIES) recall_ring.pop_front();
  recall_ring.emplace_back(text.substr(0, UDCHAT_LINE_CHARS - 1));
  recall_position = 0;
}

// With three entries, the first older step returns index 2, the newest, and the next returns index
// 1. At either end it returns null and stays put. The pointer holds only until its entry leaves
// the ring.
const char16_t* UDCHAT_RecallStep(bool older) {
  const int count = UDCHAT_RecallCount();
  if (older && recall_position < count) ++recall_position;
  else if (!older && recall_position >= 2) --recall_position;
  else return nullptr;
  return recall_ring[static_cast<std::size_t>(count - recall_position)].c_str();
}

int UDCHAT_Create() {
  chat_log.clear();
  recall_ring.clear();
  recall_position = 0;
  chat_total_rows = chat_first_row = 0;
  chat_panel_shown = 0;
  chat_phrase_category = 0;
  chat_selected_phrase = -1;
  phrase_first_row = 0;
  drag = kNoDrag;
  left_down = false;
  entry = UDEDIT_Field{};
  UDCHAT_ResetTargets();
  // Must be set before the options bitmap is made below, because HaveDisplay tests it.
  created = true;
  // The base font, the chat font and the title font.
  LE_FONTS_SaveFont(0);
  LE_FONTS_SetPointSize(chat_font_points);
  LE_FONTS_SaveFont(UDCHAT_FONT_SLOT);
  line_height = std::max(1, static_cast<int>(LE_FONTS_GetStringHeight(u"Xy")));
  UseBaseFont();
  LE_FONTS_SetPointSize(8);
  LE_FONTS_SetWeight(700);
  LE_FONTS_SaveFont(UDCHAT_TITLE_FONT_SLOT);
  UseBaseFont();
  LayOut();
  // Testing for an existing bitmap keeps a second call from losing the first one's handle.
  if (HaveDisplay() && options_bitmap == LED_EI) {
    options_bitmap = MakeBitmap(chat_rects[kBox], false, 16, kTransparent);
    LE_GRAFIX_BlitUAP(options_bitmap, 0, 0, kOptionsBox);
  }
  return 1;
}

void UDCHAT_Destroy() {
  // Comes first: hiding stops the elements only while created is still true, and the options
  // bitmap must be stopped before it is freed.
  UDCHAT_HidePanel();
  chat_phrase_open = 0;
  FreeBitmap(&options_bitmap);
  chat_log.clear();
  chat_total_rows = chat_first_row = 0;
  created = false;
}

void UDCHAT_ResetTargets() {
  for (int& t : chat_targets) t = 1;
}

int UDCHAT_ShowPanel() {
  if (chat_panel_shown) return 1;
  if (!HaveDisplay()) {
    chat_panel_shown = 1;
    return 1;
  }
  ShowWindows();
  // The pointer's place sets the hover state; a drag in progress is left alone.
  if (drag == kNoDrag) {
    LE_QUEUE_MessageRecord move;
    move.type = UIMSG_MOUSE_MOVE;
    move.a = static_cast<std::uint32_t>(mouse_x);
    move.b = static_cast<std::uint32_t>(mouse_y);
    HandleChatInput(&move);
  }
  return 1;
}

void UDCHAT_HidePanel() {
  if (!chat_panel_shown) return;
  chat_panel_shown = 0;
  if (HaveDisplay()) StopWindows();
  shown_hint = -2;
  shown_tab_hint = -2;
}

void UDCHAT_Toggle(const LE_QUEUE_MessageRecord*) {
  if (chat_panel_shown) {
    UDCHAT_HidePanel();
    entry.focused = false;
  } else {
    // Set before showing, so the entry is first drawn with focus.
    entry.focused = true;
    UDCHAT_ShowPanel();
  }
}

int UDCHAT_HandleEvent(const LE_QUEUE_MessageRecord* m) {
  if (!m) return 0;
  // Tracked ahead of the early returns, so the button state stays right even while the panel is
  // hidden.
  if (m->type == UIMSG_LEFT_BUTTON_DOWN) left_down = true;
  if (m->type == UIMSG_LEFT_BUTTON_UP) left_down = false;
  if (m->type == UIMSG_TIMER && m->a == 0) {
    // Timer events return 0 in either case, leaving them for others. Outside a network game this
    // is also what closes the panel, once the last notice has run out.
    if (!is_networked) {
      if (local_notice_shown && timers_clock.load() - local_notice_since <= UDCHAT_NOTICE_TICKS) return 0;
      local_notice_shown = false;
      UDCHAT_HidePanel();
      return 0;
    }
    if (chat_panel_shown && HaveDisplay() && (timer_count = (timer_count + 1) & 3) == 0) Housekeep();
    return 0;
  }
  if (!chat_panel_shown || !HaveDisplay()) return 0;
  // While the chat window is being moved or sized, the phrase window's claim is ignored, so the
  // drag continues when the pointer crosses it. The last line does the reverse for phrase window
  // drags.
  if (HandlePhraseInput(m) && drag != kMoveChat && drag != kSizeChat) return 1;
  if (!chat_panel_shown) return 1;
  return HandleChatInput(m) && drag != kMovePhrase && drag != kSizePhrase ? 1 : 0;
}

// Builds the line as name, colon, the private word unless the target is SEAT_ALL, then the text or
// phrase. It is dropped if there is neither text nor a valid phrase, or if the sender has no name.
void UDCHAT_AddLine(const char16_t* text, int canned_phrase, int sender, int target) {
  const bool typed = text && *text;
  if (!typed && !ValidPhrase(canned_phrase)) return;
  const char16_t* name = SenderName(sender);
  if (!name) return;
  std::u16string line(name);
  line += u": ";
  if (target != SEAT_ALL) {
    line += LANG_GetText(kPrivateWord);
    line += u' ';
  }
  line += typed ? text : LANG_GetText(kPhraseBase + canned_phrase);
  if (line.size() > UDCHAT_FORMATTED_CHARS) line.resize(UDCHAT_FORMATTED_CHARS);
  if (chat_log.size() >= UDCHAT_HISTORY_LINES) {
    // The dropped line's rows must leave the total before the line itself goes, or the scroll
    // range would drift.
    chat_total_rows -= chat_log.front().rows;
    chat_log.pop_front();
  }
  LOG_Info("chat: %s", plat::WideToUtf8(line).c_str());
  LogLine l;
  l.text = std::move(line);
  UseChatFont();
  l.rows = static_cast<int>(UDCHAT_WrapText(l.text, LogWidth()).size());
  UseBaseFont();
  chat_total_rows += l.rows;
  chat_log.push_back(std::move(l));
  ScrollToBottom();
  recall_position = 0;
  DrawLog();
  if (!is_networked) {
    // Restarts the notice period, so a later line keeps the panel open longer.
    local_notice_shown = true;
    local_notice_since = timers_clock.load();
  }
  // A new line brings up a hidden panel or restores a minimised one, so it is not missed.
  if (!chat_panel_shown) UDCHAT_ShowPanel();
  else if (chat_minimised) SetMinimised(false);
}

int UDCHAT_LineCount() { return static_cast<int>(chat_log.size()); }

// Index 0 is the oldest line kept. The pointer is good until that line drops out of the log, so it
// should not be held across further additions.
const char16_t* UDCHAT_GetLine(int index) {
  if (index < 0 || index >= UDCHAT_LineCount()) return nullptr;
  return chat_log[static_cast<std::size_t>(index)].text.c_str();
}

const std::u16string& UDCHAT_EntryText() { return entry.text; }
