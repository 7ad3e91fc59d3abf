// The help page of the in-game menu and its paged text box.
#include "game/screens/UDMENUHelp.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/core/Lang.h"
#include "game/core/Presentation.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMENU.h"
#include "game/screens/UDMENUText.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTABS.h"
#include "platform/files.h"
#include "platform/wstr.h"
#include "game/screens/UDBITMAPS.h"

// Shows help texts read from files in a box that is turned page by page, opened from a page of
// three buttons. UDMENU_OpenHelp acts on the indices UDMENU_HitHelp finds; OpenText loads a text
// through UDMENU_ShowQuickHelp and then opens the box. Pages are not cut in advance: each is the
// whole text drawn shifted up by quick_help_start, and where the drawing ended becomes the start
// of the next. The help page and the box have separate shown flags, as the box can outlast the
// page.
std::u16string quick_help_text[HELP_TEXTS];
std::int32_t quick_help_loaded[HELP_TEXTS] = {};
std::int32_t quick_help_shown_text = HELP_TEXT_QUICK;
std::int32_t quick_help_page = 0;
// Starts of the pages visited so far. Going back needs them, because a page's height is known only
// once it has been drawn.
std::int32_t quick_help_page_starts[QUICK_HELP_MAX_PAGES] = {};
// Start and end are heights measured from the top of the text, not of the box; the limit is the
// height one page may use.
std::int32_t quick_help_start = 0, quick_help_end = 0, quick_help_limit = 0;
std::int32_t help_page_shown = 0, quick_help_box_shown = 0;

