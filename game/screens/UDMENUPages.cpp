// The in-game menu's options page and its credits.
#include <cstring>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/core/GameState.h"
#include "game/core/Lang.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/scene/UDUTILS.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTABS.h"
#include "game/screens/UDMENU.h"
#include "game/screens/menu_internal.h"
#include "game/screens/UDBITMAPS.h"

// Working copy of the toggles. A click on a toggle changes its entry here and its picture;
// ApplyOptions hands the entries to the game on OK, and the next opening of the page fills them
// again from the settings in force.
std::int32_t option_pending[MENU_TOGGLES] = {};
// The tune UDMENU_HideOptionsPage goes back to. ApplyOptions overwrites it with the picked tune,
// so that after OK the hide keeps the pick instead of undoing it.
std::int32_t saved_music_tune = 0;
std::int32_t menu_options_shown = 0;
std::int32_t menu_credits_shown = 0;
// Value of timers_clock at which the current pass of the credits began.
std::uint32_t credits_scroll_start = 0;
// Top of the picture inside the credits bitmap. Starting at the bitmap's height puts it just below
// the bottom edge, so a pass begins empty.
std::int32_t credits_picture_y = UDMENU_CREDITS_HEIGHT;

namespace menu {
namespace {

// Background and overlays at the screen's origin, behind the toggles.
constexpr LE_DATA_DataId kOptionsBackground = 0x50277, kOptionsOverlays[2] = {0x50278, 0x50262};
constexpr std::uint16_t kBackgroundPriority = 47, kOverlayPriority = 48;
// Each toggle: two 59 x 33 halves side by side, the pictures by state.
constexpr LE_DATA_DataId kOnHalves[2] = {0x50273, 0x5026B}, kOffHalves[2] = {0x50272, 0x5026C};
constexpr int kHalfW = 59, kHalfH = 33;
// The toggles share the same four pictures, so the priority is what tells one toggle's halves from
// another's when they are stopped. Toggle 0 uses 50, toggle 3 uses 53.
constexpr std::uint16_t kTogglePriority = 50;  // + toggle
constexpr int kToggleLeft[MENU_TOGGLES] = {25, 25, 25, 457, 457, 457, 457, 457, 457};
constexpr int kToggleTop[MENU_TOGGLES] = {135, 175, 215, 135, 175, 215, 255, 295, 335};
constexpr int kToggleTexts[MENU_TOGGLES] = {3191, 3209, 3192, 3210, 3211, 3212, 3193, 3194, 3195};
// A label 200 wide and two lines high, 10 right of the second half, 5 below its top.
constexpr int kLabelGap = 10, kLabelDrop = 5, kLabelW = 200, kLabelH = 34, kLabelPoints = 12;
constexpr std::uint16_t kLabelPriority = 60;
// The tune rows below the music toggle.
constexpr int kTuneLeft = 153, kTuneDrop = 5, kTuneW = 200, kTunePoints = 12;
constexpr std::uint16_t kTunePriority = 61;
// OK.
constexpr LE_DATA_DataId kOptionsOk = 0x5026E;
constexpr int kOkLeft = 350, kOkTop = 450, kOkW = 127, kOkH = 36;
constexpr std::uint16_t kOkPriority = 50;

// Credits: the picture scrolls up through a bitmap 486 high, 2 units every 5 ticks.
constexpr LE_DATA_DataId kCreditsPicture = 0x507FB;
constexpr std::uint16_t kCreditsPriority = 10;
constexpr std::uint32_t kCreditsTicksPerStep = 5;
constexpr int kCreditsStep = 2;

// Our own titles of the five tunes.
constexpr const char16_t* kTuneTitles[UDUTILS_MUSIC_TUNES] = {
    u"Baize and Brass", u"Rent Day Blues", u"Corner Lot Shuffle", u"A Little Lamb", u"Twinkling Hotels"};

LE_DATA_DataId label_bitmaps[MENU_TOGGLES] = {};
LE_DATA_DataId tune_bitmaps[UDUTILS_MUSIC_TUNES] = {};
// Height of a tune row, measured in SetUpOptionsAndCredits. Drawing, placing and hit testing the
// rows must use the same value.
int tune_row_h = 16;
LE_DATA_DataId credits_bitmap = LED_EI;
int credits_w = 0, credits_picture_h = 0;
// Which pair of pictures each toggle has on screen. A picture is stopped by its own id, so this
// has to follow what was really started, not option_pending.
bool toggle_on_shown[MENU_TOGGLES] = {};

int SecondLeft(int t) { return kToggleLeft[t] + kHalfW; }
// The click area spans both halves: toggle 0 covers x from 25 to 143 and y from 135 to 168.
plat::Rect ToggleRect(int t) {
  return {kToggleLeft[t], kToggleTop[t], kToggleLeft[t] + 2 * kHalfW, kToggleTop[t] + kHalfH};
}
// Rows are stacked without gaps, starting 5 below the music toggle's lower edge. With rows 16
// high, tune 2 lies 32 below tune 0.
int TuneTop(int tune) { return kToggleTop[MENU_TOGGLE_MUSIC] + kHalfH + kTuneDrop + tune_row_h * tune; }
plat::Rect TuneRect(int tune) { return {kTuneLeft, TuneTop(tune), kTuneLeft + kTuneW, TuneTop(tune) + tune_row_h}; }
std::uint16_t TogglePriority(int t) { return static_cast<std::uint16_t>(kTogglePriority + t); }

// Stops the pair recorded in toggle_on_shown before starting the new one, and updates the record
// last. Changing the record first would stop the wrong pictures and leave the old pair running.
void ShowToggle(int t, bool on) {
  const LE_DATA_DataId* old = toggle_on_shown[t] ? kOnHalves : kOffHalves;
  for (int half = 0; half < 2; ++half) LE_SEQNCR_Stop(old[half], TogglePriority(t));
  const LE_DATA_DataId* pictures = on ? kOnHalves : kOffHalves;
  LE_SEQNCR_StartXY(pictures[0], TogglePriority(t), kToggleLeft[t], kToggleTop[t]);
  LE_SEQNCR_StartXY(pictures[1], TogglePriority(t), SecondLeft(t), kToggleTop[t]);
  toggle_on_shown[t] = on;
}

void HideToggle(int t) {
  const LE_DATA_DataId* shown = toggle_on_shown[t] ? kOnHalves : kOffHalves;
  for (int half = 0; half < 2; ++half) LE_SEQNCR_Stop(shown[half], TogglePriority(t));
}

// The row's colour depends on music_tune, so a row has to be drawn again whenever its tune becomes
// or stops being the current one. The bitmap is cleared first because the new text goes over the
// same place.
void DrawTune(int tune) {
  const LE_DATA_DataId bitmap = tune_bitmaps[tune];
  if (!UDBITMAPS_Usable(bitmap)) return;
  LE_GRAFIX_FillRect(bitmap, 0, 0, S16(kTuneW), S16(tune_row_h), kTransparent);
  LE_FONTS_SetPointSize(kTunePoints);
  LANG_DrawText(bitmap, 0, 0, tune == music_tune ? kRed : kWhite, kTuneTitles[tune]);
  LE_FONTS_RestoreFont(0);
  if (menu_options_shown) LE_SEQNCR_Redraw(bitmap, kTunePriority);
}

void PickTune(int tune) {
  if (tune < 0 || tune >= UDUTILS_MUSIC_TUNES) return;
  // Kept before the change, since the old row must be redrawn afterwards, when it no longer
  // matches music_tune and turns from red to white.
  const int old = music_tune;
  UDUTILS_SetMusicTune(tune);
  if (old >= 0 && old < UDUTILS_MUSIC_TUNES) DrawTune(old);
  DrawTune(tune);
}

// OK: the toggles take effect in their order and are kept in the settings file.
void ApplyOptions() {
  const std::int32_t* p = option_pending;
  GAME_SetPresentationOption(GAME_OPTION_TOKEN_VOICES, p[MENU_TOGGLE_TOKEN_VOICES]);
  GAME_SetPresentationOption(GAME_OPTION_HOST_LINES, p[MENU_TOGGLE_HOST_LINES]);
  // Must happen before the page is hidden, because UDMENU_HideOptionsPage sets the tune back to
  // saved_music_tune.
  saved_music_tune = music_tune;
  UDUTILS_SetMusicOn(p[MENU_TOGGLE_MUSIC]);
  UDSOUND_UpdateMusic();
  GAME_SetPresentationOption(GAME_OPTION_ANIMATIONS, p[MENU_TOGGLE_ANIMATIONS]);
  GAME_SetPresentationOption(GAME_OPTION_AUTO_CAMERA, p[MENU_TOGGLE_AUTO_CAMERA]);
  // The camera choice goes to two places, the presentation option and the board, which have to
  // agree.
  UDBOARD_SetAutoCamera(p[MENU_TOGGLE_AUTO_CAMERA]);
  GAME_SetPresentationOption(GAME_OPTION_EFFECTS, p[MENU_TOGGLE_EFFECTS]);
  UDUTILS_SetUse3DBoard(p[MENU_TOGGLE_3D_BOARD]);
  UDBOARD_SetBoard3D(p[MENU_TOGGLE_3D_BOARD]);
  UDUTILS_SetBilinearFiltering(p[MENU_TOGGLE_BILINEAR]);
  UDUTILS_SetDithering(p[MENU_TOGGLE_DITHERING]);
  // Comes last, after the setters above have taken the new values.
  UDUTILS_WriteOptionSettings();
}

// While quitting, the credits' last line says what ends them.
constexpr char16_t kQuittingLine[] = u"A key or a click ends the game.";
constexpr int kQuittingLinePoints = 12, kQuittingLineBottom = 6;

// Rebuilds the whole bitmap from credits_picture_y: clear, picture, then the quitting line on top,
// so the line stays in place while the picture moves behind it.
void DrawCredits() {
  if (!UDBITMAPS_Usable(credits_bitmap)) return;
  LE_GRAFIX_FillRect(credits_bitmap, 0, 0, S16(credits_w), S16(UDMENU_CREDITS_HEIGHT), kTransparent);
  // At the full height the picture is still wholly below the bitmap, so there is nothing to copy.
  if (credits_picture_y < UDMENU_CREDITS_HEIGHT)
    LE_GRAFIX_BlitUAP(credits_bitmap, 0, S16(credits_picture_y), kCreditsPicture);
  if (quit_pending) {
    LE_FONTS_SetPointSize(kQuittingLinePoints);
    const int w = LANG_TextWidth(kQuittingLine), h = LANG_TextHeight(kQuittingLine);
    LANG_DrawText(credits_bitmap, S16((credits_w - w) / 2), S16(UDMENU_CREDITS_HEIGHT - h - kQuittingLineBottom),
                  kWhite, kQuittingLine);
    LE_FONTS_RestoreFont(0);
  }
  if (menu_credits_shown) LE_SEQNCR_Redraw(credits_bitmap, kCreditsPriority);
}

}  // namespace

void SetUpOptionsAndCredits() {
  LE_FONTS_SetPointSize(kTunePoints);
  // A capital and a letter with a descender give the full height of a line, and 2 more keep the
  // rows apart.
  tune_row_h = LE_FONTS_GetStringHeight(u"Ag") + 2;
  // A height this small is not a usable measurement, so the default row height is taken instead.
  if (tune_row_h < 8) tune_row_h = 16;
  LE_FONTS_RestoreFont(0);
  for (int t = 0; t < MENU_TOGGLES; ++t) {
    label_bitmaps[t] = LE_GRAFIX_ObjectCreate(S16(kLabelW), S16(kLabelH), 0);
    // A label that could not be created is skipped here and again when the page is shown or
    // hidden; its toggle still works without it.
    if (!UDBITMAPS_Usable(label_bitmaps[t])) continue;
    LE_GRAFIX_FillRect(label_bitmaps[t], 0, 0, S16(kLabelW), S16(kLabelH), kTransparent);
    LE_FONTS_SetPointSize(kLabelPoints);
    if (const char16_t* text = LANG_GetText(kToggleTexts[t])) LANG_DrawText(label_bitmaps[t], 0, 0, kWhite, text);
    LE_FONTS_RestoreFont(0);
  }
  // The tune rows are created but not drawn yet, because their colours depend on the tune current
  // when the page opens.
  for (LE_DATA_DataId& bitmap : tune_bitmaps) bitmap = LE_GRAFIX_ObjectCreate(S16(kTuneW), S16(tune_row_h), 0);
  credits_w = LE_GRAFIX_GetBitmapWidth(kCreditsPicture);
  credits_picture_h = LE_GRAFIX_GetBitmapHeight(kCreditsPicture);
  // Without a picture width there is no bitmap, and the credits then run with nothing drawn. The
  // show flag and the clicks do not depend on the bitmap.
  credits_bitmap = credits_w > 0 ? LE_GRAFIX_ObjectCreate(S16(credits_w), S16(UDMENU_CREDITS_HEIGHT), 0) : LED_EI;
  menu_options_shown = menu_credits_shown = 0;
}

void FreeOptionsAndCredits() {
  // Puts LED_EI back after freeing, so that no id of a freed item is kept.
  auto free = [](LE_DATA_DataId& bitmap) {
    if (UDBITMAPS_Usable(bitmap)) LE_DATA_FreeItem(bitmap);
    bitmap = LED_EI;
  };
  for (LE_DATA_DataId& bitmap : label_bitmaps) free(bitmap);
  for (LE_DATA_DataId& bitmap : tune_bitmaps) free(bitmap);
  free(credits_bitmap);
  // Nothing is stopped here, and the hide functions return at once when their flags are clear, so
  // a page still on screen has to be hidden before this runs.
  menu_options_shown = menu_credits_shown = 0;
}

// Works out the position from the time passed and not from the number of calls, so the speed does
// not depend on how often it is called.
void ScrollCredits() {
  if (!menu_credits_shown) return;
  // The unsigned subtraction stays right when the clock wraps. After 52 ticks the division gives
  // 10 whole steps, which puts the picture 20 above its starting place.
  const std::uint32_t offset = (timers_clock.load() - credits_scroll_start) / kCreditsTicksPerStep;
  const int y = UDMENU_CREDITS_HEIGHT - kCreditsStep * static_cast<int>(offset);
  // Between two steps the position is the same, and the redraw is saved.
  if (y == credits_picture_y) return;
  credits_picture_y = y;
  DrawCredits();
  // Once the picture's lower edge has passed the top, the pass starts over: the next call finds
  // almost no time gone and puts the picture below the bottom edge again.
  if (y + credits_picture_h <= 0) credits_scroll_start = timers_clock.load();
}

// Gives the index of the hit item within the group, 0 for a group with a single target, and -1 for
// a miss or a page that is not shown.
int HitOptionsOrCredits(int x, int y, int group) {
  switch (group) {
    case MENU_HIT_OPTIONS_OK:
      return menu_options_shown && Inside({kOkLeft, kOkTop, kOkLeft + kOkW, kOkTop + kOkH}, x, y) ? 0 : -1;
    case MENU_HIT_TOGGLES:
      if (!menu_options_shown) return -1;
      for (int t = 0; t < MENU_TOGGLES; ++t)
        if (Inside(ToggleRect(t), x, y)) return t;
      return -1;
    case MENU_HIT_TUNES:
      if (!menu_options_shown) return -1;
      for (int tune = 0; tune < UDUTILS_MUSIC_TUNES; ++tune)
        if (Inside(TuneRect(tune), x, y)) return tune;
      return -1;
    case MENU_HIT_CREDITS:
      // The x position is not looked at: a click beside the picture counts too, as long as it is
      // above the bitmap's lower edge.
      return menu_credits_shown && y < UDMENU_CREDITS_HEIGHT ? 0 : -1;
    default:
      return -1;
  }
}

}  // namespace menu

