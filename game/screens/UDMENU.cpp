// The in-game menu: the page machine, the main page and the save and load
// lists. A confirmed quit ends the program.
#include "game/screens/UDMENU.h"

#include <algorithm>
#include <cstring>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/CustomBoard.h"
#include "game/core/GameNotify.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/MemBlock.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENUBoards.h"
#include "game/screens/UDMENUHelp.h"
#include "game/screens/UDTABS.h"
#include "game/screens/menu_internal.h"
#include "platform/types.h"
#include "platform/window.h"
#include "game/screens/UDBITMAPS.h"

// Runs the in-game menu as a state machine over shared globals. UDMENU_Update compares screen_mode
// with menu_page_ready to show or hide a page, and UDMENU_HandleEvent hit-tests a press and passes
// it to the page it struck, or sends keys to the save title. The lists read the slot files through
// menu_slot_hooks; a save goes out through a hook, while a load is posted to the host and waits in
// menu_load_pending_slot until UDMENU_HandleActionResult gets the answer. UDMENU_Init has to run
// before a list is shown, since it makes the title and button bitmaps and the button rectangles.
std::int32_t save_slot = -1;
// ShowSlots fills these and leaves an empty record where the read fails. UDMENU_LoadGameFile
// refreshes its own slot, so the rent totals are at hand when the host accepts.
SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];
MenuSlotHooks menu_slot_hooks;
// The page now drawn, -1 for none. It is kept apart from menu_page, the page asked for, because
// UDMENU_Update must know the old page to take it down.
std::int32_t menu_shown_page = -1;
// Zero while in the menu mode makes the next UDMENU_Update hide the old page and show the one
// asked for.
std::int32_t menu_page_ready = 0;
// Zero makes UDMENU_HandleEvent ignore one left press; each event it gets sets this back to 1.
std::int32_t menu_input_armed = 1;
std::int32_t menu_return_mode = 1;
std::int32_t menu_opened_from_screen = -1;
std::int32_t menu_opened_from_game = 0;
std::int32_t menu_exit_mark = 0;
std::int32_t menu_quit_posted = 0;
std::int32_t slot_page_is_load = 1;
std::int32_t load_list_shown = 0, save_list_shown = 0;
char16_t save_title[UDMENU_TITLE_CHARS] = {};
// The slot whose load awaits the host's answer, -1 when none does.
std::int32_t menu_load_pending_slot = -1;
std::int32_t menu_main_shown = 0;