namespace {

// The box's text is drawn on a dark field of its own (0x00BBGGRR).
constexpr std::uint32_t kBoxField = 0x0C2A10;
constexpr LE_DATA_DataId kBackground = 0x50249;
constexpr LE_DATA_DataId kPictures[MENU_HELP_BUTTONS] = {0x50250, 0x5024B, 0x50235};
// These serve the hit test only: the pictures are started without coordinates, so moving a button
// means changing both the picture and these numbers.
constexpr int kTops[MENU_HELP_BUTTONS] = {180, 288, 401};
constexpr int kLeft = 291, kButtonW = 220, kButtonH = 62;
constexpr int kHoldAtEnd = 2;
constexpr std::uint16_t kBackgroundPriority = 49, kButtonPriority = 50;
// The box stands above the page's background; its buttons below it.
constexpr int kBoxX = 100, kBoxY = 0;
constexpr std::uint16_t kBoxPriority = 51, kBoxButtonPriority = 52;
constexpr int kBoxTexts[QUICK_HELP_BUTTONS] = {3170, 3169, 932};
constexpr int kBoxButtonX[QUICK_HELP_BUTTONS] = {100, 650, 400}, kBoxButtonY = 455;
constexpr int kTextPoints = 12;
constexpr char16_t kHeightSample[] = u"TEST";
const char* const kNames[HELP_TEXTS] = {"qhelp", "esta"};

LE_DATA_DataId box_bitmap = 0;
MenuTextButton box_buttons[QUICK_HELP_BUTTONS];
bool box_button_shown[QUICK_HELP_BUTTONS] = {};

bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
plat::Rect ButtonRect(int b) { return {kLeft, kTops[b], kLeft + kButtonW, kTops[b] + kButtonH}; }

void ShowBoxButton(int b, bool shown) {
  // Keeps starts and stops in pairs when a button is asked for twice.
  if (box_button_shown[b] == shown) return;
  if (shown) UDMENU_ShowTextButton(box_buttons[b], kBoxButtonPriority);
  else UDMENU_HideTextButton(box_buttons[b], kBoxButtonPriority);
  box_button_shown[b] = shown;
}

// Measured in whatever font is current, so this, TextArea and LimitFrom give the box's values only
// inside WithBoxFont.
int LineHeight() { return LE_FONTS_GetStringHeight(kHeightSample); }
int TextArea() { return QUICK_HELP_BOX_H - LineHeight(); }
const char16_t* ShownText() { return quick_help_text[quick_help_shown_text].c_str(); }

// The drawing limit of a page from start: one line less when the rest of
// the text does not fit the area, leaving room for the buttons' line.
int LimitFrom(int start) {
  const int area = TextArea();
  // The measure counts from the top of the text, hence the start taken off. If it gives 900 for a
  // start of 400, the rest is 500; with an area of 420 and lines of 15 the limit is then 405. A
  // result of 700 leaves 300, and the limit stays 420.
  const int rest = UDSTATUS_MeasureWrappedText(ShownText(), 0, -start, QUICK_HELP_BOX_W, area) - start;
  return rest > area ? area - LineHeight() : area;
}

void DrawPage() {
  if (!UDBITMAPS_Usable(box_bitmap)) return;
  LE_GRAFIX_FillRect(box_bitmap, 0, 0, QUICK_HELP_BOX_W, QUICK_HELP_BOX_H, kBoxField);
  // The negative start moves the text up so that the page's first line lands at the top of the
  // box. Start and limit must be set before, and the box's font must be current.
  quick_help_end = UDSTATUS_DrawWrappedText(box_bitmap, ShownText(), 0, -quick_help_start, QUICK_HELP_BOX_W,
                                            quick_help_limit);
  LE_SEQNCR_Redraw(box_bitmap, kBoxPriority);
}

// Runs with the box's font (the base font at the box's size), whatever
// font was current, and puts the base font back.
template <class F>
void WithBoxFont(F f) {
  LE_FONTS_RestoreFont(0);
  LE_FONTS_SetPointSize(kTextPoints);
  f();
  LE_FONTS_RestoreFont(0);
}

void NextPage() {
  // A page that ends short of its limit was the last. With a limit of 400, a page from 0 to 408
  // has more after it, while one from 408 to 600 used only 192 and ends the text.
  if (quick_help_end - quick_help_start < quick_help_limit) return;  // the rest fitted
  // Keeps the page number inside quick_help_page_starts; text beyond the last page it can hold is
  // not reached.
  if (quick_help_page + 1 >= QUICK_HELP_MAX_PAGES) {
    ShowBoxButton(QUICK_HELP_NEXT, false);
    return;
  }
  WithBoxFont([] {
    ++quick_help_page;
    // Taken before DrawPage, which overwrites the end with that of the new page.
    quick_help_start = quick_help_end;
    quick_help_limit = LimitFrom(quick_help_start);
    DrawPage();
  });
  quick_help_page_starts[quick_help_page] = quick_help_start;
  ShowBoxButton(QUICK_HELP_PREVIOUS, true);
  // The same two tests as at the top, now for the page just drawn, so the button goes as soon as
  // the last page is on show.
  if (quick_help_end - quick_help_start < quick_help_limit || quick_help_page + 1 >= QUICK_HELP_MAX_PAGES)
    ShowBoxButton(QUICK_HELP_NEXT, false);
}

void PreviousPage() {
  if (quick_help_page <= 0) {
    ShowBoxButton(QUICK_HELP_PREVIOUS, false);
    return;
  }
  --quick_help_page;
  quick_help_start = std::max(0, quick_help_page_starts[quick_help_page]);
  WithBoxFont([] {
    // The limit belongs to a page, not to the text, so it is worked out again; the redraw also
    // resets the end from which the next page starts.
    quick_help_limit = LimitFrom(quick_help_start);
    DrawPage();
  });
  ShowBoxButton(QUICK_HELP_NEXT, true);
  if (quick_help_page == 0) ShowBoxButton(QUICK_HELP_PREVIOUS, false);
}

void ShowButtons(bool shown) {
  for (int b = 0; b < MENU_HELP_BUTTONS; ++b) {
    if (shown) {
      LE_SEQNCR_Start(kPictures[b], kButtonPriority);
      LE_SEQNCR_SetEndMode(kPictures[b], kButtonPriority, kHoldAtEnd);
    } else {
      LE_SEQNCR_Stop(kPictures[b], kButtonPriority);
    }
  }
}

// Reads the file's bytes up to the bound; false when it is missing, cannot
// be read or is larger.
bool ReadBounded(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* f = plat::OpenFile(path, "rb");
  if (!f) return false;
  // One byte more than allowed, so that a file of exactly the limit can be told from a larger one
  // without asking for its size.
  bytes->resize(QUICK_HELP_FILE_MAX_BYTES + 1);
  const std::size_t n = std::fread(bytes->data(), 1, bytes->size(), f);
  // Must be asked before the file is closed. A short read alone is no failure, as it is the normal
  // end of a file.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || n > QUICK_HELP_FILE_MAX_BYTES) return false;
  bytes->resize(n);
  return true;
}

void OpenText(int text) {
  // Loading comes first, so on a failure the page and its buttons stay as they were.
  if (!UDMENU_ShowQuickHelp(text)) {
    UDSOUND_PlayErrorSound();
    return;
  }
  // Set before the box opens, because drawing its first page already reads this text.
  quick_help_shown_text = text;
  UDMENU_ShowQuickHelpBox();
  ShowButtons(false);
}

}  // namespace

