/*
 * Runs the screens that lead up to a game, from the hall of fame and main menu through names,
 * tokens and roster to board and rules. Clicks and keys only record a requested screen and what
 * each button should show. UDFRONT_Update then fades the old screen out, sets the new one up and
 * starts its spoken prompt, and UDFRONT_AnimateButtons brings the sequencer in line with the table
 * of buttons. Seats are read from the mirrored game state, so a player added or removed here shows
 * up when the game's notices reach UDFRONT_HandleSetupMessage. UDFRONT_Init must run before the
 * other functions, since it creates the panel bitmaps they draw into.
 */
#include "game/screens/UDFRONT.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "PC3D/PC3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/AILink.h"
#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDTABS.h"
#include "platform/window.h"
#include "platform/wstr.h"
#include "game/core/Seats.h"

FrontEndButton front_end_buttons[UDFRONT_BUTTONS];
std::int32_t display_system = 0;
// Three variables carry a screen change: UDFRONT_SetScreen writes front_requested_screen,
// UDFRONT_Update copies it to front_screen while the old buttons fade, and front_shown_screen
// follows once the new screen is set up. All three are equal when no change is under way.
std::int32_t front_screen = FRONT_NONE;
std::int32_t front_requested_screen = FRONT_NONE;
std::int32_t front_shown_screen = FRONT_NONE;
// Set by roster notices and cleared by UDFRONT_Update, so several notices between two updates
// cause one new set-up.
std::int32_t front_roster_changed = 0;
std::int32_t front_start_requested = 0;
// While a name is typed, the text ends in an underscore that serves as the cursor. It counts in
// UDFRONT_TypedNameLength, and NameWithoutCursor takes it off.
char16_t front_typed_name[UDFRONT_NAME_CHARS] = u"_";
std::int32_t front_token_choice = 0;
// 0 stands for a person, 1 to 3 for a computer player's level. The token and name-entry code
// branches on it, so each way into those screens has to set it.
std::int32_t computer_level_choice = 0;
std::int32_t front_board_choice = 0;
char16_t known_names[UDFRONT_KNOWN_NAMES][UDFRONT_KNOWN_NAME_CHARS] = {};
std::int32_t known_name_count = 0;
std::int32_t known_name_page = 0;
char16_t token_names[UDFRONT_TOKENS][UDFRONT_NAME_CHARS] = {};
char16_t board_display_names[UDFRONT_BOARDS][100] = {};
// The prompt is spoken when front_prompt_line differs from front_played_line, so setting the same
// line again does not repeat it.
std::int32_t front_prompt_line = 0, front_played_line = 0, front_prompt_mode = 0;
std::int32_t remove_local_seats_only = 0, remove_computer_seats_only = 0;
// Starts at -1 so that a first notice of 0 seats still counts as a change.
std::int32_t last_seat_count = -1;