namespace {

using menu::Inside;
using menu::kTransparent;
using menu::kWhite;
using menu::S16;

// Main page: background and the five buttons, 220 x 62 at left 291, each
// picture at its own place. Resume is the front end's back button, shown
// steady.
constexpr LE_DATA_DataId kMainBackground = 0x5023A;
constexpr LE_DATA_DataId kMainPictures[MENU_MAIN_BUTTONS] = {0x50241, 0x5023E, 0x50244, 0x50238, 0x50236};
// These tops serve only the hit test, through MainRect; the pictures are started without
// coordinates. Moving a button means changing both. Pictures and tops share one index, which
// UDMENU_MainButtonClick reads as a MENU_BUTTON_ value.
constexpr int kMainTops[MENU_MAIN_BUTTONS] = {114, 180, 247, 314, 401};
constexpr int kMainLeft = 291, kMainW = 220, kMainH = 62;
constexpr std::uint16_t kMainPriority = 50, kMainBackgroundPriority = 49;

// Slot lists: backgrounds at 70, 0; rows at 100, 100 + 68 i; titles at
// 152, 112 + 68 i; OK and close text buttons.
constexpr LE_DATA_DataId kLoadBackground = 0x50255, kSaveBackground = 0x502A4;
constexpr LE_DATA_DataId kRowUp = 0x2006B, kRowSelected = 0x2006C;
constexpr int kListX = 70, kRowX = 100, kRowY = 100, kRowStep = 68, kTitleX = 152, kTitleY = 112;
constexpr int kTitleW = 496, kTitleH = 34, kTitleTextX = 13, kTitleTextY = 8, kTitlePoints = 12;
// The list's background stands behind its first row.
constexpr std::uint16_t kListPriority = 99, kRowPriority = 100, kTitlePriority = 101, kTextButtonPriority = 150;
constexpr int kTextOk = 933, kTextClose = 932;
constexpr int kSlotButtonX[2] = {500, 600}, kSlotButtonY = 430;
constexpr int kTextButtonMinW = 40, kTextButtonH = 24, kTextButtonPoints = 14;
// A load's game file must be larger than this.
constexpr std::size_t kSmallestGame = 11;
// The keep-screen value of a load asked for from the menu.
constexpr std::int32_t kLoadKeepsScreen = 1;
constexpr int kTextSaveRefused = 50;
constexpr int kTextLoadRefused = 51;

LE_DATA_DataId title_bitmaps[UDMENU_SAVE_SLOTS] = {};
LE_DATA_DataId slot_button_bitmaps[2] = {};
plat::Rect slot_button_rects[2] = {};
bool slot_has_file[UDMENU_SAVE_SLOTS] = {};
// Which of the two row pictures is up for each row, since stopping a picture needs the id it was
// started with.
bool row_selected_shown[UDMENU_SAVE_SLOTS] = {};
bool rows_shown = false;
// The seat the pending load was asked from.
std::int32_t load_asking_seat = SEAT_NONE;

bool ValidSlot(int slot) { return slot >= 0 && slot < UDMENU_SAVE_SLOTS; }
// Each title lies one above its own row: row 0 is at 100 with its title at 101, row 4 at 104 with
// its title at 105.
std::uint16_t RowPriority(int row) { return static_cast<std::uint16_t>(kRowPriority + row); }
std::uint16_t TitlePriority(int row) { return static_cast<std::uint16_t>(kTitlePriority + row); }

plat::Rect MainRect(int b) { return {kMainLeft, kMainTops[b], kMainLeft + kMainW, kMainTops[b] + kMainH}; }
// The clickable part of a row is its title box, not the whole row picture. Row 2 gives left 152,
// top 112 + 136 = 248, right 648, bottom 282.
plat::Rect RowRect(int row) {
  return {kTitleX, kTitleY + kRowStep * row, kTitleX + kTitleW, kTitleY + kRowStep * row + kTitleH};
}

// Stops at the array's end, so a title without a closing zero is still measured within bounds.
std::size_t TitleLength(const char16_t* t) {
  std::size_t n = 0;
  while (n < UDMENU_TITLE_CHARS && t[n]) ++n;
  return n;
}

// A title, with the cursor when asked, into the row's bitmap.
void DrawTitle(int row, const char16_t* text, bool cursor) {
  const LE_DATA_DataId bitmap = title_bitmaps[row];
  if (!UDBITMAPS_Usable(bitmap)) return;
  LE_GRAFIX_FillRect(bitmap, 0, 0, S16(kTitleW), S16(kTitleH), kTransparent);
  // One longer than a title, so that a title of UDMENU_TITLE_CHARS - 1 characters can take the
  // cursor and still end in a zero.
  char16_t shown[UDMENU_TITLE_CHARS + 1] = {};
  const std::size_t n = text ? TitleLength(text) : 0;
  if (n) std::memcpy(shown, text, n * sizeof(char16_t));
  if (cursor) shown[n] = u'_';
  LE_FONTS_SetPointSize(kTitlePoints);
  LANG_DrawText(bitmap, S16(kTitleTextX), S16(kTitleTextY), kWhite, shown);
  LE_FONTS_RestoreFont(0);
  // Before the list is up the bitmap is only filled in; ShowSlots starts it afterwards.
  if (rows_shown) LE_SEQNCR_Redraw(bitmap, TitlePriority(row));
}

void ShowRow(int row, bool selected) {
  // The old picture has to be stopped before row_selected_shown changes, or the wrong id would be
  // stopped and the old picture would stay.
  LE_SEQNCR_Stop(row_selected_shown[row] ? kRowSelected : kRowUp, RowPriority(row));
  LE_SEQNCR_StartXY(selected ? kRowSelected : kRowUp, RowPriority(row), kRowX, kRowY + kRowStep * row);
  row_selected_shown[row] = selected;
}

// The text buttons: bitmaps sized to their texts.
void MakeSlotButtons() {
  // The order is the button index that UDMENU_HitTest returns and SlotButtonClick compares with
  // MENU_SLOT_CLOSE, so it must agree with the MENU_SLOT_ values.
  const int texts[2] = {kTextOk, kTextClose};
  LE_FONTS_SetPointSize(kTextButtonPoints);
  for (int b = 0; b < 2; ++b) {
    const char16_t* text = LANG_GetText(texts[b]);
    // The 8 leaves 4 on each side of text drawn at x 4. A text 60 wide gives 68; one 20 wide gives
    // 28, which is raised to 40, as is a missing text.
    int w = text ? LE_FONTS_GetStringWidth(text) + 8 : 0;
    if (w < kTextButtonMinW) w = kTextButtonMinW;
    slot_button_bitmaps[b] = LE_GRAFIX_ObjectCreate(S16(w), S16(kTextButtonH), 0);
    // Set before the bitmap is checked, so the button still answers clicks when its bitmap could
    // not be made.
    slot_button_rects[b] = {kSlotButtonX[b], kSlotButtonY, kSlotButtonX[b] + w, kSlotButtonY + kTextButtonH};
    if (!UDBITMAPS_Usable(slot_button_bitmaps[b])) continue;
    LE_GRAFIX_FillRect(slot_button_bitmaps[b], 0, 0, S16(w), S16(kTextButtonH), kTransparent);
    if (text) LANG_DrawText(slot_button_bitmaps[b], 4, 2, kWhite, text);
  }
  LE_FONTS_RestoreFont(0);
}

bool AnyListShown() { return load_list_shown || save_list_shown; }

// Reads the five slots (the shell's files) and shows the list; no row is
// picked until the person picks one.
void ShowSlots(bool load) {
  if (menu_main_shown) UDMENU_HideMainPage();
  slot_page_is_load = load ? 1 : 0;
  LE_SEQNCR_StartXY(load ? kLoadBackground : kSaveBackground, kListPriority, kListX, 0);
  for (int slot = 0; slot < UDMENU_SAVE_SLOTS; ++slot) {
    SaveSlotRecord record;
    std::vector<std::uint8_t> game;
    // Without a read hook every slot counts as empty.
    slot_has_file[slot] = menu_slot_hooks.read_slot && menu_slot_hooks.read_slot(slot, &game, &record);
    save_slot_records[slot] = slot_has_file[slot] ? record : SaveSlotRecord{};
    // The title comes from a file, so its end is forced here before it is used as a string.
    save_slot_records[slot].title[UDMENU_TITLE_CHARS - 1] = 0;
  }
  rows_shown = true;
  for (int row = 0; row < UDMENU_SAVE_SLOTS; ++row) {
    ShowRow(row, false);
    DrawTitle(row, slot_has_file[row] ? save_slot_records[row].title : u"", false);
    if (UDBITMAPS_Usable(title_bitmaps[row]))
      LE_SEQNCR_StartXY(title_bitmaps[row], TitlePriority(row), kTitleX, kTitleY + kRowStep * row);
  }
  for (int b = 0; b < 2; ++b)
    if (UDBITMAPS_Usable(slot_button_bitmaps[b]))
      LE_SEQNCR_StartXY(slot_button_bitmaps[b], kTextButtonPriority, kSlotButtonX[b], kSlotButtonY);
  // Nothing is picked yet: OK on the save list now just closes it, and typing is ignored until
  // PickRow sets a slot.
  save_slot = -1;
  save_title[0] = 0;
  (load ? load_list_shown : save_list_shown) = 1;
}

void HideSlots() {
  if (!AnyListShown()) return;
  // The shown flags choose which background to stop, so they may be cleared only at the end.
  LE_SEQNCR_Stop(load_list_shown ? kLoadBackground : kSaveBackground, kListPriority);
  for (int row = 0; row < UDMENU_SAVE_SLOTS; ++row) {
    LE_SEQNCR_Stop(row_selected_shown[row] ? kRowSelected : kRowUp, RowPriority(row));
    row_selected_shown[row] = false;
    if (UDBITMAPS_Usable(title_bitmaps[row])) LE_SEQNCR_Stop(title_bitmaps[row], TitlePriority(row));
  }
  for (const LE_DATA_DataId bitmap : slot_button_bitmaps)
    if (UDBITMAPS_Usable(bitmap)) LE_SEQNCR_Stop(bitmap, kTextButtonPriority);
  rows_shown = false;
  load_list_shown = save_list_shown = 0;
}

void PickRow(int row) {
  // Puts the previously picked row back to its plain picture and its stored title, which also
  // drops any half-typed title. Picking the same row again starts it afresh.
  if (ValidSlot(save_slot)) {
    ShowRow(save_slot, false);
    DrawTitle(save_slot, slot_has_file[save_slot] ? save_slot_records[save_slot].title : u"", false);
  }
  ShowRow(row, true);
  // On the save list a picked row starts blank with a cursor. The old title is gone from view
  // only; the record keeps it until SaveOk replaces it.
  if (load_list_shown) DrawTitle(row, save_slot_records[row].title, false);
  else DrawTitle(row, u"", true);
  save_slot = row;
  save_title[0] = 0;
}

// A list the menu opened on (the front end's load button) closes back to
// where the menu was opened from; one opened from the main page, onto it.
void CloseList() {
  save_title[0] = 0;
  HideSlots();
  // Only a list shown as a page of its own has MENU_PAGE_SAVE_LOAD here; one opened by a main page
  // button leaves menu_shown_page as it was.
  if (menu_shown_page != MENU_PAGE_SAVE_LOAD) {
    UDMENU_ShowMainPage();
    return;
  }
  UDMENU_ReturnToMode(menu_return_mode);
  UDIBAR_SelectMenuPage(-1);
}

// The seat this machine asks from; SEAT_UNSEATED without one of its own.
std::uint8_t AskingSeat() {
  const int seat = GAME_FirstLocalSeat();
  return seat >= 0 && seat < GAME_MAX_SEATS ? static_cast<std::uint8_t>(seat) : SEAT_UNSEATED;
}

void SaveOk() {
  if (!ValidSlot(save_slot)) {
    CloseList();
    return;
  }
  SaveSlotRecord& record = save_slot_records[save_slot];
  // Clears the whole field first, so no tail of a longer old title stays behind the new one.
  std::memset(record.title, 0, sizeof record.title);
  std::memcpy(record.title, save_title, TitleLength(save_title) * sizeof(char16_t));
  record.title[UDMENU_TITLE_CHARS - 1] = 0;
  const std::uint8_t seat = AskingSeat();
  // A save is asked for by a seat of this machine; without one it is refused here.
  if (seat >= GAME_MAX_SEATS || !menu_slot_hooks.ask_saved_game || !menu_slot_hooks.ask_saved_game(seat, save_slot)) {
    UDSOUND_PlayErrorSound();
    if (const char16_t* text = LANG_GetText(kTextSaveRefused)) UDCHAT_AddLine(text, 0, SEAT_HOST, SEAT_ALL);
  }
  CloseList();
}

void LoadOk() {
  // With no row picked save_slot is -1, which the call refuses with the error sound, and the list
  // then closes.
  if (UDMENU_LoadGameFile(save_slot)) return;  // the host's answer closes the menu
  CloseList();
}

void SlotButtonClick(int button) {
  UDSOUND_PlayClickSound();
  if (button == MENU_SLOT_CLOSE) {
    CloseList();
  } else if (load_list_shown) {
    LoadOk();
  } else {
    SaveOk();
  }
}

void ShowPage(int page) {
  switch (page) {
    case MENU_PAGE_SAVE_LOAD:
      UDMENU_ShowSaveLoadPage();
      break;
    case MENU_PAGE_MAIN:
      UDMENU_ShowMainPage();
      break;
    case MENU_PAGE_OPTIONS:
      UDMENU_ShowOptionsPage();
      break;
    case MENU_PAGE_CREDITS:
      UDMENU_ShowCredits();
      break;
    case MENU_PAGE_HELP:
      UDMENU_ShowHelpPage();
      break;
    case MENU_PAGE_BOARDS:
      UDMENU_ShowBoardsPage();
      break;
    default:
      break;
  }
}

}  // namespace