std::string UDMENU_HelpFileName(int text, int language) {
  char name[32];
  // Language 3 gives "qhelp03.txt" for the quick help. An index other than HELP_TEXT_FILE falls
  // back to the first name.
  std::snprintf(name, sizeof name, "%s%02d.txt", kNames[text == HELP_TEXT_FILE ? 1 : 0], language);
  return name;
}

// Works on bytes and widens only at the end, so characters of several bytes stay whole.
// "A\r\n\r\nB" becomes "A\n \nB": the first pair gives one line feed, the second a blank and a
// line feed.
std::u16string UDMENU_DecodeHelpText(const std::uint8_t* bytes, std::size_t size) {
  std::string narrow;
  narrow.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    // A carriage return ends a line as a line feed does; in a pair, once.
    const bool line_end = bytes[i] == '\r' || bytes[i] == '\n';
    // The box's layout drops a line of a bare line feed: an empty line holds a blank.
    if (line_end && (narrow.empty() || narrow.back() == '\n')) narrow.push_back(' ');
    if (bytes[i] == '\r') {
      narrow.push_back('\n');
      if (i + 1 < size && bytes[i + 1] == '\n') ++i;
    } else if (bytes[i] != 0) {
      narrow.push_back(static_cast<char>(bytes[i]));
    }
  }
  return plat::Utf8ToWide(narrow);
}

void UDMENU_ShowHelpPage() {
  if (help_page_shown) return;
  LE_SEQNCR_Start(kBackground, kBackgroundPriority);
  ShowButtons(true);
  help_page_shown = 1;
}

void UDMENU_HideHelpPage(int with_box) {
  // The box goes even when the page itself is not shown, so this stands before the test.
  if (with_box) UDMENU_HideQuickHelpBox();
  if (!help_page_shown) return;
  LE_SEQNCR_Stop(kBackground, kBackgroundPriority);
  // While the box stays open its opening has already stopped the buttons.
  if (!quick_help_box_shown) ShowButtons(false);
  help_page_shown = 0;
}

int UDMENU_ShowQuickHelp(int text) {
  if (text < 0 || text >= HELP_TEXTS) return 0;
  // A text is read once and kept until UDMENU_ShutdownHelp, even if display_language changes
  // meanwhile. A failed read leaves the mark at 0, so the next click tries again.
  if (quick_help_loaded[text]) return 1;
  const std::string name = UDMENU_HelpFileName(text, display_language);
  std::string found;
  if (!LE_DIRINI_FindFile(("\\" + name).c_str(), &found, nullptr)) return 0;
  std::vector<std::uint8_t> bytes;
  if (!ReadBounded(found, &bytes)) return 0;
  quick_help_text[text] = UDMENU_DecodeHelpText(bytes.data(), bytes.size());
  quick_help_loaded[text] = 1;
  return 1;
}

