// The custom-board page of the in-game menu.
#include "game/screens/UDMENUBoards.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDMENUText.h"
#include "platform/files.h"
#include "platform/wstr.h"
#include "game/screens/UDBITMAPS.h"

// Lists board files, checks each one and turns the picked row into the board of the game being set
// up. UDMENU_ListCustomBoards reads the files, creates the bitmaps and shows the first page;
// FillPage redraws the rows whenever the page changes. UDMENU_HitBoards turns a point into an
// index that UDMENU_LoadCustomBoard can act on. Rows store no board number: BoardOfRow derives it
// from board_page_start, so the pick is a row, not a board. UDMENU_HideCustomBoards releases what
// the listing created.
char16_t board_file_names[CUSTOM_BOARDS_MAX][UDMENU_BOARD_NAME_CHARS] = {};
CustomBoardCheck board_checks[CUSTOM_BOARDS_MAX] = {};
std::int32_t board_count = 0;
std::int32_t board_page_start = 0;
std::int32_t board_list_end = 0;
std::int32_t custom_board_choice = -1;
std::int32_t board_list_shown = 0;
std::int32_t installed_version = -1;

namespace {

constexpr std::uint32_t kTransparent = 0x00FF00, kWhite = 0xFFFFFF, kGrey = 0xA0A0A0;

constexpr LE_DATA_DataId kBackground = 0x501C3;
constexpr LE_DATA_DataId kRowUp = 0x2006B, kRowSelected = 0x2006C;
constexpr int kListX = 70, kRowX = 100, kRowY = 100, kRowStep = 68, kTitleX = 152, kTitleY = 112;
constexpr int kTitleW = 496, kTitleH = 34, kTitleTextX = 13, kTitleTextY = 8, kTitlePoints = 12;
constexpr std::uint16_t kBackgroundPriority = 99, kRowPriority = 100, kTitlePriority = 101, kButtonPriority = 150;
// Indexed by MenuBoardButton, as are the x positions below, so a new order of the enum needs the
// same order here.
constexpr int kButtonTexts[MENU_BOARD_BUTTONS] = {933, 932, 3170, 3169};
constexpr int kButtonX[MENU_BOARD_BUTTONS] = {500, 600, 100, 700}, kButtonY = 430;
// Why a board cannot be played, after its name.
constexpr int kTextBadName = 3160, kTextUnopenable = 3161, kTextOtherVersion = 3162, kTextNotABoard = 3163;

LE_DATA_DataId title_bitmaps[UDMENU_BOARD_ROWS] = {};
MenuTextButton buttons[MENU_BOARD_BUTTONS];
// What is on screen now, for buttons and rows. ShowButton and ShowRow rely on it to stop exactly
// what was started, so change it only there or when the page is hidden.
bool button_shown[MENU_BOARD_BUTTONS] = {};
bool row_selected[UDMENU_BOARD_ROWS] = {};
std::vector<std::string> listed_names;  // the files' own names, as listed

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }
// A title's priority is one above its row's picture, so row 0's title and row 1's picture both
// have 101. The bitmap id passed with the priority tells them apart.
std::uint16_t RowPriority(int row) { return static_cast<std::uint16_t>(kRowPriority + row); }
std::uint16_t TitlePriority(int row) { return static_cast<std::uint16_t>(kTitlePriority + row); }
// The right and bottom edges lie outside, so areas that touch never both hold a point.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
// The clickable area is the title strip, not the whole row picture. Row 2 spans y 248 to 282 (112
// + 2 * 68, then 34 high), and the 34 units down to the next strip hit nothing.
plat::Rect RowRect(int row) {
  return {kTitleX, kTitleY + kRowStep * row, kTitleX + kTitleW, kTitleY + kRowStep * row + kTitleH};
}

// The board of a row on the page shown, -1 for an empty row.
int BoardOfRow(int row) {
  // With board_page_start 5, row 2 is board 7, or -1 when only 7 boards are listed. A row of -1
  // also gives -1, so custom_board_choice can be passed in without a test.
  const int board = board_page_start + row;
  return row >= 0 && row < UDMENU_BOARD_ROWS && board < board_count ? board : -1;
}