using namespace menu;

const char16_t* UDMENU_TuneTitle(int tune) {
  return tune >= 0 && tune < UDUTILS_MUSIC_TUNES ? kTuneTitles[tune] : nullptr;
}

// Reads the settings in force into option_pending before anything is drawn, since the toggles are
// shown from those entries. Does nothing when the page is already open, so pending changes are not
// lost.
void UDMENU_ShowOptionsPage() {
  if (menu_options_shown) return;
  option_pending[MENU_TOGGLE_TOKEN_VOICES] = option_token_voices;
  option_pending[MENU_TOGGLE_HOST_LINES] = option_host_lines;
  option_pending[MENU_TOGGLE_MUSIC] = music_on ? 1 : 0;
  option_pending[MENU_TOGGLE_ANIMATIONS] = option_animations;
  // The camera setting is stored the other way round: a fixed camera means the automatic camera is
  // off.
  option_pending[MENU_TOGGLE_AUTO_CAMERA] = camera_fixed ? 0 : 1;
  option_pending[MENU_TOGGLE_EFFECTS] = option_effects;
  option_pending[MENU_TOGGLE_3D_BOARD] = render_settings[1] & UDUTILS_USE_3D_BOARD ? 1 : 0;
  // Bilinear filtering is bit 3 of the first settings word and dithering bit 2; a word of 8 gives
  // 1 and 0.
  option_pending[MENU_TOGGLE_BILINEAR] = (render_settings[0] >> 3) & 1;
  option_pending[MENU_TOGGLE_DITHERING] = (render_settings[0] >> 2) & 1;
  UDUTILS_TakeRenderOptions();
  // Brings the presentation option into line with the value just derived from camera_fixed.
  GAME_SetPresentationOption(GAME_OPTION_AUTO_CAMERA, option_pending[MENU_TOGGLE_AUTO_CAMERA]);
  // Taken before a tune can be picked on this page, so that leaving without OK finds the earlier
  // tune.
  saved_music_tune = music_tune;
  LE_SEQNCR_Start(kOptionsBackground, kBackgroundPriority);
  for (const LE_DATA_DataId overlay : kOptionsOverlays) LE_SEQNCR_Start(overlay, kOverlayPriority);
  menu_options_shown = 1;
  for (int t = 0; t < MENU_TOGGLES; ++t) {
    ShowToggle(t, option_pending[t] != 0);
    // The label starts 10 right of the second half: for toggle 0 that is 25 + 59 + 59 + 10 = 153,
    // at y 135 + 5 = 140.
    if (UDBITMAPS_Usable(label_bitmaps[t]))
      LE_SEQNCR_StartXY(label_bitmaps[t], kLabelPriority, SecondLeft(t) + kHalfW + kLabelGap,
                        kToggleTop[t] + kLabelDrop);
  }
  for (int tune = 0; tune < UDUTILS_MUSIC_TUNES; ++tune) {
    DrawTune(tune);
    if (UDBITMAPS_Usable(tune_bitmaps[tune]))
      LE_SEQNCR_StartXY(tune_bitmaps[tune], kTunePriority, kTuneLeft, TuneTop(tune));
  }
  LE_SEQNCR_StartXY(kOptionsOk, kOkPriority, kOkLeft, kOkTop);
}