void UDMENU_Init() {
  // Clears what an earlier run may have left: a posted quit would block UDMENU_QuitProgram, and a
  // pending slot could be matched with a later answer.
  menu_quit_posted = 0;
  menu_load_pending_slot = -1;
  save_slot = -1;
  for (LE_DATA_DataId& bitmap : title_bitmaps) {
    bitmap = LE_GRAFIX_ObjectCreate(S16(kTitleW), S16(kTitleH), 0);
    if (UDBITMAPS_Usable(bitmap)) LE_GRAFIX_FillRect(bitmap, 0, 0, S16(kTitleW), S16(kTitleH), kTransparent);
  }
  MakeSlotButtons();
  menu::SetUpOptionsAndCredits();
}

void UDMENU_Shutdown() {
  for (LE_DATA_DataId& bitmap : title_bitmaps) {
    if (UDBITMAPS_Usable(bitmap)) LE_DATA_FreeItem(bitmap);
    // The id is overwritten once its item is freed, so that no freed id stays in the table.
    bitmap = LED_EI;
  }
  for (LE_DATA_DataId& bitmap : slot_button_bitmaps) {
    if (UDBITMAPS_Usable(bitmap)) LE_DATA_FreeItem(bitmap);
    bitmap = LED_EI;
  }
  menu::FreeOptionsAndCredits();
  rows_shown = false;
  // UDMENU_ShowMainPage returns early while its flag is set, so a flag left over would keep the
  // page from being drawn after the next UDMENU_Init.
  load_list_shown = save_list_shown = menu_main_shown = 0;
  UDMENU_ShutdownHelp();
  UDMENU_HideCustomBoards();
}