// Gives 0 when there is nothing to explain, and DrawRow takes that as the sign to draw in white.
int ReasonText(CustomBoardCheck check) {
  switch (check) {
    case CUSTOM_BOARD_BAD_NAME:
    case CUSTOM_BOARD_NAME_TOO_LONG:
      return kTextBadName;
    case CUSTOM_BOARD_UNOPENABLE:
      return kTextUnopenable;
    case CUSTOM_BOARD_OTHER_VERSION:
      return kTextOtherVersion;
    case CUSTOM_BOARD_NOT_A_BOARD:
      return kTextNotABoard;
    default:
      return 0;
  }
}

// A row's name without the extension; an unusable board's in grey with why.
void DrawRow(int row) {
  const LE_DATA_DataId bitmap = title_bitmaps[row];
  if (!UDBITMAPS_Usable(bitmap)) return;
  // Wiping first removes the name from the page before; an empty row stays blank because nothing
  // is drawn after this.
  LE_GRAFIX_FillRect(bitmap, 0, 0, S16(kTitleW), S16(kTitleH), kTransparent);
  const int board = BoardOfRow(row);
  if (board >= 0) {
    std::u16string shown(board_file_names[board], plat::WStrLen(board_file_names[board], UDMENU_BOARD_NAME_CHARS));
    const std::u16string extension = plat::Utf8ToWide(CUSTOM_BOARD_EXTENSION);
    // Cuts by length alone, since the folder was listed by this extension. The cut comes before
    // the reason is added, or it would eat the reason's end.
    if (shown.size() > extension.size()) shown.resize(shown.size() - extension.size());
    const int reason = ReasonText(board_checks[board]);
    if (reason) {
      const char16_t* why = LANG_GetText(reason);
      shown += u" - ";
      shown += why ? why : u"";
    }
    LE_FONTS_SetPointSize(kTitlePoints);
    // The text margin is taken off both sides: 496 - 2 * 13 leaves 470 units for name and reason
    // together.
    UDMENU_DrawTextCut(bitmap, kTitleTextX, kTitleTextY, kTitleW - 2 * kTitleTextX, reason ? kGrey : kWhite,
                       shown.c_str());
    LE_FONTS_RestoreFont(0);
  }
  // During the first fill the bitmaps are not yet started, so there is nothing to redraw;
  // UDMENU_ListCustomBoards starts them afterwards.
  if (board_list_shown) LE_SEQNCR_Redraw(bitmap, TitlePriority(row));
}

void ShowRow(int row, bool selected) {
  // The picture to stop follows from the old state, so row_selected may change only after this
  // line.
  LE_SEQNCR_Stop(row_selected[row] ? kRowSelected : kRowUp, RowPriority(row));
  LE_SEQNCR_StartXY(selected ? kRowSelected : kRowUp, RowPriority(row), kRowX, kRowY + kRowStep * row);
  row_selected[row] = selected;
}

void ShowButton(int b, bool shown) {
  if (button_shown[b] == shown) return;
  if (shown) UDMENU_ShowTextButton(buttons[b], kButtonPriority);
  else UDMENU_HideTextButton(buttons[b], kButtonPriority);
  button_shown[b] = shown;
}

// Fills the rows from the page's first board; the first row is picked when
// it holds a board.
void FillPage() {
  for (int row = 0; row < UDMENU_BOARD_ROWS; ++row) {
    ShowRow(row, row == 0 && BoardOfRow(0) >= 0);
    DrawRow(row);
  }
  // The pick starts over on each page, because a row kept from the page before would now mean
  // another board.
  custom_board_choice = BoardOfRow(0) >= 0 ? 0 : -1;
  // With 12 boards and a page start of 10, the end is 12, not 15.
  board_list_end = std::min(board_count, board_page_start + UDMENU_BOARD_ROWS);
}

void PickRow(int row) {
  // An empty row keeps the present pick.
  if (BoardOfRow(row) < 0) return;
  if (custom_board_choice >= 0) {
    ShowRow(custom_board_choice, false);
    DrawRow(custom_board_choice);
  }
  ShowRow(row, true);
  DrawRow(row);
  custom_board_choice = row;
}

