// The in-game menu's help page: the game's help and its quick help, each a
// text of the display language shown in the menu's paged text box.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Hit groups of the help page: its buttons and the text box's buttons.
enum MenuHelpHitGroup : std::int32_t { MENU_HIT_HELP = 5, MENU_HIT_QUICK_HELP = 11 };
enum MenuHelpButton : std::int32_t { MENU_HELP_QUICK = 0, MENU_HELP_FILE = 1, MENU_HELP_RESUME = 2 };
constexpr int MENU_HELP_BUTTONS = 3;
enum MenuQuickHelpButton : std::int32_t { QUICK_HELP_PREVIOUS = 0, QUICK_HELP_NEXT = 1, QUICK_HELP_CLOSE = 2 };
constexpr int QUICK_HELP_BUTTONS = 3;
// The texts are read only up to this size, and paged up to this many pages.
constexpr std::size_t QUICK_HELP_FILE_MAX_BYTES = 256 * 1024;
constexpr int QUICK_HELP_MAX_PAGES = 512;
// The box and its text area.
constexpr int QUICK_HELP_BOX_W = 600, QUICK_HELP_BOX_H = 450;

// Which text the box pages through.
enum HelpText : std::int32_t { HELP_TEXT_QUICK = 0, HELP_TEXT_FILE = 1 };
constexpr int HELP_TEXTS = 2;

extern std::u16string quick_help_text[HELP_TEXTS];
extern std::int32_t quick_help_loaded[HELP_TEXTS];
extern std::int32_t quick_help_shown_text;  // the text in the box
extern std::int32_t quick_help_page;
extern std::int32_t quick_help_page_starts[QUICK_HELP_MAX_PAGES];
extern std::int32_t quick_help_start, quick_help_end, quick_help_limit;
extern std::int32_t help_page_shown, quick_help_box_shown;

// The file names for a language: "esta01.txt" (the help) and "qhelp01.txt".
std::string UDMENU_HelpFileName(int text, int language);
// A text file's bytes as the box shows them: UTF-8 decoded (a bad sequence
// becomes U+FFFD), line ends made line feeds.
std::u16string UDMENU_DecodeHelpText(const std::uint8_t* bytes, std::size_t size);

void UDMENU_ShowHelpPage();
void UDMENU_HideHelpPage(int with_box);
// Clicks of the page's buttons (MENU_HIT_HELP) and the box's (MENU_HIT_QUICK_HELP).
void UDMENU_OpenHelp(int index, int group);
// Loads the text once; 1 when it is loaded.
int UDMENU_ShowQuickHelp(int text);
void UDMENU_ShowQuickHelpBox();
void UDMENU_HideQuickHelpBox();
int UDMENU_HitHelp(int x, int y, int group);
bool UDMENU_QuickHelpButtonShown(int button);
// The menu's shut-down: the page and box put away, the texts forgotten.
void UDMENU_ShutdownHelp();