void UDMENU_Update() {
  if (screen_mode == SCREEN_GAME_MENU && !menu_page_ready) {
    // The old page goes first, since pages share the screen. With menu_shown_page at -1 this does
    // nothing.
    UDMENU_HidePage(menu_shown_page);
    menu_shown_page = menu_page >= 0 ? menu_page : MENU_PAGE_MAIN;
    ShowPage(menu_shown_page);
    menu_page_ready = 1;
  } else if (screen_mode != SCREEN_GAME_MENU && (menu_page_ready || menu_shown_page >= 0)) {
    UDIBAR_SelectMenuPage(-1);
    UDMENU_HidePage(menu_shown_page);
    menu_shown_page = -1;
    menu_opened_from_screen = -1;
    menu_page_ready = 0;
  }
  menu::ScrollCredits();
}

void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord* m) {
  if (!m) return;
  // The old value is kept for this event before the flag is set again for the next one.
  const bool armed = menu_input_armed != 0;
  menu_input_armed = 1;
  if (quit_pending) {
    // On the credits of a confirmed quit the next press ends the program;
    // the press that confirmed it cleared the mark.
    const bool press = m->type == UIMSG_LEFT_BUTTON_DOWN || m->type == UIMSG_KEY_DOWN;
    // The first event after the mark was cleared only sets it, whatever its kind; a later press,
    // with input armed and the menu on screen, acts on the credits.
    if (press && armed && menu_exit_mark && screen_mode == SCREEN_GAME_MENU) UDMENU_CreditsClick();
    else menu_exit_mark = 1;
    return;
  }
  if (screen_mode != SCREEN_GAME_MENU) return;
  if (m->type == UIMSG_LEFT_BUTTON_DOWN) {
    if (last_screen_mode != SCREEN_GAME_MENU || !armed || !menu_page_ready || quit_popup_open) return;
    const auto x = static_cast<int>(m->a), y = static_cast<int>(m->b);
    for (const int group : {MENU_HIT_MAIN, MENU_HIT_SLOT_ROWS, MENU_HIT_SLOT_BUTTONS, MENU_HIT_OPTIONS_OK,
                            MENU_HIT_TUNES, MENU_HIT_TOGGLES, MENU_HIT_CREDITS}) {
      // The first group hit takes the press and ends the search. Otherwise a press on the main
      // page's load button would bring up the list and then also pick the row lying under the same
      // point.
      const int index = UDMENU_HitTest(x, y, group);
      if (index < 0) continue;
      if (group == MENU_HIT_CREDITS) UDMENU_CreditsClick();
      else if (group == MENU_HIT_MAIN || group == MENU_HIT_SLOT_ROWS || group == MENU_HIT_SLOT_BUTTONS)
        UDMENU_MainButtonClick(index, group);
      else UDMENU_OptionsClick(index, group);
      return;
    }
    // The unary plus turns the enumerators into plain integers, so that the braced list has a
    // single element type.
    for (const int group : {+MENU_HIT_HELP, +MENU_HIT_QUICK_HELP, +MENU_HIT_BOARD_ROWS, +MENU_HIT_BOARD_BUTTONS}) {
      const int help = UDMENU_HitHelp(x, y, group), board = UDMENU_HitBoards(x, y, group);
      if (help >= 0) UDMENU_OpenHelp(help, group);
      if (board >= 0) UDMENU_LoadCustomBoard(board, group);
      if (help >= 0 || board >= 0) return;
    }
  } else if (m->type == UIMSG_KEY_CHAR) {
    // Characters add to the title, while backspace and return are taken from the key-down message
    // below.
    UDMENU_TypeTitleChar(static_cast<char16_t>(m->a));
  } else if (m->type == UIMSG_KEY_DOWN) {
    UDMENU_TitleKey(static_cast<int>(m->a));
  }
}