namespace {

// Progress of the change on hand: the old screen's buttons have gone, the new ones have finished
// appearing, and the screen has been set up since the front end last became active.
std::int32_t front_old_faded = 0, front_fade_in_done = 0, front_screen_ready = 0;
std::int32_t pending_screen_mode = -1;
std::int32_t front_welcome_played = 0;
// The mirror has been set up once since start-up.
bool front_mirror_ready = false;

constexpr std::uint32_t kTransparent = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr int kBoldWeight = 700;

// The first and last button of each screen 1-11.
constexpr int kScreenRange[UDFRONT_SCREENS + 1][2] = {
    {0, UDFRONT_BUTTONS - 1},
    {0, 2},
    {3, 5},
    {6, 24},
    {25, 28},
    {29, 53},
    {54, 57},
    {58, 59},
    {60, 63},
    {64, 70},
    {71, 72},
    {73, 144},
};

using namespace front_button;
// Names on one page of the list; it is also the step of known_name_page, which therefore stays a
// multiple of 8.
constexpr int kNameRows = 8;
// Backgrounds stand below the buttons of their screen: the sequencer draws
// elements of one label in no promised order.
constexpr std::int32_t kBackgroundPriority = 999;
// The picture behind the whole front end. A stand-in: the board view shows it
// under its own label once it draws the screen modes' backgrounds.
constexpr LE_DATA_DataId kBackdrop = 0x50003;
constexpr std::uint16_t kBackdropLabel = 11;
bool backdrop_shown = false;

// The remembered state makes this safe to call on each update: the sequencer gets a command only
// when the state changes.
void ShowBackdrop(bool show) {
  if (show == backdrop_shown) return;
  backdrop_shown = show;
  if (show) LE_SEQNCR_StartXY(kBackdrop, kBackdropLabel, 0, 0);
  else LE_SEQNCR_Stop(kBackdrop, kBackdropLabel);
}

// The chosen board's thumbnail in the board frame's field, while the frame
// stands steady; boards 0-10 have one each.
constexpr LE_DATA_DataId kBoardThumbnails = 0x51F40;
constexpr std::uint16_t kBoardThumbnailLabel = 1501;
// The frame's top left corner, 295 and 294 as in its hit rectangle, plus the inset of its field,
// which gives 360 and 304.
constexpr int kBoardThumbnailX = 295 + 65, kBoardThumbnailY = 294 + 10;
LE_DATA_DataId board_thumbnail_shown = 0;

// Works out which thumbnail should show and swaps only on a difference. Board 3 under a steady
// frame wants 0x51F43; a frame in motion or a board above 10 wants 0, which just stops the old
// picture.
void ShowBoardThumbnail(bool frame_steady) {
  const LE_DATA_DataId wanted = frame_steady && front_board_choice >= 0 && front_board_choice <= 10
                                    ? kBoardThumbnails + static_cast<LE_DATA_DataId>(front_board_choice)
                                    : 0;
  if (wanted == board_thumbnail_shown) return;
  if (board_thumbnail_shown) LE_SEQNCR_Stop(board_thumbnail_shown, kBoardThumbnailLabel);
  board_thumbnail_shown = wanted;
  if (wanted) LE_SEQNCR_StartXY(wanted, kBoardThumbnailLabel, kBoardThumbnailX, kBoardThumbnailY);
}

// The notice line under the screens' titles.
constexpr int kNoticeX = 50, kNoticeY = 176, kNoticeW = 700, kNoticeH = 36;
constexpr std::uint16_t kNoticeLabel = 1600;
constexpr int kNoticePoints = 12, kNoticeSmallest = 7;
LE_DATA_DataId notice_bitmap = 0;
bool notice_shown = false;
std::uint32_t notice_since = 0;

void HideNotice() {
  if (!notice_shown) return;
  LE_SEQNCR_Stop(notice_bitmap, kNoticeLabel);
  notice_shown = false;
}

// A button as the table below gives it. The panels have a normal item of 0 here because
// UDFRONT_Init fills in bitmaps it creates at run time.
struct ButtonRow {
  int button;
  // Sequencer items for the three states. With no appear item Appear goes straight to the normal
  // one, and with no vanish item Vanish removes the button at once.
  std::int32_t normal, appear, vanish;
  // The clickable area is tested by itself against the mouse position, so a change of x and y
  // moves the picture but not the area.
  FrontRect hit;
  // The priority is also the sequencer label, so starting, stopping, redrawing and querying a
  // button must all use the same value.
  std::int32_t x, y, priority;
};

// Every button but the name rows, their labels and the tokens.
constexpr ButtonRow kButtonRows[] = {
    {0, 0x502a7, 0, 0, {}, 0, 0, kBackgroundPriority},
    {kHallPanel, 0, 0, 0, {9, 170, 788, 449}, 9, 170, 1500},
    {kContinue, 0x50280, 0x5027f, 0x5027e, {341, 452, 468, 488}, 0, 0, 1000},
    {kThisMachine, 0x5027b, 0x5027a, 0x50279, {291, 222, 511, 284}, 0, 0, 1000},
    {kNetworkGame, 0x50285, 0x50284, 0x50283, {291, 294, 511, 356}, 0, 0, 1000},
    {kLoadGame, 0x50258, 0x50257, 0x50256, {291, 366, 511, 428}, 0, 0, 1000},
    {kNameListBack, 0x50288, 0, 0, {}, 0, 0, kBackgroundPriority},
    {kNewName, 0x50261, 0x50260, 0x5025f, {547, 241, 676, 388}, 0, 0, 1000},
    {kNextNames, 0x5025b, 0x5025a, 0x50259, {506, 400, 726, 462}, 0, 0, 1000},
    {kNameEntryBack, 0x5027d, 0, 0, {}, 0, 0, kBackgroundPriority},
    {kTypedNamePanel, 0, 0, 0, {153, 361, 649, 415}, 153, 361, 1500},
    {kNameDecoration, 0x50230, 0x5022e, 0x5022f, {}, 0, 0, 1000},
    {kNameOk, 0x5025e, 0, 0, {341, 434, 468, 470}, 0, -18, 1000},
    {kTokenBack, 0x50289, 0, 0, {}, 0, 0, kBackgroundPriority},
    {kTokenDecoration, 0x30039, 0x30038, 0x3003a, {}, 0, 0, 1000},
    {kTokenOk, 0x5025e, 0x5025d, 0x5025c, {362, 434, 489, 470}, 21, -18, 1000},
    {kAddPerson, 0x50222, 0x50221, 0x50220, {40, 254, 260, 316}, 0, 0, 1000},
    {kAddComputer, 0x5021f, 0x5021e, 0x5021d, {545, 255, 765, 317}, 0, 0, 1000},
    {kRemovePlayer, 0x5028c, 0x5028b, 0x5028a, {290, 255, 510, 317}, 0, 3, 1000},
    {kStart, 0x5029f, 0x5029e, 0x5029d, {290, 328, 510, 390}, 0, 0, 1000},
    {kRemovePanel, 0, 0, 0, {100, 281, 700, 381}, 100, 281, 1500},
    {kRemoveBack, 0x50236, 0x50235, 0x50234, {291, 401, 511, 463}, 0, 0, 1000},
    {kLevelBack, 0x5027c, 0, 0, {}, 0, 0, kBackgroundPriority},
    {kLevel1, 0x50248, 0x50247, 0x50246, {52, 254, 272, 316}, 0, 0, 1000},
    {62, 0x50233, 0x50232, 0x50231, {291, 254, 511, 316}, 0, 0, 1000},
    {kLevel3, 0x502aa, 0x502a9, 0x502a8, {532, 254, 752, 316}, 0, 0, 1000},
    {kClassicBoard, 0x50225, 0x50224, 0x50223, {73, 214, 293, 276}, 0, -40, 1000},
    {kCustomBoards, 0x50254, 0x50253, 0x50252, {507, 214, 727, 276}, 0, -40, 1000},
    {kBoardFrame, 0x50215, 0x50214, 0x50216, {295, 294, 505, 427}, 0, 0, 1500},
    {kBoardNamePanel, 0, 0, 0, {335, 408, 465, 421}, 335, 408, 1500},
    {kPreviousBoard, 0x30077, 0x30079, 0, {320, 408, 343, 421}, 0, 0, 1501},
    {kNextBoard, 0x30084, 0x30086, 0, {458, 408, 481, 421}, 0, 0, 1501},
    {kBoardOk, 0x5025e, 0x5025d, 0x5025c, {341, 434, 468, 470}, 0, -18, 1000},
    {kStandardRules, 0x502a3, 0x502a2, 0x502a1, {75, 254, 295, 316}, 0, 0, 1000},
    {kHouseRules, 0x5022b, 0x5022a, 0x50229, {507, 254, 727, 316}, 0, 0, 1000},
    {RULES_BACKGROUND, 0x50293, 0, 0, {}, 0, -152, kBackgroundPriority},
    {RULES_TEXT_PANEL, 0, 0, 0, {}, 7, 100, 1654},
    {kRulesAccept, 0x5026e, 0x5026d, 0x5026f, {337, 450, 464, 486}, 337, 450, 1000},
    {RULES_STANDARD, 0x5028f, 0x5028e, 0x5028d, {}, 0, 0, 1000},
    {RULES_ALTERNATE, 0x50292, 0x50291, 0x50290, {}, 0, 0, 1000},
};

constexpr FrontRect kNameRowRects[kNameRows] = {
    {35, 253, 132, 363}, {141, 253, 238, 363}, {241, 253, 338, 363}, {344, 253, 441, 363},
    {36, 370, 133, 480}, {141, 371, 238, 481}, {242, 371, 339, 481}, {345, 372, 442, 482},
};
// Each row holds the normal, appear and vanish items, in that order, for one token.
constexpr std::int32_t kTokenButtonItems[UDFRONT_TOKENS][3] = {
    {0x3004b, 0x3004a, 0x3004c}, {0x3005a, 0x30059, 0x3005b}, {0x3003c, 0x3003b, 0x3003d}, {0x3003f, 0x3003e, 0x30040},
    {0x30057, 0x30056, 0x30058}, {0x30054, 0x30053, 0x30055}, {0x3004e, 0x3004d, 0x3004f}, {0x30042, 0x30041, 0x30043},
    {0x30048, 0x30047, 0x30049}, {0x30051, 0x30050, 0x30052}, {0x30045, 0x30044, 0x30046},
};
// Tokens fill the columns downwards, four, four and three; UDFRONT_InitButtons turns a token's
// number into a column and row.
constexpr int kTokenColumns[3] = {77, 225, 376};
constexpr int kTokenRows[4] = {252, 311, 371, 432};
constexpr std::int32_t kFirstTokenPictureItem = 0x3002d;

// The panels drawn at run time: button, width, height.
constexpr int kPanels[][3] = {
    {kHallPanel, 779, 279},     {kTypedNamePanel, 496, 54},   {kRemovePanel, 600, 100},
    {kBoardNamePanel, 130, 13}, {RULES_TEXT_PANEL, 793, 375},
};
constexpr int kLabelWidth = 67, kLabelHeight = 14;

// The index is not checked, so callers must pass a number below UDFRONT_BUTTONS.
FrontEndButton& B(int button) { return front_end_buttons[button]; }

bool FrontModeActive() { return screen_mode == SCREEN_FRONT_END || screen_mode == SCREEN_RULES_SETUP; }

// Table words: appear, show, vanish, hide.
void Appear(int b, bool enable = true) {
  B(b).wanted_item = B(b).appear_item ? B(b).appear_item : B(b).normal_item;
  // The button takes clicks from here on, while its appearance is still playing.
  if (enable) B(b).enabled = 1;
}
void Show(int b, bool enable = false) {
  B(b).wanted_item = B(b).normal_item;
  if (enable) B(b).enabled = 1;
}
// Leaves enabled as it was, so a button can still be clicked while it fades. A click that must not
// count twice has to clear the flag itself.
void Vanish(int b) { B(b).wanted_item = B(b).vanish_item; }
// Takes the picture away at the next UDFRONT_AnimateButtons; enabled is likewise left to the
// caller.
void Hide(int b) { B(b).wanted_item = 0; }

std::u16string NameWithoutCursor() {
  std::u16string name(front_typed_name);
  // At most one underscore is removed, and a name picked from the list, which has no cursor,
  // passes through unless it ends in one.
  if (!name.empty() && name.back() == u'_') name.pop_back();
  return name;
}

void SetTypedName(const std::u16string& name) { plat::WStrCopy(front_typed_name, UDFRONT_NAME_CHARS, name.c_str()); }

// Characters of a text, a surrogate pair counting once.
int CharCount(const std::u16string& s) {
  int n = 0;
  // Second halves of surrogate pairs add nothing, so a pair counts once through its first half.
  for (char16_t c : s) n += (c >= 0xDC00 && c < 0xE000) ? 0 : 1;
  return n;
}

// The first n characters of a text, never half of a surrogate pair.
std::u16string FirstChars(const char16_t* s, int n) {
  std::u16string out;
  for (int count = 0; *s && count < n; ++s) {
    // Copies the first half without counting it; the second half follows below and counts for
    // both. Reading s[1] stays within the text because s[0] is not the terminator.
    if (*s >= 0xD800 && *s < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) out.push_back(*s++);
    out.push_back(*s);
    ++count;
  }
  return out;
}

// Text drawing into a panel: filled transparent first, slot 0 restored after.
void BeginPanel(LE_DATA_DataId bitmap, int points, bool bold) {
  if (bitmap) {
    LE_GRAFIX_FillRect(bitmap, 0, 0, static_cast<std::int16_t>(LE_GRAFIX_GetObjectWidth(bitmap)),
                       static_cast<std::int16_t>(LE_GRAFIX_GetObjectHeight(bitmap)), kTransparent);
  }
  LE_FONTS_SetPointSize(points);
  LE_FONTS_SetWeight(bold ? kBoldWeight : 400);
}
void EndPanel() { LE_FONTS_RestoreFont(0); }

void DrawCentred(LE_DATA_DataId bitmap, int x, int y, int w, int h, std::uint32_t colour, const char16_t* text) {
  if (!bitmap || !text) return;
  const int tw = LE_FONTS_GetStringWidth(text), th = LE_FONTS_GetStringHeight(text);
  // A text larger than the box gets a negative offset and overhangs equally on both sides; a width
  // of 100 in 130 starts at 15.
  LANG_DrawText(bitmap, static_cast<std::int16_t>(x + (w - tw) / 2), static_cast<std::int16_t>(y + (h - th) / 2),
                colour, text);
}

void RedrawPanel(int b) {
  // Redraws only when the panel's own picture is the one started. Before that, the drawing stays
  // in the bitmap and shows once the panel starts.
  if (B(b).normal_item && B(b).shown_item == B(b).normal_item)
    LE_SEQNCR_Redraw(static_cast<LE_DATA_DataId>(B(b).normal_item), static_cast<std::uint16_t>(B(b).priority));
}

void DrawRemovePrompt() {
  const LE_DATA_DataId bitmap = static_cast<LE_DATA_DataId>(B(kRemovePanel).normal_item);
  BeginPanel(bitmap, 16, true);
  DrawCentred(bitmap, 0, 0, 600, 30, kWhite, LANG_GetText(UDFRONT_TEXT_REMOVE_TITLE));
  DrawCentred(bitmap, 0, 60, 600, 30, kWhite, LANG_GetText(UDFRONT_TEXT_REMOVE_LINE));
  EndPanel();
}

void DrawTypedName(bool redraw) {
  const LE_DATA_DataId bitmap = static_cast<LE_DATA_DataId>(B(kTypedNamePanel).normal_item);
  BeginPanel(bitmap, 24, true);
  DrawCentred(bitmap, 0, 0, 496, 54, kWhite, front_typed_name);
  EndPanel();
  if (redraw) RedrawPanel(kTypedNamePanel);
}

void DrawBoardName(int board) {
  const LE_DATA_DataId bitmap = static_cast<LE_DATA_DataId>(B(kBoardNamePanel).normal_item);
  BeginPanel(bitmap, 8, false);
  // A board number outside the table leaves the panel cleared with no name.
  if (board >= 0 && board < UDFRONT_BOARDS) DrawCentred(bitmap, 0, 0, 130, 13, kWhite, board_display_names[board]);
  EndPanel();
  RedrawPanel(kBoardNamePanel);
}

void DrawNotice(const char16_t* text) {
  // Sets the font to 12 points before the loop below measures. The loop goes down to 7 at the
  // least, and a notice still too wide at 7 is drawn at that size.
  BeginPanel(notice_bitmap, kNoticePoints, true);
  // The largest size at which the notice fits the line.
  int points = kNoticePoints;
  while (points > kNoticeSmallest && LE_FONTS_GetStringWidth(text) > kNoticeW) LE_FONTS_SetPointSize(--points);
  DrawCentred(notice_bitmap, 0, 0, kNoticeW, kNoticeH, kWhite, text);
  EndPanel();
}

void DrawNameListPage() {
  for (int row = 0; row < kNameRows; ++row) {
    const LE_DATA_DataId bitmap = static_cast<LE_DATA_DataId>(B(kFirstNameLabel + row).normal_item);
    BeginPanel(bitmap, 8, true);
    // Rows past the last name are cleared all the same, so a short last page keeps nothing of the
    // page before.
    const int entry = known_name_page + row;
    if (entry < known_name_count) {
      const char16_t* name = known_names[entry];
      // Each name finds its own size, going down from 8 points until it is narrower than the
      // 67-pixel label.
      for (int points = 8; points >= 1; --points) {
        LE_FONTS_SetPointSize(points);
        if (LE_FONTS_GetStringWidth(name) < kLabelWidth) break;
      }
      DrawCentred(bitmap, 0, 0, kLabelWidth, kLabelHeight, kBlack, name);
    }
    EndPanel();
  }
}

void RedrawNameLabels() {
  for (int row = 0; row < kNameRows; ++row) RedrawPanel(kFirstNameLabel + row);
}

void ShowTokenPicture(int token) {
  // Hides all the token pictures first so that at most one shows; an out-of-range token leaves
  // none.
  for (int t = 0; t < UDFRONT_TOKENS; ++t) Hide(kFirstTokenPicture + t);
  if (token >= 0 && token < UDFRONT_TOKENS) Show(kFirstTokenPicture + token);
}

void PauseDisplay(int pause) {
  if (pGlobalData) pGlobalData->Pause(pause);
}

// The menu opens on the page (the load list or the custom boards).
void OpenMenuPage(MenuPage page) {
  UDSOUND_PlayClickSound();
  // The screen and mode have to be saved before UDBOARD_SetScreenMode changes the mode.
  menu_opened_from_screen = front_screen;
  menu_return_mode = screen_mode;
  UDBOARD_SetScreenMode(SCREEN_GAME_MENU);
  UDIBAR_SelectMenuPage(page);
}

// A person joining a running game under the name of a seat that a computer
// player took when its machine left comes back for that seat.
bool ComesBackForASeat(const std::u16string& name) {
  // Only a person on a networked machine that is not the host can take a seat back; elsewhere the
  // name is never compared.
  if (!is_networked || is_host || computer_level_choice > 0) return false;
  for (int s = 0; s < GAME_SeatCount(); ++s) {
    const SeatRecord& seat = mirror_game_state.seats[s];
    // The seat must now be played by something other than a human, stand on a square no higher
    // than SQUARE_JAIL and carry the same name.
    if (seat.kind != SEAT_KIND_HUMAN && seat.square <= SQUARE_JAIL && plat::WStrCompare(seat.name, name.c_str()) == 0)
      return true;
  }
  return false;
}

void AddPlayer() {
  // A computer player is named after its token, and that name goes through the same typed-name
  // buffer as a person's.
  if (computer_level_choice > 0 && front_token_choice >= 0 && front_token_choice < UDFRONT_TOKENS)
    SetTypedName(UDFRONT_ComputerPlayerName(front_token_choice));
  // A copy is taken because the typed name is reset to the bare cursor below, ready for the next
  // player.
  const std::u16string name = NameWithoutCursor();
  GAME_AddRosterPlayer(name.c_str(), front_token_choice, UDFRONT_NextFreeColour(0), computer_level_choice,
                       ComesBackForASeat(name) ? 1 : 0);
  UDFRONT_SetScreen(FRONT_ROSTER);
  SetTypedName(u"_");
  DrawTypedName(false);
}

// A screen's entry actions; again: the screen is set up anew after a change
// of the seats, and what is being typed or chosen on it stays.
void EnterScreen(int screen, bool again = false) {
  // Cleared on each entry, so only the remove screen, which sets one of them again below, leaves
  // either standing.
  remove_local_seats_only = remove_computer_seats_only = 0;
  switch (screen) {
    case FRONT_NAME_LIST:
      DrawNameListPage();
      break;
    case FRONT_NAME_ENTRY:
      // Typing a name is for persons only, so a level left from an earlier computer player is
      // dropped.
      computer_level_choice = 0;
      Show(kTypedNamePanel);
      // The name the command line gave, to keep or change.
      if (!again) SetTypedName(FirstChars(GAME_CommandLineName().c_str(), UDFRONT_TYPED_NAME_MAX) + u"_");
      break;
    case FRONT_TOKEN:
      // On a new set-up the chosen token stays unless another seat has taken it meanwhile; then a
      // new one is picked below.
      if (again && UDFRONT_TokenIsFree(front_token_choice)) break;
      // A computer player gets the next free token after the last choice, while a person whose
      // name matches a free token's name gets that token.
      front_token_choice = computer_level_choice > 0 ? UDFRONT_NextFreeToken(front_token_choice)
                                                     : UDFRONT_TokenForName(NameWithoutCursor().c_str());
      break;
    case FRONT_REMOVE_PLAYER:
      if (lobby_launched) remove_computer_seats_only = 1;
      else remove_local_seats_only = 1;
      break;
    default:
      break;
  }
}

// Marks the screen's buttons as wanted and clickable; the pictures start at the next
// UDFRONT_AnimateButtons. LeaveScreen is its counterpart, so a button added here must also be
// taken away there.
void EnableScreenButtons(int screen) {
  switch (screen) {
    case FRONT_HALL_OF_FAME:
      Show(kHallBackground);
      Show(kHallPanel);
      Appear(kContinue);
      break;
    case FRONT_MAIN:
      for (int b = kThisMachine; b <= kLoadGame; ++b) Appear(b);
      break;
    case FRONT_NAME_LIST:
      Show(kNameListBack);
      Appear(kNewName);
      if (known_name_count > kNameRows) Appear(kNextNames);
      for (int row = 0; row < kNameRows; ++row)
        if (known_name_page + row < known_name_count) Appear(kFirstNameRow + row);
      break;
    case FRONT_NAME_ENTRY:
      Show(kNameEntryBack);
      Show(kTypedNamePanel);
      Appear(kNameDecoration, false);
      // The cursor counts as one character, so a length of 2 means that at least one has been
      // typed.
      if (UDFRONT_TypedNameLength() >= 2) Show(kNameOk, true);
      break;
    case FRONT_TOKEN:
      Show(kTokenBack);
      Appear(kTokenDecoration, false);
      for (int t = 0; t < UDFRONT_TOKENS; ++t) {
        Hide(kFirstTokenPicture + t);
        // Tokens already held by a seat get no button and so cannot be chosen.
        if (UDFRONT_TokenIsFree(t)) Appear(kFirstTokenButton + t);
      }
      Appear(kTokenOk);
      break;
    case FRONT_ROSTER: {
      // Bit k of the mask belongs to button kAddPerson + k, so the four buttons must stay
      // consecutive. A mask of 3 shows adding a person and adding a computer player.
      const int mask = UDFRONT_RosterButtonMask();
      for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) Appear(kAddPerson + k);
      break;
    }
    case FRONT_REMOVE_PLAYER:
      Show(kRemovePanel);
      Appear(kRemoveBack);
      break;
    case FRONT_COMPUTER_LEVEL:
      Show(kLevelBack);
      for (int b = kLevel1; b <= kLevel3; ++b) Appear(b);
      break;
    case FRONT_BOARD:
      Appear(kClassicBoard);
      Appear(kCustomBoards);
      Appear(kBoardFrame, false);
      Show(kBoardNamePanel);
      Appear(kPreviousBoard);
      Appear(kNextBoard);
      Appear(kBoardOk);
      break;
    case FRONT_RULES_CHOICE:
      Appear(kStandardRules);
      Appear(kHouseRules);
      break;
    case FRONT_HOUSE_RULES:
      UDFRONT_EnableRulesScreen();
      break;
    default:
      break;
  }
}