void Close() {
  UDMENU_HideCustomBoards();
  UDMENU_ReturnToMode(menu_return_mode);
  if (menu_opened_from_screen >= 0) UDFRONT_ShowScreenAgain();
}

// OK: the picked board, checked again now, becomes the game's board.
void ChooseBoard() {
  // With no row picked this is -1, and OK then just closes the page.
  const int board = BoardOfRow(custom_board_choice);
  if (board < 0 || static_cast<std::size_t>(board) >= listed_names.size()) {
    Close();
    return;
  }
  if (!UDMENU_ReadInstalledVersion()) {
    UDSOUND_PlayErrorSound();
    return;
  }
  std::string folder;
  // The file may have changed since it was listed, so the stored check is not enough. This uses
  // the full name from listed_names, as board_file_names may hold a cut one, and also fetches the
  // folder needed below.
  board_checks[board] = GAME_CheckCustomBoard(listed_names[static_cast<std::size_t>(board)], &folder);
  if (board_checks[board] != CUSTOM_BOARD_USABLE || !GAME_SetCustomBoardFolder(folder.c_str())) {
    UDSOUND_PlayErrorSound();
    // The fresh check may give another reason than the one on show, so the row is drawn again; the
    // page stays open for another pick.
    DrawRow(custom_board_choice);
    return;
  }
  front_board_choice = -1;
  display_board = -1;
  UDUTILS_Load2DViews();
  UDFRONT_SetScreen(FRONT_RULES_CHOICE);
  Close();
}

}  // namespace

void UDMENU_ShowBoardsPage() { UDMENU_ListCustomBoards(); }

void UDMENU_ListCustomBoards() {
  // Does nothing on a closed page. On an open one it releases the bitmaps and buttons, so listing
  // again cannot start them twice.
  UDMENU_HideCustomBoards();
  // The limit passed here keeps the indices below inside the fixed arrays.
  listed_names = plat::ListFolder(CUSTOM_BOARDS_FOLDER, CUSTOM_BOARD_EXTENSION, CUSTOM_BOARDS_MAX);
  board_count = static_cast<std::int32_t>(listed_names.size());
  for (int b = 0; b < board_count; ++b) {
    const std::string& name = listed_names[static_cast<std::size_t>(b)];
    // A name too long for its row is listed cut, as unusable: a cut name
    // would name another board.
    const std::u16string wide = plat::Utf8ToWide(name);
    plat::WStrCopy(board_file_names[b], UDMENU_BOARD_NAME_CHARS, wide.c_str());
    // A name of 99 units still fits with its terminator; one of 100 does not and is marked without
    // opening the file.
    board_checks[b] = wide.size() >= UDMENU_BOARD_NAME_CHARS ? CUSTOM_BOARD_NAME_TOO_LONG
                                                             : GAME_CheckCustomBoard(name, nullptr);
  }
  // Clears names left by an earlier, longer listing.
  for (int b = board_count; b < CUSTOM_BOARDS_MAX; ++b) board_file_names[b][0] = 0;
  // These must exist before FillPage, which draws the names into them.
  for (LE_DATA_DataId& bitmap : title_bitmaps)
    if (!UDBITMAPS_Usable(bitmap)) bitmap = LE_GRAFIX_ObjectCreate(S16(kTitleW), S16(kTitleH), 0);
  for (int b = 0; b < MENU_BOARD_BUTTONS; ++b)
    if (!UDBITMAPS_Usable(buttons[b].bitmap))
      buttons[b] = UDMENU_MakeTextButton(kButtonTexts[b], kButtonX[b], kButtonY);
  LE_SEQNCR_StartXY(kBackground, kBackgroundPriority, kListX, 0);
  board_page_start = 0;
  FillPage();
  for (int row = 0; row < UDMENU_BOARD_ROWS; ++row)
    if (UDBITMAPS_Usable(title_bitmaps[row]))
      LE_SEQNCR_StartXY(title_bitmaps[row], TitlePriority(row), kTitleX, kTitleY + kRowStep * row);
  // Set only once the titles are started, since DrawRow asks for redraws as soon as it is set.
  board_list_shown = 1;
  ShowButton(MENU_BOARD_OK, true);
  ShowButton(MENU_BOARD_CLOSE, true);
  ShowButton(MENU_BOARD_NEXT, board_list_end >= UDMENU_BOARD_ROWS);
  ShowButton(MENU_BOARD_PREVIOUS, false);
}