void UDMENU_QuitProgram() {
  // However often this is called, one shutdown message is posted until UDMENU_Init clears the
  // mark.
  if (menu_quit_posted) return;
  menu_quit_posted = 1;
  plat::PostMessage(main_window, LE_MAIN_MSG_SHUTDOWN, 0, 0);
}
void UDMENU_ShowCreditsAtOnce() {
  UDMENU_HidePage(menu_shown_page);
  menu_shown_page = MENU_PAGE_CREDITS;
  UDMENU_ShowCredits();
  // Marks the page as done, so that the next UDMENU_Update in the menu mode does not replace the
  // credits with menu_page.
  menu_page_ready = 1;
}

int UDMENU_ReturnMode(int mode) {
  // The auction and every mode numbered above SCREEN_TRADE go back to the board; the remaining
  // modes are returned unchanged.
  return mode == SCREEN_AUCTION ? SCREEN_BOARD : mode > SCREEN_TRADE ? SCREEN_BOARD : mode;
}
void UDMENU_ReturnToMode(int mode) { UDBOARD_SetScreenMode(UDMENU_ReturnMode(mode)); }

void UDMENU_ShowMainPage() {
  if (menu_main_shown) return;
  LE_SEQNCR_Start(kMainBackground, kMainBackgroundPriority);
  for (const LE_DATA_DataId picture : kMainPictures) LE_SEQNCR_Start(picture, kMainPriority);
  menu_main_shown = 1;
}