// Also runs after OK. Its last step sets the tune to saved_music_tune, which is the old tune when
// the page is left and the new one when ApplyOptions has run.
void UDMENU_HideOptionsPage() {
  if (!menu_options_shown) return;
  LE_SEQNCR_Stop(kOptionsBackground, kBackgroundPriority);
  for (const LE_DATA_DataId overlay : kOptionsOverlays) LE_SEQNCR_Stop(overlay, kOverlayPriority);
  for (int t = 0; t < MENU_TOGGLES; ++t) {
    HideToggle(t);
    if (UDBITMAPS_Usable(label_bitmaps[t])) LE_SEQNCR_Stop(label_bitmaps[t], kLabelPriority);
  }
  for (const LE_DATA_DataId bitmap : tune_bitmaps)
    if (UDBITMAPS_Usable(bitmap)) LE_SEQNCR_Stop(bitmap, kTunePriority);
  LE_SEQNCR_Stop(kOptionsOk, kOkPriority);
  menu_options_shown = 0;
  // A tune picked without OK is dropped.
  UDUTILS_SetMusicTune(saved_music_tune);
}

void UDMENU_OptionsClick(int index, int group) {
  switch (group) {
    case MENU_HIT_TOGGLES:
      if (index < 0 || index >= MENU_TOGGLES) return;
      UDSOUND_PlayClickSound();
      // Stores exactly 0 or 1, whatever non-zero value the entry held.
      option_pending[index] = option_pending[index] ? 0 : 1;
      ShowToggle(index, option_pending[index] != 0);
      break;
    case MENU_HIT_TUNES:
      // Unlike a toggle, a picked tune is set at once, before OK.
      PickTune(index);
      break;
    case MENU_HIT_OPTIONS_OK:
      UDSOUND_PlayClickSound();
      // The options are applied before the page is hidden; the other way round, the hide would
      // bring back the old tune and ApplyOptions would then save that one.
      ApplyOptions();
      UDMENU_ReturnToMode(menu_return_mode);
      UDIBAR_SelectMenuPage(-1);
      UDMENU_HideOptionsPage();
      break;
    default:
      break;
  }
}