// Starts the fade-out only. UDFRONT_Update waits until the vanish items have run, and then clears
// what is left with UDFRONT_HideAllButtons.
void LeaveScreen(int screen) {
  switch (screen) {
    case FRONT_HALL_OF_FAME:
      Hide(kHallBackground);
      Hide(kHallPanel);
      Vanish(kContinue);
      break;
    case FRONT_MAIN:
      for (int b = kThisMachine; b <= kLoadGame; ++b) Vanish(b);
      break;
    case FRONT_NAME_LIST:
      Hide(kNameListBack);
      Vanish(kNewName);
      // Tests as EnableScreenButtons did, because Vanish on a button that never appeared would
      // start its vanish picture.
      if (known_name_count > kNameRows) Vanish(kNextNames);
      for (int row = 0; row < kNameRows; ++row) {
        if (known_name_page + row < known_name_count) Vanish(kFirstNameRow + row);
        Hide(kFirstNameLabel + row);
      }
      break;
    case FRONT_NAME_ENTRY:
      Hide(kNameEntryBack);
      Vanish(kNameDecoration);
      Hide(kNameOk);
      break;
    case FRONT_TOKEN:
      Hide(kTokenBack);
      Vanish(kTokenDecoration);
      for (int t = 0; t < UDFRONT_TOKENS; ++t) {
        Hide(kFirstTokenPicture + t);
        // A taken token had no button to fade, so it is hidden rather than vanished.
        if (UDFRONT_TokenIsFree(t)) Vanish(kFirstTokenButton + t);
        else Hide(kFirstTokenButton + t);
      }
      Vanish(kTokenOk);
      break;
    case FRONT_ROSTER: {
      const int mask = UDFRONT_RosterButtonMask();
      for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) Vanish(kAddPerson + k);
      break;
    }
    case FRONT_REMOVE_PLAYER:
      Hide(kRemovePanel);
      Vanish(kRemoveBack);
      break;
    case FRONT_COMPUTER_LEVEL:
      Hide(kLevelBack);
      for (int b = kLevel1; b <= kLevel3; ++b) Vanish(b);
      break;
    case FRONT_BOARD:
      for (int b : {kClassicBoard, kCustomBoards, kBoardFrame, kBoardOk}) Vanish(b);
      for (int b : {kBoardNamePanel, kPreviousBoard, kNextBoard}) Hide(b);
      break;
    case FRONT_RULES_CHOICE:
      Vanish(kStandardRules);
      Vanish(kHouseRules);
      break;
    case FRONT_HOUSE_RULES:
      UDFRONT_LeaveRulesScreen();
      break;
    default:
      break;
  }
}