void UDMENU_HideMainPage() {
  if (menu_main_shown) {
    LE_SEQNCR_Stop(kMainBackground, kMainBackgroundPriority);
    for (const LE_DATA_DataId picture : kMainPictures) LE_SEQNCR_Stop(picture, kMainPriority);
    menu_main_shown = 0;
  }
  // Runs even when the main page is down, because a list takes that page's place and hiding the
  // page must remove the list too.
  HideSlots();
}

void UDMENU_HidePage(int page) {
  switch (page) {
    case MENU_PAGE_MAIN:
    case MENU_PAGE_SAVE_LOAD:
      UDMENU_HideMainPage();
      break;
    case MENU_PAGE_OPTIONS:
      UDMENU_HideOptionsPage();
      break;
    case MENU_PAGE_CREDITS:
      UDMENU_HideCredits();
      break;
    case MENU_PAGE_HELP:
      UDMENU_HideHelpPage(1);
      break;
    case MENU_PAGE_BOARDS:
      UDMENU_HideCustomBoards();
      break;
    default:
      break;
  }
}

void UDMENU_ShowLoadSlots() { ShowSlots(true); }
void UDMENU_ShowSaveSlots() { ShowSlots(false); }
void UDMENU_HideLoadSlots() {
  if (load_list_shown) HideSlots();
}
void UDMENU_HideSaveSlots() {
  if (save_list_shown) HideSlots();
}
void UDMENU_ShowSaveLoadPage() { UDMENU_ShowLoadSlots(); }