void UDMENU_HideCustomBoards() {
  if (!board_list_shown) return;
  LE_SEQNCR_Stop(kBackground, kBackgroundPriority);
  for (int row = 0; row < UDMENU_BOARD_ROWS; ++row) {
    LE_SEQNCR_Stop(row_selected[row] ? kRowSelected : kRowUp, RowPriority(row));
    row_selected[row] = false;
    if (UDBITMAPS_Usable(title_bitmaps[row])) {
      LE_SEQNCR_Stop(title_bitmaps[row], TitlePriority(row));
      // Stopped first, then freed, so the sequencer is not left showing a freed bitmap. The id is
      // then dropped, so that it is not used again.
      LE_DATA_FreeItem(title_bitmaps[row]);
    }
    title_bitmaps[row] = LED_EI;
  }
  for (int b = 0; b < MENU_BOARD_BUTTONS; ++b) {
    // Hiding needs the button's bitmap, so it comes before the freeing.
    ShowButton(b, false);
    UDMENU_FreeTextButton(buttons[b]);
  }
  board_list_shown = 0;
}

void UDMENU_NextBoards() {
  // The button's own state tells whether there is a page to go to, so a call without a click obeys
  // the same limit.
  if (!board_list_shown || !button_shown[MENU_BOARD_NEXT]) return;
  board_page_start += UDMENU_BOARD_ROWS;
  FillPage();
  // With 12 boards the page starts run 0, 5, 10; at 10 the end equals the count and the button
  // goes.
  ShowButton(MENU_BOARD_NEXT, board_list_end < board_count);
  ShowButton(MENU_BOARD_PREVIOUS, true);
}

void UDMENU_PreviousBoards() {
  if (!board_list_shown || !button_shown[MENU_BOARD_PREVIOUS] || board_page_start < UDMENU_BOARD_ROWS) return;
  board_page_start -= UDMENU_BOARD_ROWS;
  FillPage();
  ShowButton(MENU_BOARD_PREVIOUS, board_page_start > 0);
  // The page just left lies ahead, so there is no need to compare with the count.
  ShowButton(MENU_BOARD_NEXT, true);
}

void UDMENU_LoadCustomBoard(int index, int group) {
  if (!board_list_shown) return;
  if (group == MENU_HIT_BOARD_ROWS) {
    PickRow(index);
    return;
  }
  if (group != MENU_HIT_BOARD_BUTTONS) return;
  switch (index) {
    case MENU_BOARD_OK:
      UDSOUND_PlayClickSound();
      ChooseBoard();
      break;
    case MENU_BOARD_CLOSE:
      Close();
      break;
    case MENU_BOARD_PREVIOUS:
      UDMENU_PreviousBoards();
      break;
    case MENU_BOARD_NEXT:
      UDMENU_NextBoards();
      break;
    default:
      break;
  }
}

// The version is built into the program, so the result is 1 on each call.
int UDMENU_ReadInstalledVersion() {
  installed_version = CUSTOM_BOARD_DATA_VERSION;
  return 1;
}

int UDMENU_HitBoards(int x, int y, int group) {
  if (!board_list_shown) return -1;
  if (group == MENU_HIT_BOARD_ROWS) {
    // Empty rows and hidden buttons are skipped, so their places on the page do not react.
    for (int row = 0; row < UDMENU_BOARD_ROWS; ++row)
      if (BoardOfRow(row) >= 0 && Inside(RowRect(row), x, y)) return row;
  } else if (group == MENU_HIT_BOARD_BUTTONS) {
    for (int b = 0; b < MENU_BOARD_BUTTONS; ++b)
      if (button_shown[b] && Inside(buttons[b].rect, x, y)) return b;
  }
  return -1;
}

bool UDMENU_BoardButtonShown(int button) { return button >= 0 && button < MENU_BOARD_BUTTONS && button_shown[button]; }