// Chooses the line to speak but leaves starting it to UDFRONT_Update. Only the welcome is started
// here, at once and once per UDFRONT_Init.
void PlayScreenPrompt(int screen) {
  front_prompt_mode = 0;
  int line = 0;
  switch (screen) {
    case FRONT_HALL_OF_FAME:
    case FRONT_MAIN:
      if (!front_welcome_played) {
        front_welcome_played = 1;
        UDSOUND_PlayHostLine(106, 1);
      }
      line = screen == FRONT_HALL_OF_FAME ? 107 : 108;
      front_prompt_mode = 3;
      break;
    case FRONT_NAME_LIST:
      line = 109;
      break;
    case FRONT_NAME_ENTRY:
      line = 110;
      break;
    case FRONT_TOKEN:
      line = computer_level_choice > 0 ? 113 : 112;
      break;
    case FRONT_ROSTER:
      // An empty or one-seat roster gives 116, two to five seats give 117 and a full six give 118.
      line = GAME_SeatCount() < 2 ? 116 : GAME_SeatCount() < 6 ? 117 : 118;
      break;
    case FRONT_COMPUTER_LEVEL:
      line = 115;
      break;
    case FRONT_BOARD:
      line = 119;
      break;
    case FRONT_RULES_CHOICE:
      line = 123;
      break;
    default:
      break;
  }
  front_prompt_line = line;
}

// Shows what lies on top of the animated buttons, such as name labels and the token picture, which
// would otherwise stand there before the buttons beneath had appeared.
void AfterFadeIn(int screen) {
  switch (screen) {
    case FRONT_NAME_LIST:
      for (int row = 0; row < kNameRows; ++row)
        if (known_name_page + row < known_name_count) Show(kFirstNameLabel + row);
      break;
    case FRONT_NAME_ENTRY:
      Show(kTypedNamePanel);
      // Starts the panel now, because DrawTypedName redraws it only when it is already shown.
      UDFRONT_AnimateButtons();
      DrawTypedName(true);
      break;
    case FRONT_TOKEN:
      ShowTokenPicture(front_token_choice);
      break;
    case FRONT_BOARD:
      DrawBoardName(front_board_choice);
      break;
    case FRONT_HOUSE_RULES:
      UDFRONT_RedrawRulesText();
      break;
    case FRONT_HALL_OF_FAME:
      RedrawPanel(kHallPanel);
      break;
    default:
      break;
  }
}