void UDMENU_ShowQuickHelpBox() {
  // Bitmap and buttons are created only when missing, so calling this with the box open just goes
  // back to the first page.
  if (!UDBITMAPS_Usable(box_bitmap)) box_bitmap = LE_GRAFIX_ObjectCreate(QUICK_HELP_BOX_W, QUICK_HELP_BOX_H, 0);
  for (int b = 0; b < QUICK_HELP_BUTTONS; ++b)
    if (!UDBITMAPS_Usable(box_buttons[b].bitmap))
      box_buttons[b] = UDMENU_MakeTextButton(kBoxTexts[b], kBoxButtonX[b], kBoxButtonY);
  if (!quick_help_box_shown && UDBITMAPS_Usable(box_bitmap)) LE_SEQNCR_StartXY(box_bitmap, kBoxPriority, kBoxX, kBoxY);
  quick_help_box_shown = 1;
  quick_help_page = 0;
  quick_help_start = 0;
  quick_help_page_starts[0] = 0;
  WithBoxFont([] {
    // The first page takes the whole area without measuring the rest.
    quick_help_limit = TextArea();
    DrawPage();
  });
  ShowBoxButton(QUICK_HELP_PREVIOUS, false);
  // Shown whatever the text's length; NextPage ignores the click when the text has already ended.
  ShowBoxButton(QUICK_HELP_NEXT, true);
  ShowBoxButton(QUICK_HELP_CLOSE, true);
}

void UDMENU_HideQuickHelpBox() {
  if (!quick_help_box_shown) return;
  if (UDBITMAPS_Usable(box_bitmap)) {
    // Off the sequencer before it is freed; the id is dropped afterwards so that DrawPage cannot
    // draw into it.
    LE_SEQNCR_Stop(box_bitmap, kBoxPriority);
    LE_DATA_FreeItem(box_bitmap);
  }
  box_bitmap = LED_EI;
  for (int b = 0; b < QUICK_HELP_BUTTONS; ++b) {
    ShowBoxButton(b, false);
    UDMENU_FreeTextButton(box_buttons[b]);
  }
  quick_help_box_shown = 0;
}

void UDMENU_OpenHelp(int index, int group) {
  if (group == MENU_HIT_HELP) {
    // The page's buttons are off while the box is open, so only one of the two groups answers at a
    // time.
    if (!help_page_shown || quick_help_box_shown) return;
    UDSOUND_PlayClickSound();
    switch (index) {
      case MENU_HELP_QUICK:
        OpenText(HELP_TEXT_QUICK);
        break;
      case MENU_HELP_FILE:
        OpenText(HELP_TEXT_FILE);
        break;
      case MENU_HELP_RESUME:
        UDMENU_ReturnToMode(menu_return_mode);
        UDIBAR_SelectMenuPage(-1);
        UDMENU_HideHelpPage(1);
        break;
      default:
        break;
    }
    return;
  }
  if (group != MENU_HIT_QUICK_HELP || !quick_help_box_shown) return;
  switch (index) {
    case QUICK_HELP_PREVIOUS:
      PreviousPage();
      break;
    case QUICK_HELP_NEXT:
      NextPage();
      break;
    case QUICK_HELP_CLOSE:
      UDMENU_HideQuickHelpBox();
      // The page may have been hidden while the box stayed open; its buttons then must not come
      // back.
      if (help_page_shown) ShowButtons(true);
      break;
    default:
      break;
  }
}

int UDMENU_HitHelp(int x, int y, int group) {
  if (group == MENU_HIT_HELP) {
    // The same conditions as in UDMENU_OpenHelp, so a point is not reported as a hit that would
    // then be ignored.
    if (!help_page_shown || quick_help_box_shown) return -1;
    for (int b = 0; b < MENU_HELP_BUTTONS; ++b)
      if (Inside(ButtonRect(b), x, y)) return b;
  } else if (group == MENU_HIT_QUICK_HELP) {
    if (!quick_help_box_shown) return -1;
    for (int b = 0; b < QUICK_HELP_BUTTONS; ++b)
      if (box_button_shown[b] && Inside(box_buttons[b].rect, x, y)) return b;
  }
  return -1;
}

bool UDMENU_QuickHelpButtonShown(int button) {
  return button >= 0 && button < QUICK_HELP_BUTTONS && box_button_shown[button];
}

void UDMENU_ShutdownHelp() {
  // Closes the box too, so no page is on show when the texts are cleared.
  UDMENU_HideHelpPage(1);
  for (int t = 0; t < HELP_TEXTS; ++t) {
    quick_help_text[t].clear();
    // Cleared along with the text, or the next opening would show an empty box instead of reading
    // the file.
    quick_help_loaded[t] = 0;
  }
}