void UDMENU_ShowCredits() {
  if (menu_credits_shown) return;
  // The start time and the position are reset together, so that the first ScrollCredits call
  // carries on from the frame drawn here.
  credits_scroll_start = timers_clock.load();
  credits_picture_y = UDMENU_CREDITS_HEIGHT;
  menu_credits_shown = 1;
  DrawCredits();
  // Centred on x 400: a bitmap 300 wide starts at 250.
  if (UDBITMAPS_Usable(credits_bitmap)) LE_SEQNCR_StartXY(credits_bitmap, kCreditsPriority, 400 - credits_w / 2, 0);
}

void UDMENU_HideCredits() {
  if (!menu_credits_shown) return;
  if (UDBITMAPS_Usable(credits_bitmap)) LE_SEQNCR_Stop(credits_bitmap, kCreditsPriority);
  menu_credits_shown = 0;
}

// Ends the program when a quit is pending, otherwise goes back to the screen the menu was opened
// from.
void UDMENU_CreditsClick() {
  if (quit_pending) {
    quit_requested = 1;
    // Cleared once the request is recorded, so a further click would not take this branch again.
    quit_pending = 0;
    UDMENU_HideCredits();
    UDBOARD_SetScreenMode(SCREEN_INTRO);
    UDMENU_QuitProgram();
    return;
  }
  UDMENU_HideCredits();
  UDMENU_ReturnToMode(menu_return_mode);
  UDIBAR_SelectMenuPage(-1);
}