void SetUpScreenAgain() {
  // Marks everything unwanted first, so that buttons no longer allowed go away. No animation runs
  // in between, so a button wanted again changes straight from its normal item to its appear item.
  UDFRONT_HideAllButtons();
  EnableScreenButtons(front_screen);
  PlayScreenPrompt(front_screen);
}

// Turns the page without transitions: filled rows go straight to their normal items, and empty
// ones lose both picture and clicks.
void ShowNameRowsOfPage() {
  for (int row = 0; row < kNameRows; ++row) {
    const bool entry = known_name_page + row < known_name_count;
    B(kFirstNameRow + row).wanted_item = entry ? B(kFirstNameRow + row).normal_item : 0;
    B(kFirstNameRow + row).enabled = entry;
    B(kFirstNameLabel + row).wanted_item = entry ? B(kFirstNameLabel + row).normal_item : 0;
  }
}

void StartNetworkGame() {
  // A machine networked already (from its command line) keeps its game.
  if (is_networked) {
    UDCHAT_ShowPanel();
    UDFRONT_SetScreen(FRONT_NAME_LIST);
    return;
  }
  UDCHAT_HidePanel();
  // Any earlier connection is closed before a new one is attempted.
  NET_Disconnect();
  // The display is paused and the system cursor shown while the network starts; both are undone
  // below whether or not it succeeds.
  PauseDisplay(1);
  plat::ShowCursor(true);
  if (NET_StartNetwork(u"-directplay")) UDCHAT_ShowPanel();
  plat::ShowCursor(false);
  PauseDisplay(0);
  // A failed or abandoned start leads back to the main screen.
  UDFRONT_SetScreen(is_networked ? FRONT_NAME_LIST : FRONT_MAIN);
}

void Click(int button) {
  switch (button) {
    case kContinue:
      UDFRONT_SetScreen(FRONT_MAIN);
      break;
    case kThisMachine:
      UDCHAT_HidePanel();
      // Leaving a network game is said, not done silently.
      if (is_networked) UDFRONT_ShowNotice(LANG_GetText(UDFRONT_TEXT_LEFT_NETWORK));
      // Comes after the notice, which depends on is_networked still telling whether there was a
      // network game.
      NET_Disconnect();
      UDFRONT_SetScreen(FRONT_NAME_LIST);
      break;
    case kNetworkGame:
      StartNetworkGame();
      break;
    case kLoadGame:
      OpenMenuPage(MENU_PAGE_SAVE_LOAD);
      break;
    case kNewName:
      computer_level_choice = 0;
      UDFRONT_SetScreen(FRONT_NAME_ENTRY);
      break;
    case kNextNames:
      // With 20 names the pages start at 0, 8 and 16; the next step gives 24, past the end, and
      // returns to 0.
      known_name_page += kNameRows;
      if (known_name_page >= known_name_count) known_name_page = 0;
      DrawNameListPage();
      RedrawNameLabels();
      ShowNameRowsOfPage();
      break;
    case kNameOk:
      // LeaveScreen does not take this panel away, so without this it would stay up until the old
      // screen had faded.
      Hide(kTypedNamePanel);
      Hide(kNameOk);
      B(kNameOk).enabled = 0;
      UDFRONT_SetScreen(FRONT_TOKEN);
      break;
    case kTokenOk:
      // The player is asked for once, however often the button is clicked
      // while the screen fades.
      B(kTokenOk).enabled = 0;
      AddPlayer();
      break;
    case kAddPerson:
      computer_level_choice = 0;
      UDFRONT_SetScreen(FRONT_NAME_LIST);
      break;
    case kAddComputer:
      UDFRONT_SetScreen(FRONT_COMPUTER_LEVEL);
      break;
    case kRemovePlayer:
      UDFRONT_SetScreen(FRONT_REMOVE_PLAYER);
      break;
    case kStart: {
      // Cleared so that further clicks during the fade do not post the start again.
      B(kStart).enabled = 0;
      front_start_requested = 1;
      const int first = GAME_FirstLocalSeat();
      // The request goes out in the name of the first local seat, or of the host's seat when no
      // player sits at this machine.
      const std::uint8_t from = first >= 0 && first < GAME_MAX_SEATS ? static_cast<std::uint8_t>(first) : SEAT_HOST;
      NET_Post(ACTION_START_GAME, from, SEAT_HOST);
      // The host goes on to choose the board, while other machines go directly to the rules.
      UDFRONT_SetScreen(is_host ? FRONT_BOARD : FRONT_HOUSE_RULES);
      break;
    }
    case kRemoveBack:
      UDFRONT_SetScreen(FRONT_ROSTER);
      break;
    case kClassicBoard:
      // The classic board is number 0 and skips the board choice, so both the choice and the
      // displayed board are set here.
      front_board_choice = 0;
      display_board = 0;
      UDFRONT_SetScreen(FRONT_RULES_CHOICE);
      break;
    case kCustomBoards:
      OpenMenuPage(MENU_PAGE_BOARDS);
      break;
    case kPreviousBoard:
    case kNextBoard:
      // Plays the arrow's appear item again as the answer to the click; UDFRONT_AnimateButtons
      // then returns it to normal.
      B(button).wanted_item = B(button).appear_item;
      // The choice wraps at both ends, and display_board does not follow until the choice is
      // confirmed with kBoardOk.
      if (button == kPreviousBoard)
        front_board_choice = front_board_choice <= 0 ? UDFRONT_BOARDS - 1 : front_board_choice - 1;
      else front_board_choice = front_board_choice >= UDFRONT_BOARDS - 1 ? 0 : front_board_choice + 1;
      DrawBoardName(front_board_choice);
      break;
    case kBoardOk:
      display_board = front_board_choice;
      UDFRONT_SetScreen(FRONT_RULES_CHOICE);
      break;
    case kStandardRules:
      // Both choices are switched off so that a second click cannot agree to the rules twice or
      // open the house rules as well.
      B(kStandardRules).enabled = 0;
      B(kHouseRules).enabled = 0;
      UDFRONT_AgreeToRules(UDFRONT_SetDefaultRules(mirror_game_state.rules));
      break;
    case kHouseRules:
      UDFRONT_SetScreen(FRONT_HOUSE_RULES);
      break;
    default:
      if (button >= kRulesAccept && button < RULES_LAST_LAMP) {
        UDFRONT_ClickRulesButton(button);
        break;
      }
      if (button >= kFirstNameRow && button < kFirstNameRow + kNameRows) {
        const int entry = known_name_page + button - kFirstNameRow;
        // The name is stored without a cursor, which NameWithoutCursor allows for. A row past the
        // last name leaves the typed name alone.
        if (entry < known_name_count) SetTypedName(FirstChars(known_names[entry], 11));
        computer_level_choice = 0;
        UDFRONT_SetScreen(FRONT_TOKEN);
      } else if (button >= kFirstTokenButton && button < kFirstTokenButton + UDFRONT_TOKENS) {
        UDFRONT_SelectToken(button - kFirstTokenButton);
      } else if (button >= kLevel1 && button <= kLevel3) {
        // kLevel1 gives 1, the button after it 2 and kLevel3 gives 3, so the three must stay
        // consecutive.
        computer_level_choice = button - (kLevel1 - 1);
        UDFRONT_SetScreen(FRONT_TOKEN);
      }
      break;
  }
}

void HandleNameKey(const LE_QUEUE_MessageRecord& m) {
  if (m.type == UIMSG_KEY_CHAR) {
    const int before = UDFRONT_TypedNameLength();
    if (UDFRONT_TypeNameChar(static_cast<char16_t>(m.a))) {
      DrawTypedName(true);
      // The OK button is shown only at the step from no character to one; further typing leaves it
      // as it is.
      if (before < 2 && UDFRONT_TypedNameLength() >= 2) Show(kNameOk, true);
    }
  } else if (m.type == UIMSG_KEY_DOWN && m.a == LE_KEYBRD_KEY_BACKSPACE) {
    if (UDFRONT_NameBackspace()) {
      DrawTypedName(true);
      if (UDFRONT_TypedNameLength() < 2) {
        // Erasing the last character takes the OK button away and also stops its clicks, which
        // Hide alone would not do.
        Hide(kNameOk);
        B(kNameOk).enabled = 0;
      }
    }
  } else if (m.type == UIMSG_KEY_DOWN && m.a == LE_KEYBRD_KEY_RETURN) {
    // Return does the same as the OK button and likewise needs one character besides the cursor.
    if (UDFRONT_TypedNameLength() > 1) {
      Hide(kTypedNamePanel);
      Hide(kNameOk);
      B(kNameOk).enabled = 0;
      UDFRONT_SetScreen(FRONT_TOKEN);
    }
  }
}

}  // namespace