int UDMENU_HitTest(int x, int y, int group) {
  switch (group) {
    case MENU_HIT_TABS:
      return UDTABS_HitMenuTab(x, y);
    case MENU_HIT_MAIN:
      if (!menu_main_shown) return -1;
      for (int b = 0; b < MENU_MAIN_BUTTONS; ++b)
        if (Inside(MainRect(b), x, y)) return b;
      return -1;
    case MENU_HIT_SLOT_ROWS:
      if (!AnyListShown()) return -1;
      // On the load list a row without a file cannot be hit; on the save list every row can, so an
      // empty slot can be filled.
      for (int row = 0; row < UDMENU_SAVE_SLOTS; ++row)
        if ((save_list_shown || slot_has_file[row]) && Inside(RowRect(row), x, y)) return row;
      return -1;
    case MENU_HIT_SLOT_BUTTONS:
      if (!AnyListShown()) return -1;
      for (int b = 0; b < 2; ++b)
        if (Inside(slot_button_rects[b], x, y)) return b;
      return -1;
    default:
      return menu::HitOptionsOrCredits(x, y, group);
  }
}

void UDMENU_MainButtonClick(int index, int group) {
  if (group == MENU_HIT_SLOT_ROWS) {
    if (ValidSlot(index)) PickRow(index);
    return;
  }
  if (group == MENU_HIT_SLOT_BUTTONS) {
    SlotButtonClick(index);
    return;
  }
  if (group != MENU_HIT_MAIN) return;
  UDSOUND_PlayClickSound();
  switch (index) {
    case MENU_BUTTON_NEW_GAME:
      new_game_asked = 1;
      UDIBAR_OpenQuitPopup();
      UDIBAR_SelectMenuPage(-1);
      // Keeps UDMENU_Update from drawing a page again while the mode is still the menu and the
      // popup is up.
      menu_page_ready = 1;
      UDMENU_HideMainPage();
      break;
    case MENU_BUTTON_LOAD:
      UDMENU_ShowLoadSlots();
      break;
    case MENU_BUTTON_SAVE:
      UDMENU_ShowSaveSlots();
      break;
    case MENU_BUTTON_QUIT:
      quit_asked = 1;
      UDIBAR_OpenQuitPopup();
      UDMENU_HideMainPage();
      break;
    case MENU_BUTTON_RESUME:
      UDMENU_HideMainPage();
      UDMENU_ReturnToMode(menu_return_mode);
      UDIBAR_SelectMenuPage(-1);
      break;
    default:
      break;
  }
}

int UDMENU_TypeTitleChar(char16_t c) {
  if (!save_list_shown || !ValidSlot(save_slot)) return 0;
  // Both limits are tested before the character is added. The drawn title may therefore pass
  // UDMENU_TITLE_WIDTH by its last character, but n + 1 stays inside the array for the closing
  // zero.
  const std::size_t n = TitleLength(save_title);
  LE_FONTS_SetPointSize(kTitlePoints);
  const int width = LE_FONTS_GetStringWidth(save_title);
  LE_FONTS_RestoreFont(0);
  // Bounded by the drawn width and by the record's size.
  if (width >= UDMENU_TITLE_WIDTH || n + 1 >= UDMENU_TITLE_CHARS) {
    UDSOUND_PlayErrorSound();
    DrawTitle(save_slot, save_title, false);
    return 0;
  }
  // Leaves out the control codes, 0 to 31 and 127 to 159, so backspace (8) and return (13)
  // arriving as characters do not enter the title.
  const bool printable = (c >= 32 && c <= 126) || c >= 160;
  if (printable) {
    save_title[n] = c;
    save_title[n + 1] = 0;
  }
  DrawTitle(save_slot, save_title, true);
  return printable ? 1 : 0;
}

// Edits the title of the picked save row. Returns 1 only when a character was removed; return acts
// as a click on OK and gives 0.
int UDMENU_TitleKey(int key) {
  if (!save_list_shown || !ValidSlot(save_slot)) return 0;
  if (key == LE_KEYBRD_KEY_BACKSPACE) {
    const std::size_t n = TitleLength(save_title);
    if (n) save_title[n - 1] = 0;
    DrawTitle(save_slot, save_title, true);
    return n ? 1 : 0;
  }
  if (key == LE_KEYBRD_KEY_RETURN) {
    SlotButtonClick(MENU_SLOT_OK);
    return 0;
  }
  return 0;
}

int UDMENU_LoadGameFile(int slot) {
  std::vector<std::uint8_t> game;
  SaveSlotRecord record;
  // The slot is read anew instead of relying on what the list read. A game of 11 bytes is refused,
  // one of 12 goes on.
  if (!ValidSlot(slot) || !menu_slot_hooks.read_slot || !menu_slot_hooks.read_slot(slot, &game, &record) ||
      game.size() <= kSmallestGame) {
    UDSOUND_PlayErrorSound();
    return 0;
  }
  MemBlock block = GAME_BlockAlloc(game.size());
  if (!block) {
    UDSOUND_PlayErrorSound();
    return 0;
  }
  std::memcpy(GAME_BlockLock(block), game.data(), game.size());
  GAME_BlockUnlock(block);
  save_slot_records[slot] = record;
  // Remembered so that UDMENU_HandleActionResult can tell the answer to this request from one
  // meant for another seat.
  load_asking_seat = AskingSeat();
  // The slot's board goes with the game: the host plays it, and tells the other machines.
  const char* folder_end = std::find(record.custom_folder, record.custom_folder + sizeof record.custom_folder - 1,
                                     '\0');
  // The length leaves out the closing zero: a folder "abc" sends 3 bytes. The search stops one
  // short of the array's end, so a name without a zero gives at most its size less one. A board
  // other than the custom one sends no folder.
  const auto folder_bytes = static_cast<std::uint32_t>(
      record.board == GAME_BOARD_CUSTOM ? folder_end - record.custom_folder : 0);
  if (!NET_Post(static_cast<std::uint8_t>(load_asking_seat), SEAT_HOST,
                ActionLoadGame{.board = record.board, .keep_screen = kLoadKeepsScreen, .has_board = 1},
                folder_bytes ? record.custom_folder : nullptr, folder_bytes, block)) {
    UDSOUND_PlayErrorSound();
    return 0;
  }
  // Set only once the request has gone out, so a failed post leaves no slot waiting. The return of
  // 1 means asked, not loaded.
  menu_load_pending_slot = slot;
  return 1;
}

void UDMENU_HandleActionResult(std::int32_t action, std::int32_t accepted, std::int32_t seat) {
  // Other actions, other seats and answers with no load waiting are ignored.
  if (action != ACTION_LOAD_GAME || !ValidSlot(menu_load_pending_slot) || seat != load_asking_seat) return;
  const int slot = menu_load_pending_slot;
  // Cleared before either outcome is handled, so a second answer for the same load does nothing.
  menu_load_pending_slot = -1;
  if (!accepted) {
    // The game stays as it was, and the person is told.
    UDSOUND_PlayErrorSound();
    if (const char16_t* text = LANG_GetText(kTextLoadRefused)) UDCHAT_AddLine(text, 0, SEAT_HOST, SEAT_ALL);
    // A load need not come from a list, so there may be none to close.
    if (AnyListShown()) CloseList();
    return;
  }
  save_slot = slot;
  // The slot's rent totals go into the loaded game once its board arrives.
  GAME_KeepLoadedRentTotals(save_slot_records[slot].rent_collected);
  HideSlots();
  UDMENU_HideMainPage();
  if (menu_slot_hooks.start_loaded_game) menu_slot_hooks.start_loaded_game();
  UDBOARD_SetScreenMode(SCREEN_BOARD);
}