void UDFRONT_InitButtons() {
  // Wipes the whole table, run-time bitmaps included, so it has to run before UDFRONT_Init creates
  // them.
  for (FrontEndButton& b : front_end_buttons) b = FrontEndButton{};
  for (const ButtonRow& row : kButtonRows) {
    FrontEndButton& b = B(row.button);
    b.normal_item = row.normal;
    b.appear_item = row.appear;
    b.vanish_item = row.vanish;
    b.hit = row.hit;
    b.x = row.x;
    b.y = row.y;
    b.priority = row.priority;
  }
  for (int row = 0; row < kNameRows; ++row) {
    const FrontRect r = kNameRowRects[row];
    FrontEndButton& b = B(kFirstNameRow + row);
    b.normal_item = 0x30026;
    b.appear_item = 0x30025;
    b.vanish_item = 0x30027;
    b.hit = r;
    // The picture is placed by an offset from 358, 255: the row with its corner at 141, 253 gets
    // -217, -2.
    b.x = r.left - 358;
    b.y = r.top - 255;
    b.priority = 1500 + row;
    FrontEndButton& label = B(kFirstNameLabel + row);
    label.x = r.left + 13;
    label.y = r.top + 16;
    label.hit = {r.left + 13, r.top + 16, r.left + 13 + kLabelWidth, r.top + 16 + kLabelHeight};
    // One above its own row, so that the name is drawn over the button.
    label.priority = b.priority + 1;
  }
  for (int t = 0; t < UDFRONT_TOKENS; ++t) {
    FrontEndButton& picture = B(kFirstTokenPicture + t);
    picture.normal_item = kFirstTokenPictureItem + t;
    picture.priority = 1500 + t;
    picture.end_mode = 3;
    FrontEndButton& b = B(kFirstTokenButton + t);
    b.normal_item = kTokenButtonItems[t][0];
    b.appear_item = kTokenButtonItems[t][1];
    b.vanish_item = kTokenButtonItems[t][2];
    // Token 9 falls in column 2 and row 9 - 8 = 1, so its corner is at 376, 311.
    const int column = t < 4 ? 0 : t < 8 ? 1 : 2;
    const int left = kTokenColumns[column], top = kTokenRows[t - 4 * column];
    b.hit = {left, top, left + 100, top + 41};
    b.priority = 1500 + t;
  }
  UDFRONT_InitRulesButtons();
  for (FrontEndButton& b : front_end_buttons) b.after_appear_item = b.normal_item;
}

// The result is non-zero while a transition of the screen is still playing or waiting to start,
// and 0 once all are over; callers wait for 0.
int UDFRONT_ButtonsFaded(int screen, int appearing) {
  // A number outside the screens uses the FRONT_NONE row instead of reading past the table.
  const bool ranged = screen >= FRONT_HALL_OF_FAME && screen <= UDFRONT_SCREENS;
  const int first = kScreenRange[ranged ? screen : FRONT_NONE][0], last = kScreenRange[ranged ? screen : FRONT_NONE][1];
  for (int i = first; i <= last; ++i) {
    const FrontEndButton& b = front_end_buttons[i];
    const std::int32_t transition = appearing ? b.appear_item : b.vanish_item;
    // Buttons without a transition of this kind never hold up the screen change.
    if (transition == 0) continue;
    if (b.shown_item == transition || b.wanted_item == transition) return 1;
  }
  return 0;
}

// Brings the sequencer in line with the table. A finished appear or vanish item first passes its
// button on to the following item; then each button whose wanted and shown items differ has the
// old one stopped and the new one started. Nothing else starts or stops button pictures, except
// UDFRONT_Shutdown, which stops its panels itself.
void UDFRONT_AnimateButtons() {
  for (FrontEndButton& b : front_end_buttons) {
    const auto label = static_cast<std::uint16_t>(b.priority);
    // A finished transition leads on only while the button still wants it:
    // a button switched off meanwhile stays off.
    if (b.shown_item != 0 && b.wanted_item == b.shown_item &&
        (b.shown_item == b.appear_item || b.shown_item == b.vanish_item)) {
      LE_SEQNCR_ElementRecord element{};
      const int found = LE_SEQNCR_GetElementInfo(static_cast<LE_DATA_DataId>(b.shown_item), label, 0, &element, nullptr,
                                                 nullptr, nullptr, nullptr);
      if (found && element.time >= element.end_time)
        b.wanted_item = b.shown_item == b.appear_item ? b.after_appear_item : b.after_vanish_item;
    }
    if (b.wanted_item == b.shown_item) continue;
    if (b.shown_item) LE_SEQNCR_Stop(static_cast<LE_DATA_DataId>(b.shown_item), label);
    // Recorded as shown even when it is 0, so a button that was stopped is not stopped again.
    b.shown_item = b.wanted_item;
    if (b.shown_item) {
      LE_SEQNCR_HoldCommands();
      LE_SEQNCR_StartXY(static_cast<LE_DATA_DataId>(b.shown_item), label, b.x, b.y);
      if (b.end_mode) LE_SEQNCR_SetEndMode(static_cast<LE_DATA_DataId>(b.shown_item), label, b.end_mode);
      LE_SEQNCR_ReleaseCommands();
    }
  }
}

// Only marks the table; the pictures stay until the next UDFRONT_AnimateButtons. Buttons enabled
// again before that call never leave a gap.
void UDFRONT_HideAllButtons() {
  for (FrontEndButton& b : front_end_buttons) {
    b.wanted_item = 0;
    b.enabled = 0;
  }
}

// Where enabled areas overlap, the lowest button number wins; -1 means that none was hit.
int UDFRONT_ButtonAt(std::int32_t x, std::int32_t y) {
  for (int i = 0; i < UDFRONT_BUTTONS; ++i)
    if (front_end_buttons[i].enabled && front_end_buttons[i].hit.Contains(x, y)) return i;
  return -1;
}

void UDFRONT_Init() {
  backdrop_shown = false;
  front_screen = front_requested_screen = front_shown_screen = FRONT_NONE;
  front_old_faded = front_fade_in_done = front_screen_ready = 0;
  front_roster_changed = 0;
  front_start_requested = 0;
  pending_screen_mode = -1;
  front_prompt_line = front_played_line = front_prompt_mode = 0;
  front_welcome_played = 0;
  front_token_choice = computer_level_choice = front_board_choice = 0;
  known_name_count = known_name_page = 0;
  SetTypedName(u"_");
  for (int t = 0; t < UDFRONT_TOKENS; ++t)
    plat::WStrCopy(token_names[t], UDFRONT_NAME_CHARS, LANG_GetText(UDFRONT_TEXT_TOKEN_NAMES + t));
  for (int b = 0; b < UDFRONT_BOARDS; ++b)
    plat::WStrCopy(board_display_names[b], 100, LANG_GetText(UDFRONT_TEXT_BOARD_NAMES + b));
  // Must come before the panels are created below, since it clears every normal item.
  UDFRONT_InitButtons();
  for (const auto& panel : kPanels)
    B(panel[0]).normal_item = static_cast<std::int32_t>(
        LE_GRAFIX_ObjectCreate(static_cast<std::int16_t>(panel[1]), static_cast<std::int16_t>(panel[2]), 0));
  for (int row = 0; row < kNameRows; ++row)
    B(kFirstNameLabel + row).normal_item = static_cast<std::int32_t>(
        LE_GRAFIX_ObjectCreate(kLabelWidth, kLabelHeight, 0));
  // Repeated after UDFRONT_InitButtons because the panels and labels have only now received their
  // normal items.
  for (FrontEndButton& b : front_end_buttons) b.after_appear_item = b.normal_item;
  // This text never changes, so it is drawn once, as soon as its bitmap exists.
  DrawRemovePrompt();
  notice_bitmap = LE_GRAFIX_ObjectCreate(kNoticeW, kNoticeH, 0);
  notice_shown = false;
}

void UDFRONT_ShowNotice(const char16_t* text) {
  // Outside the front end and the rules set-up a notice is dropped, not kept for later.
  if (!text || !notice_bitmap || notice_bitmap == LE_GRAFIX_NO_OBJECT || !FrontModeActive()) return;
  DrawNotice(text);
  // A second notice replaces the first in place, and its time on screen starts afresh below.
  if (notice_shown) LE_SEQNCR_Redraw(notice_bitmap, kNoticeLabel);
  else LE_SEQNCR_StartXY(notice_bitmap, kNoticeLabel, kNoticeX, kNoticeY);
  notice_shown = true;
  notice_since = timers_clock.load();
}

void UDFRONT_Shutdown() {
  ShowBackdrop(false);
  ShowBoardThumbnail(false);
  HideNotice();
  if (notice_bitmap && notice_bitmap != LE_GRAFIX_NO_OBJECT) LE_DATA_FreeItem(notice_bitmap);
  notice_bitmap = 0;
  auto free_panel = [](int button) {
    FrontEndButton& b = B(button);
    // The picture is stopped before its bitmap is freed, so the sequencer does not go on drawing a
    // freed item.
    if (b.shown_item) LE_SEQNCR_Stop(static_cast<LE_DATA_DataId>(b.shown_item), static_cast<std::uint16_t>(b.priority));
    if (b.normal_item && b.normal_item != static_cast<std::int32_t>(LE_GRAFIX_NO_OBJECT))
      LE_DATA_FreeItem(static_cast<LE_DATA_DataId>(b.normal_item));
    // Clearing the entry drops the freed bitmap's number, so a second shutdown does not free it
    // again.
    b = FrontEndButton{};
  };
  for (const auto& panel : kPanels) free_panel(panel[0]);
  for (int row = 0; row < kNameRows; ++row) free_panel(kFirstNameLabel + row);
}

// Takes a screen change one stage further per call: start the old screen's fade, wait for it, set
// up the new screen, wait for it to appear, and then show its labels. Roster changes, button
// pictures, the thumbnail and the prompt follow in that order, so they see the state just reached.
void UDFRONT_Update() {
  ShowBackdrop(screen_mode == SCREEN_FRONT_END);
  if (notice_shown && (!FrontModeActive() || timers_clock.load() - notice_since > UDFRONT_NOTICE_TICKS)) HideNotice();
  if (!FrontModeActive()) {
    // Runs once on leaving the front end. The buttons are stopped here because the return below
    // skips the usual UDFRONT_AnimateButtons.
    if (front_screen_ready) {
      front_screen_ready = 0;
      UDFRONT_HideAllButtons();
      UDFRONT_AnimateButtons();
      // Back from the menu, the screen is set up again.
      UDFRONT_ShowScreenAgain();
    }
    ShowBoardThumbnail(false);
    return;
  }
  if (front_requested_screen != front_screen) {
    // Runs with front_screen still naming the old screen. The new one is set up in a later update,
    // when the vanish items have played.
    LeaveScreen(front_screen);
    front_old_faded = 0;
    front_screen = front_requested_screen;
  } else if (front_shown_screen != front_screen) {
    if (!front_old_faded && !UDFRONT_ButtonsFaded(front_shown_screen, 0)) {
      front_old_faded = 1;
      if (pending_screen_mode >= 0) {
        UDBOARD_SetScreenMode(pending_screen_mode);
        front_screen_ready = 0;
        pending_screen_mode = -1;
      } else {
        front_shown_screen = front_screen;
        // Clears buttons left over from the old screen, including clickable ones, before the new
        // screen marks its own.
        UDFRONT_HideAllButtons();
        // Comes before the buttons are enabled, since it settles the level and typed name that
        // they depend on.
        EnterScreen(front_screen);
        EnableScreenButtons(front_screen);
        PlayScreenPrompt(front_screen);
        front_fade_in_done = 0;
        front_screen_ready = 1;
      }
    }
  } else if (!front_fade_in_done && !UDFRONT_ButtonsFaded(front_screen, 1)) {
    front_fade_in_done = 1;
    AfterFadeIn(front_screen);
    if (!front_screen_ready) {
      front_screen_ready = 1;
      SetUpScreenAgain();
      front_fade_in_done = 0;
    }
  }
  if (front_roster_changed) {
    front_roster_changed = 0;
    SetUpScreenAgain();
    // The second argument keeps a name being typed, and a chosen token that is still free, through
    // the change of seats.
    EnterScreen(front_screen, true);
    // Lets AfterFadeIn run again, because the new set-up has also hidden the labels and the token
    // picture.
    front_fade_in_done = 0;
    front_screen_ready = 1;
  }
  UDFRONT_AnimateButtons();
  const FrontEndButton& frame = B(kBoardFrame);
  // The frame is steady only in its normal item, so the thumbnail waits for it to appear and goes
  // as soon as it starts to vanish.
  ShowBoardThumbnail(frame.shown_item != 0 && frame.shown_item == frame.normal_item);
  if (front_prompt_line != front_played_line) {
    // Recorded even when the line is 0, so that coming back to a screen after a silent one speaks
    // its prompt again.
    front_played_line = front_prompt_line;
    if (front_prompt_line) UDSOUND_PlayHostLine(front_prompt_line, front_prompt_mode);
  }
}

void UDFRONT_HandleEvent(const LE_QUEUE_MessageRecord* message) {
  if (!message || !FrontModeActive()) return;
  if (message->type == UIMSG_LEFT_BUTTON_DOWN) {
    // Only enabled buttons are found, so a click beside them is dropped; no click is passed on to
    // the name entry.
    const int button = UDFRONT_ButtonAt(static_cast<std::int32_t>(message->a), static_cast<std::int32_t>(message->b));
    if (button >= 0) Click(button);
    return;
  }
  if (front_screen == FRONT_NAME_ENTRY) HandleNameKey(*message);
}

void UDFRONT_ShowScreenAgain() {
  // Makes the shown screen differ from the current one, so UDFRONT_Update enters and sets up the
  // same screen again, with its prompt.
  front_shown_screen = FRONT_NONE;
  front_old_faded = 0;
}

void UDFRONT_SetScreen(int screen) {
  // Compares with the screen now current, not with the last request. The rest only notes the
  // request; the change itself begins in UDFRONT_Update.
  if (screen == front_screen) return;
  if (screen == FRONT_HALL_OF_FAME) {
    // Without a player record of a win there is no hall of fame to show.
    front_requested_screen = UDFRONT_ShowHallOfFame() ? FRONT_HALL_OF_FAME : FRONT_MAIN;
    return;
  }
  if (screen == FRONT_NAME_LIST) {
    UDFRONT_ReadKnownNames();
    // The list is read anew each time, and with no known names the person goes straight to typing
    // one.
    front_requested_screen = known_name_count > 0 ? FRONT_NAME_LIST : FRONT_NAME_ENTRY;
    return;
  }
  front_requested_screen = screen;
}

int UDFRONT_ShowHallOfFame() {
  const int shown = UDFRONT_DrawHallOfFame(static_cast<LE_DATA_DataId>(B(kHallPanel).normal_item));
  if (shown) RedrawPanel(kHallPanel);
  return shown;
}

void UDFRONT_RemoveRosterPlayer(int seat) {
  // Does nothing unless the remove screen is current, so a choice arriving late cannot remove a
  // player.
  if (front_screen != FRONT_REMOVE_PLAYER) return;
  GAME_LeaveSeat(seat);
  UDFRONT_SetScreen(FRONT_ROSTER);
}

// The cursor is included: an empty entry has length 1, and "Ann_" has 4.
int UDFRONT_TypedNameLength() { return CharCount(front_typed_name); }

int UDFRONT_TypeNameChar(char16_t ch) {
  if (ch < 32 || (ch >= 128 && ch < 160)) return 0;
  std::u16string name = NameWithoutCursor();
  // A first half may stand at the end of the name, waiting for its partner in the next message.
  const bool pending_high = !name.empty() && name.back() >= 0xD800 && name.back() < 0xDC00;
  if (ch >= 0xDC00 && ch < 0xE000) {
    // The second half of a character beyond 0xFFFF completes it.
    if (!pending_high) return 0;
    SetTypedName(name + ch + u'_');
    return 1;
  }
  // Any other character shows that the partner is not coming, so the waiting half is thrown away.
  if (pending_high) name.pop_back();
  // Only whole characters count, so a pair uses up one place, not two. The name is written back
  // because a lost half may just have been removed.
  if (CharCount(name) >= UDFRONT_TYPED_NAME_MAX) {
    SetTypedName(name + u'_');
    return 0;
  }
  SetTypedName(name + ch + u'_');
  // A first half shows nothing until its second half arrives.
  return ch >= 0xD800 && ch < 0xDC00 ? 0 : 1;
}

int UDFRONT_NameBackspace() {
  std::u16string name = NameWithoutCursor();
  if (name.empty()) return 0;
  name.pop_back();
  // After a second half has been erased, its first half goes too, so one keystroke removes one
  // character.
  if (!name.empty() && name.back() >= 0xD800 && name.back() < 0xDC00) name.pop_back();
  SetTypedName(name + u'_');
  return 1;
}

// Looks only at seats in the mirror, so a token chosen here counts as taken once its seat has been
// reported back.
int UDFRONT_TokenIsFree(int token) {
  for (int s = 0; s < GAME_SeatCount(); ++s)
    if (mirror_game_state.seats[s].token == token) return 0;
  return 1;
}

int UDFRONT_NextFreeToken(int token) {
  for (int k = 1; k < UDFRONT_TOKENS; ++k) {
    // Starts one past the given token and wraps: with 11 tokens, 10 is followed by 0. The given
    // token itself is not tested and is returned when all the others are taken.
    const int t = (token + k) % UDFRONT_TOKENS;
    if (UDFRONT_TokenIsFree(t)) return t;
  }
  return token;
}

int UDFRONT_TokenForName(const char16_t* name) {
  if (name && *name) {
    for (int t = 0; t < UDFRONT_TOKENS; ++t)
      if (plat::WStrCompare(token_names[t], name) == 0 && UDFRONT_TokenIsFree(t)) return t;
  }
  // The search begins at token 1, so token 0 results only when 1 to 10 are all taken.
  return UDFRONT_NextFreeToken(0);
}

int UDFRONT_NextFreeColour(int colour) {
  // Begins with the given colour itself, unlike the token search, so a free colour is returned
  // unchanged.
  for (int k = 0; k < GAME_MAX_SEATS; ++k) {
    const int c = (colour + k) % GAME_MAX_SEATS;
    bool taken = false;
    for (int s = 0; s < GAME_SeatCount() && !taken; ++s) taken = mirror_game_state.seats[s].colour == c;
    if (!taken) return c;
  }
  return colour;
}

int UDFRONT_SelectToken(int token) {
  // Choosing the current token again reports 0 and leaves its picture alone.
  if (token < 0 || token >= UDFRONT_TOKENS || token == front_token_choice) return 0;
  front_token_choice = token;
  ShowTokenPicture(token);
  return 1;
}

std::u16string UDFRONT_ComputerPlayerName(int token) {
  if (token < 0 || token >= UDFRONT_TOKENS) return {};
  const int keep = token == 8 ? 11 : 10;
  return FirstChars(token_names[token], keep);
}

int UDFRONT_CountHumanSeats() {
  int n = 0;
  for (int s = 0; s < GAME_SeatCount(); ++s) n += mirror_game_state.seats[s].kind == SEAT_KIND_HUMAN;
  return n;
}

// Bits 1, 2, 4 and 8 allow adding a person, adding a computer player, removing a player and
// starting. A host not launched from a lobby, with two seats, one of them human, and roster_count
// 1, gets 15.
int UDFRONT_RosterButtonMask() {
  const int seats = GAME_SeatCount();
  int mask = 0;
  if (seats < GAME_MAX_SEATS && !lobby_launched) mask |= 1;
  if (seats < GAME_MAX_SEATS && (!lobby_launched || is_host)) mask |= 2;
  // In a lobby launch only the host may remove, and only when roster_count is above 1.
  if ((!lobby_launched && roster_count > 0) || (is_host && roster_count > 1)) mask |= 4;
  // Starting takes the host, at least two seats and at least one human among them.
  if (is_host && seats >= 2 && UDFRONT_CountHumanSeats() > 0) mask |= 8;
  return mask;
}

namespace {

// A new game's set-up: the bar, the scene and the status tabs start afresh
// (the mirror cleared itself before this), and the front end shows unless
// the host asked to keep the screen. The first set-up since start-up leaves
// the screen alone: the front end came up after the intro and may already be
// taking a person's name.
void ResetClientForSetUp(std::int32_t seat_count, std::int32_t keep_screen) {
  // Read before the flag is set on the next line, so only the very first call sees it as true.
  const bool first_since_start = !front_mirror_ready;
  front_mirror_ready = true;
  GAME_ResetRoster();
  game_running = 0;
  GAME_ResetComputerPlayers();
  prompted_card = -1;
  offered_deed_sprite = 0;
  hovered_strip_lot = -1;
  UDIBAR_SetIbarState(IBAR_IDLE, 0);
  ibar_follows_game = 1;
  UDSCENE_Reset();
  UDTABS_ResetStatusTabs();
  // The resets above are done in any case; only the change of screen is left out here.
  if (first_since_start || seat_count != 0 || keep_screen != 0) return;
  if (screen_mode == SCREEN_FRONT_END || screen_mode == SCREEN_RULES_SETUP) {
    // A screen no further than the main one can stay, since no player set-up would be lost or left
    // standing.
    if (lobby_launched || front_screen <= FRONT_MAIN) return;
    UDBOARD_SetScreenMode(SCREEN_FRONT_END);
    UDFRONT_SetScreen(FRONT_MAIN);
  } else {
    UDBOARD_SetScreenMode(SCREEN_FRONT_END);
    UDFRONT_SetScreen(FRONT_HALL_OF_FAME);
  }
}

}  // namespace

void UDFRONT_HandleSetupMessage(const GameMessage* message) {
  if (!message) return;
  switch (message->code) {
    case NOTIFY_SEAT_COUNT: {
      const auto notice = GAME_Read<NotifySeatCount>(*message);
      // Cleared before the test below, so it happens even for a notice that is otherwise ignored.
      turns_started = 0;
      // A repeated notice with the same number of seats is ignored, unless a reset was asked for;
      // then the same number still counts.
      if (!game_reset_requested && notice.seats == last_seat_count) break;
      last_seat_count = notice.seats;
      game_reset_requested = 0;
      // With seats present and the first set-up done, the roster is only shown again. A count of
      // 0, or the first notice of all, goes through the full reset.
      if (notice.seats != 0 && front_mirror_ready) front_roster_changed = 1;
      else ResetClientForSetUp(notice.seats, notice.keep_screen);
      break;
    }
    case NOTIFY_SEAT_INFO:
    case NOTIFY_SEAT_NAME:
    case NOTIFY_SEAT_REMOVED:
      // The roster is updated first; the flag set next makes UDFRONT_Update rebuild the screen
      // from it.
      GAME_HandleRosterMessage(message);
      front_roster_changed = 1;
      ibar_follows_game = 1;
      break;
    case NOTIFY_RULES:
      UDFRONT_FollowRulesNotice(message);
      break;
    case NOTIFY_ACTION_RESULT: {
      const auto notice = GAME_Read<NotifyActionResult>(*message);
      // Brings a machine that is not the host to the rules once the start is accepted, whoever
      // asked for it. The host moved on when its button was clicked.
      if (notice.action == ACTION_START_GAME && notice.accepted != 0 && !is_host) UDFRONT_SetScreen(FRONT_HOUSE_RULES);
      break;
    }
    default:
      break;
  }
}
