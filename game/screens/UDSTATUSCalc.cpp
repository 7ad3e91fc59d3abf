// The status panel's odds calculator: a menu of eight questions about the
// game as it stands, a keypad showing the turns an answer covers, a lot grid
// and a token picker for the picks, and the answers, computed from the game's
// copy with the computer players' own rent and worth queries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "game/ai/AIQueries.h"
#include "game/board/BoardSquares.h"
#include "game/core/Lang.h"
#include "game/rules/RuleBuild.h"
#include "game/screens/UDMONEY.h"
#include "game/screens/UDSTATUS.h"
#include "status_internal.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Turns a series of hovers and clicks into one answer about the game held in mirror_game_state.
// StatusSetUpCalculator builds the buttons and bitmaps that the other functions rely on; hovering
// over the menu then arms a question, and UDSTATUS_CalculatorClick walks calc_step through one or
// two picks to an answer. The picks land in calc_lot and calc_player, which UDSTATUS_ShowMeasure
// passes to UDSTATUS_MeasureText before drawing the text it gets back. Flags and stored ids record
// what has been started on the sequencer, so that each showing can be stopped with the id and
// label it was started with. StatusCalcHit tests points against the same rectangles that place the
// buttons, tokens and cards.
std::int16_t calc_step = CALC_IDLE, calc_measure = -1, calc_lot = -1, calc_player = -1, calc_turns = 0;
StatusButton calc_menu_buttons[MEASURE_COUNT];
StatusButton calc_keys[CALC_KEYS];
bool calc_grid_shown = false, calc_tokens_shown = false;
LE_DATA_DataId calc_result_bitmap = LED_EI, calc_prompt_bitmap = LED_EI, calc_help_bitmap = LED_EI,
               calc_grid_bitmap = LED_EI;
std::u16string calc_answer;

namespace {

constexpr std::uint16_t kBackgroundLabel = 50, kButtonLabel = 100, kPromptLabel = 101, kGridLabel = 610;
constexpr LE_DATA_DataId kCalcBackground = 0x2006A, kHelpBackground = 0x20091, kMenuNormal = 0x2006D,
                         kMenuPressed = 0x20075, kDigitNormal = 0x2007D, kDigitPressed = 0x20087,
                         kResetNormal = 0x501FE, kResetPressed = 0x501FF, kTokenPicture = 0x201C0;
constexpr int kMenuLeft = 410, kMenuTop = 47, kMenuStepX = 49, kMenuStepY = 34, kMenuW = 47, kMenuH = 29;
constexpr int kDigitLeft = 514, kDigitTop = 79, kDigitStepX = 26, kDigitStepY = 30, kDigitW = 24, kDigitH = 25;
constexpr plat::Rect kResetRect{540, 169, 590, 194};
constexpr int kPromptX = 411, kPromptY = 17, kPromptW = 182, kPromptH = 22;
constexpr int kResultX = 515, kResultY = 54, kResultW = 73, kResultH = 14;
constexpr int kHelpX = 611, kHelpY = 19, kHelpW = 172, kHelpH = 185, kHelpTextW = 162;
constexpr int kTextX = 5;
constexpr int kGridX = 200, kGridY = 230, kGridW = 400, kGridH = 200;
constexpr int kCellLeft = 10, kCellTop = 10, kCellStepX = 57, kCellStepY = 45;
constexpr int kTokenEvenX = 514, kTokenOddX = 560, kTokenTop = 79, kTokenStepY = 30, kTokenW = 42, kTokenH = 20;
constexpr float kTokenScale = 0.8f;
constexpr int kTokens = 11;
constexpr std::uint32_t kBlack = 0, kWhite = 0xFFFFFF, kResultGrey = 0x9A9A9A;
constexpr int kPromptLot = 2001, kPromptPlayer = 2003;
// Indexed by measure, so the order must follow the menu: 2011 comes before 2010 on purpose and
// sorting the numbers would swap two help texts.
constexpr int kHelpTexts[MEASURE_COUNT] = {2005, 2006, 2007, 2008, 2009, 2011, 2010, 2012};
// Landing odds: the chance of each throw of two dice is (6 - |d - 7|) / 36.
constexpr int kMinThrow = 2, kMaxThrow = 12, kLikeliestThrow = 7, kDieFaces = 6, kThrows = 36;
constexpr int kBoardSquares = 40, kJailBoardSquare = 10;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }
// Right and bottom edges are outside, so neighbouring rectangles never share a point and an
// all-zero rectangle contains none.
bool Inside(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

std::u16string help_texts[MEASURE_COUNT];
// Menu item whose help was last shown by hovering, or -1 for none.
int hovered_item = -1;
bool backgrounds_shown = false;
bool prompt_shown = false, result_shown = false, help_shown = false;
// Picture id started for each seat, 0 when none is showing. It is kept because stopping needs the
// very id that was started.
LE_DATA_DataId tokens_started[GAME_MAX_SEATS] = {};
plat::Rect token_spots[GAME_MAX_SEATS] = {};

void Fill(LE_DATA_DataId id, int w, int h, std::uint32_t rgb) {
  if (UDBITMAPS_Usable(id)) LE_GRAFIX_FillRect(id, 0, 0, S16(w), S16(h), rgb);
}
std::u16string Text(int number) {
  const char16_t* t = LANG_GetText(number);
  return t ? std::u16string(t) : std::u16string();
}
// Copies char by char without decoding, which suits the plain digits, point and percent sign it is
// given here.
std::u16string Widen(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// ---- Buttons ----

void ShowButton(StatusButton& b, int state) {
  // A button already in the wanted state is left alone, so a picture is not started twice and the
  // show and hide functions can be repeated freely.
  if (b.state == state) return;
  // The old state picks the picture to stop, so this must come before b.state is overwritten.
  if (b.state != CALC_BUTTON_HIDDEN)
    LE_SEQNCR_Stop(b.state == CALC_BUTTON_PRESSED ? b.pressed : b.normal, kButtonLabel);
  b.state = state;
  if (state != CALC_BUTTON_HIDDEN)
    LE_SEQNCR_StartXY(state == CALC_BUTTON_PRESSED ? b.pressed : b.normal, kButtonLabel, b.rect.left, b.rect.top);
}
void ShowKeypad(int state) {
  for (StatusButton& k : calc_keys) ShowButton(k, state);
}
void ShowMenu(int state) {
  for (StatusButton& b : calc_menu_buttons) ShowButton(b, state);
}

// ---- Bitmaps ----

void StartBitmap(LE_DATA_DataId id, bool& shown, std::uint16_t label, int x, int y) {
  if (!UDBITMAPS_Usable(id)) return;
  // A bitmap that is already up is taken down first, so that redrawing it does not start the same
  // id and label a second time.
  if (shown) LE_SEQNCR_Stop(id, label);
  LE_SEQNCR_StartXY(id, label, x, y);
  shown = true;
}
void StopBitmap(LE_DATA_DataId id, bool& shown, std::uint16_t label) {
  if (shown && UDBITMAPS_Usable(id)) LE_SEQNCR_Stop(id, label);
  // The flag drops even when the bitmap is unusable, so it cannot stay set for something that can
  // no longer be stopped.
  shown = false;
}

void ShowPrompt(int number) {
  // The bitmap is reused for every prompt, so the previous text has to be painted over first.
  Fill(calc_prompt_bitmap, kPromptW, kPromptH, kBlack);
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  const std::u16string s = Text(number);
  if (UDBITMAPS_Usable(calc_prompt_bitmap) && !s.empty())
    LE_FONTS_DrawString(calc_prompt_bitmap, kTextX, 0, kWhite, s.c_str());
  // Text drawn elsewhere may count on the base font, so each drawing routine here puts it back
  // when done.
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  StartBitmap(calc_prompt_bitmap, prompt_shown, kPromptLabel, kPromptX, kPromptY);
}
void EmptyPrompt() { StopBitmap(calc_prompt_bitmap, prompt_shown, kPromptLabel); }

// The item indexes help_texts unchecked, so it must be a valid menu index; the hover handler
// passes on only hits of 0 or more.
void ShowHelp(int item) {
  Fill(calc_help_bitmap, kHelpW, kHelpH, kBlack);
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  if (UDBITMAPS_Usable(calc_help_bitmap))
    UDSTATUS_DrawWrappedText(calc_help_bitmap, help_texts[item].c_str(), kTextX, 0, kHelpTextW, kHelpH);
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  StartBitmap(calc_help_bitmap, help_shown, kButtonLabel, kHelpX, kHelpY);
}

// ---- The lot grid and the tokens ----

plat::Rect CellOf(int lot) {
  // Coordinates are relative to the grid bitmap, not the screen. Lot 0 starts at (10, 10), and
  // each further column adds 57 and each row 45.
  const int left = kCellLeft + kCellStepX * (lot % STATUS_GRID_COLUMNS),
            top = kCellTop + kCellStepY * (lot / STATUS_GRID_COLUMNS);
  return {left, top, left + STATUS_CARD_W, top + STATUS_CARD_H};
}

void ShowGrid() {
  Fill(calc_grid_bitmap, kGridW, kGridH, kBlack);
  if (UDBITMAPS_Usable(calc_grid_bitmap))
    for (int lot = 0; lot < BOARD_OWNABLE_LOTS; ++lot) {
      const plat::Rect c = CellOf(lot);
      // Cards are laid out by lot index, while a click on one is reported as a board square;
      // StatusLotSquare makes the conversion.
      LE_GRAFIX_BlitUAP(calc_grid_bitmap, S16(c.left), S16(c.top),
                        STATUS_CARD_NORMAL + static_cast<LE_DATA_DataId>(lot));
    }
  // When the grid is already up only its contents are repainted, without a second start.
  if (!calc_grid_shown && UDBITMAPS_Usable(calc_grid_bitmap))
    LE_SEQNCR_StartXY(calc_grid_bitmap, kGridLabel, kGridX, kGridY);
  calc_grid_shown = true;
}
void HideGrid() {
  if (calc_grid_shown && UDBITMAPS_Usable(calc_grid_bitmap)) LE_SEQNCR_Stop(calc_grid_bitmap, kGridLabel);
  calc_grid_shown = false;
  // The deed is hidden even if the grid was not showing.
  StatusHideGridDeed();
}

void ShowTokens() {
  const int n = GAME_SeatCount();
  for (int seat = 0; seat < n; ++seat) {
    // Two columns, filled row by row: seat 3 goes to x = 560, y = 79 + 30 * 1 = 109, and its hot
    // spot runs to (602, 129).
    const int x = seat % 2 == 0 ? kTokenEvenX : kTokenOddX, y = kTokenTop + kTokenStepY * (seat / 2);
    token_spots[seat] = {x, y, x + kTokenW, y + kTokenH};
    // The hot spot above is refreshed on each call, but a token already on screen is not started
    // again.
    if (tokens_started[seat]) continue;
    // Keeps the picture offset within the eleven token pictures, 0 to 10, whatever the seat record
    // holds.
    const int token = std::clamp<int>(mirror_game_state.seats[seat].token, 0, kTokens - 1);
    tokens_started[seat] = kTokenPicture + static_cast<LE_DATA_DataId>(token);
    LE_SEQNCR_StartXYScaleRotate(tokens_started[seat], kButtonLabel, LED_EI, 0, 0, x, y, kTokenScale, 0.0f);
  }
  calc_tokens_shown = true;
}
// The hot spots stay until the calculator is cleared.
void HideTokens() {
  for (LE_DATA_DataId& id : tokens_started) {
    if (id) LE_SEQNCR_Stop(id, kButtonLabel);
    id = 0;
  }
  calc_tokens_shown = false;
}

// Returns to idle and takes down prompt, answer and help. The last picked lot, player and turn
// count keep their values until the next pick or set-up; the menu, keypad, grid and tokens are
// left to the callers.
void Clear() {
  calc_step = CALC_IDLE;
  calc_measure = -1;
  EmptyPrompt();
  StopBitmap(calc_result_bitmap, result_shown, kButtonLabel);
  StopBitmap(calc_help_bitmap, help_shown, kButtonLabel);
  for (plat::Rect& r : token_spots) r = plat::Rect{};
  calc_answer.clear();
}

void Choose(int item) {
  calc_measure = static_cast<std::int16_t>(item);
  ShowButton(calc_menu_buttons[item], CALC_BUTTON_PRESSED);
  // From this step on the hover handler ignores the mouse, so the help of the chosen question
  // stays up while the picks are made.
  calc_step = CALC_FIRST_PICK;
}

void PressDigit(int digit) {
  // The bound keeps a number past the digits from pressing the reset key, which shares the array.
  if (digit >= 0 && digit < CALC_DIGITS) ShowButton(calc_keys[digit], CALC_BUTTON_PRESSED);
}

// ---- Measures ----

std::int32_t Rent(int square, std::int32_t mask) { return AI_GetSquareRent(mirror_game_state, square, mask); }
std::int32_t MaskOf(int seat) { return RULE_LotsOwnedMask(&mirror_game_state, static_cast<std::uint8_t>(seat)); }
// The rent a lot charges a visitor: its owner's holdings make the group.
std::int32_t OwnersRent(int square) {
  const int owner = mirror_game_state.lots[square].owner;
  // An unowned lot charges nothing. The seat test also has to come before MaskOf, which narrows
  // the number to eight bits.
  return GAME_IsSeat(owner) ? Rent(square, MaskOf(owner)) : 0;
}
// The square lies 2 to 12 squares ahead of the square rolled from.
bool Ahead(int from, int square) {
  // The remainder of a negative number is negative in C++, hence the added 40 and second
  // remainder. From square 38 to square 3: -35 becomes 5, which is in reach; from a square to
  // itself gives 0, which is not.
  const int d = ((square - from) % kBoardSquares + kBoardSquares) % kBoardSquares;
  return d >= kMinThrow && d <= kMaxThrow;
}
std::int32_t Truncated(double v) { return static_cast<std::int32_t>(v); }

}  // namespace

// ---- Measures ----

int UDSTATUS_RollingSquare(int seat) {
  if (!GAME_IsSeat(seat) || seat >= GAME_SeatCount()) return -1;
  const int square = mirror_game_state.seats[seat].square;
  // Jail has a square number of its own, so it is mapped to its place on the board for the
  // distance sums to work.
  if (square == SQUARE_JAIL) return kJailBoardSquare;
  // A seat standing anywhere else off the board yields -1, which the other functions take as not
  // playing.
  return square >= 0 && square < kBoardSquares ? square : -1;
}

int UDSTATUS_NextPlayingSeat() {
  const int n = GAME_SeatCount();
  const int cur = mirror_game_state.current_seat;
  // Starts after the current seat and wraps round, so the current seat comes last and is returned
  // only when no other seat is on the board. With four seats and seat 3 current, the order is 0,
  // 1, 2, 3.
  for (int k = 1; k <= n; ++k) {
    const int seat = (cur + k) % std::max(n, 1);
    if (UDSTATUS_RollingSquare(seat) >= 0) return seat;
  }
  return -1;
}

// An empty string means the question cannot be answered with these picks, while leaving the switch
// with amount still 0 is a real answer of no money. The result depends only on the arguments and
// the game's copy, not on the calculator's step.
std::u16string UDSTATUS_MeasureText(int measure, int lot, int seat) {
  const int cur = mirror_game_state.current_seat;
  const int next = UDSTATUS_NextPlayingSeat();
  // Despite its name, lot is a board square from 0 to 39, not a lot index.
  const bool lot_ok = lot >= 0 && lot < kBoardSquares;
  const int from = UDSTATUS_RollingSquare(seat);
  std::int32_t amount = 0;
  switch (measure) {
    case MEASURE_LANDING_ODDS: {
      // The odds are counted from the current seat's square, whereas the next-roll rents below are
      // counted from the seat that plays next.
      const int at = UDSTATUS_RollingSquare(cur);
      if (at < 0 || !lot_ok) return {};
      int d = lot - at;
      if (d < 0) d += kBoardSquares;
      // From square 35 to square 5, d is -30 + 40 = 10, so k = 6 - 3 = 3 and the answer is 3 / 36,
      // or 8.3%. A distance of 7 gives the highest answer, 16.7%, and one outside 2 to 12 gives
      // 0.0%.
      const int k = d >= kMinThrow && d <= kMaxThrow ? kDieFaces - std::abs(d - kLikeliestThrow) : 0;
      const float odds = static_cast<float>(k) / static_cast<float>(kThrows) * 100.0f;
      char s[32];
      std::snprintf(s, sizeof s, "%3.1f%%", static_cast<double>(odds));
      return Widen(s);
    }
    case MEASURE_NET_WORTH:
      if (from < 0) return {};
      amount = AI_GetTotalWorth(mirror_game_state, seat);
      break;
    case MEASURE_RENT_NEXT_ROLL:
    case MEASURE_WEIGHTED_RENT: {
      // Both questions need a lot and a seat to roll next; only the weighted one also needs a
      // picked player.
      if (!lot_ok || next < 0 || (measure == MEASURE_WEIGHTED_RENT && from < 0)) return {};
      const int next_from = UDSTATUS_RollingSquare(next);
      // Out of reach of the next roll, the lot earns nothing, so the amount stays 0.
      if (!Ahead(next_from, lot)) break;
      // The weighted rent is the lot's rent with the picked player's holdings.
      amount = measure == MEASURE_RENT_NEXT_ROLL ? OwnersRent(lot)
                                                 : Truncated(Rent(lot, MaskOf(seat)) * square_landing_weight[lot]);
      break;
    }
    case MEASURE_MOST_TO_PAY:
      if (from < 0) return {};
      // Only the seat that rolls next can land on a lot with that roll.
      if (seat != next) break;
      for (int s = 0; s < kBoardSquares; ++s) {
        const int owner = mirror_game_state.lots[s].owner;
        // Keeps the dearest single rent in reach, not the sum: rents of 22 and 50 give 50. The
        // seat's own lots are passed over because it pays nothing there.
        if (Ahead(from, s) && GAME_IsSeat(owner) && owner != seat) amount = std::max(amount, OwnersRent(s));
      }
      break;
    case MEASURE_EXPECTED_RENT:
      if (from < 0) return {};
      amount = Truncated(AI_GetExpectedRent(mirror_game_state, 0, true, 1.0f, MaskOf(seat)));
      break;
    case MEASURE_MOST_TO_COLLECT: {
      if (from < 0 || next < 0) return {};
      // A seat collects no rent from itself.
      if (seat == next) break;
      const int next_from = UDSTATUS_RollingSquare(next);
      // One mask serves the whole loop, as only lots owned by this seat are counted.
      const std::int32_t mask = MaskOf(seat);
      for (int s = 0; s < kBoardSquares; ++s)
        if (Ahead(next_from, s) && mirror_game_state.lots[s].owner == seat) amount = std::max(amount, Rent(s, mask));
      break;
    }
    case MEASURE_RENT_ROLL:
      if (from < 0) return {};
      amount = AI_GetRentRoll(mirror_game_state, seat);
      break;
    default:
      return {};
  }
  return UDBRASS_MoneyText(amount, 0);
}

// Works from calc_lot and calc_player, so the click handler must store the picks before calling
// it. The answer also stays in calc_answer until it is cleared or replaced.
void UDSTATUS_ShowMeasure(int measure) {
  EmptyPrompt();
  calc_answer = UDSTATUS_MeasureText(measure, calc_lot, calc_player);
  Fill(calc_result_bitmap, kResultW, kResultH, kBlack);
  LE_FONTS_RestoreFont(STATUS_FONT_SMALL);
  // With no answer the box is still shown, but left black.
  if (UDBITMAPS_Usable(calc_result_bitmap) && !calc_answer.empty()) {
    int x = 0;
    UDSTATUS_AlignText(calc_answer.c_str(), STATUS_ALIGN_RIGHT, kResultW, &x);
    LE_FONTS_DrawString(calc_result_bitmap, S16(x), 0, kResultGrey, calc_answer.c_str());
  }
  LE_FONTS_RestoreFont(STATUS_FONT_BASE);
  StartBitmap(calc_result_bitmap, result_shown, kButtonLabel, kResultX, kResultY);
}

// ---- Showing and hiding ----

void StatusSetUpCalculator() {
  // Buttons are overwritten as hidden without being stopped, and the bitmap ids below are replaced
  // without being freed. Before a second set-up the calculator must therefore be hidden and then
  // freed.
  for (int i = 0; i < MEASURE_COUNT; ++i) {
    StatusButton& b = calc_menu_buttons[i];
    // Two columns of buttons: item 5 sits at x = 410 + 49 = 459, y = 47 + 34 * 2 = 115.
    const int left = kMenuLeft + kMenuStepX * (i % 2), top = kMenuTop + kMenuStepY * (i / 2);
    b = StatusButton{CALC_BUTTON_HIDDEN,
                     kMenuNormal + static_cast<LE_DATA_DataId>(i),
                     kMenuPressed + static_cast<LE_DATA_DataId>(i),
                     {left, top, left + kMenuW, top + kMenuH}};
    // The help texts are fetched here once, so a change of language shows in them only after
    // another set-up.
    help_texts[i] = Text(kHelpTexts[i]);
  }
  for (int i = 0; i < CALC_DIGITS; ++i) {
    // Three keys to a row: key 4 sits at x = 514 + 26 = 540, y = 79 + 30 = 109.
    const int left = kDigitLeft + kDigitStepX * (i % 3), top = kDigitTop + kDigitStepY * (i / 3);
    calc_keys[i] = StatusButton{CALC_BUTTON_HIDDEN,
                                kDigitNormal + static_cast<LE_DATA_DataId>(i),
                                kDigitPressed + static_cast<LE_DATA_DataId>(i),
                                {left, top, left + kDigitW, top + kDigitH}};
  }
  // The reset key is wider than a digit and has a fixed place, spanning the second and third
  // columns of the fourth row.
  calc_keys[CALC_RESET_KEY] = StatusButton{CALC_BUTTON_HIDDEN, kResetNormal, kResetPressed, kResetRect};
  calc_prompt_bitmap = LE_GRAFIX_ObjectCreate(kPromptW, kPromptH, 0);
  calc_result_bitmap = LE_GRAFIX_ObjectCreate(kResultW, kResultH, 0);
  calc_help_bitmap = LE_GRAFIX_ObjectCreate(kHelpW, kHelpH, 0);
  calc_grid_bitmap = LE_GRAFIX_ObjectCreate(kGridW, kGridH, 1);
  calc_step = CALC_IDLE;
  calc_measure = calc_lot = calc_player = -1;
  calc_turns = 0;
  calc_grid_shown = calc_tokens_shown = false;
  backgrounds_shown = prompt_shown = result_shown = help_shown = false;
  hovered_item = -1;
  for (LE_DATA_DataId& id : tokens_started) id = 0;
  for (plat::Rect& r : token_spots) r = plat::Rect{};
  calc_answer.clear();
}

// Frees the bitmaps without stopping them, so the calculator should be hidden first. Each id goes
// back to LED_EI, its value before set-up, so that no freed id stays behind in the globals.
void StatusFreeCalculator() {
  for (LE_DATA_DataId* id : {&calc_prompt_bitmap, &calc_result_bitmap, &calc_help_bitmap, &calc_grid_bitmap}) {
    if (UDBITMAPS_Usable(*id)) LE_DATA_FreeItem(*id);
    *id = LED_EI;
  }
}

void UDSTATUS_ShowCalculator() {
  // The flag keeps repeated calls from starting the backgrounds again; the buttons get the same
  // protection from ShowButton.
  if (!backgrounds_shown) {
    LE_SEQNCR_Start(kCalcBackground, kBackgroundLabel);
    LE_SEQNCR_Start(kHelpBackground, kBackgroundLabel);
  }
  backgrounds_shown = true;
  ShowKeypad(CALC_BUTTON_NORMAL);
  ShowMenu(CALC_BUTTON_NORMAL);
}

void UDSTATUS_HideCalculator() {
  if (backgrounds_shown) {
    LE_SEQNCR_Stop(kCalcBackground, kBackgroundLabel);
    LE_SEQNCR_Stop(kHelpBackground, kBackgroundLabel);
  }
  backgrounds_shown = false;
  ShowKeypad(CALC_BUTTON_HIDDEN);
  HideTokens();
  ShowMenu(CALC_BUTTON_HIDDEN);
  HideGrid();
  Clear();
  hovered_item = -1;
}

void UDSTATUS_ResetCalculator() {
  // Only a pressed menu button is released, so hidden ones stay hidden. The keypad below is shown
  // outright, so this belongs to a calculator that is on screen.
  for (StatusButton& b : calc_menu_buttons)
    if (b.state == CALC_BUTTON_PRESSED) ShowButton(b, CALC_BUTTON_NORMAL);
  HideTokens();
  ShowKeypad(CALC_BUTTON_NORMAL);
  HideGrid();
  Clear();
  hovered_item = -1;
  UDSTATUS_HideDealsPopup();
}

void UDSTATUS_HoverCalculatorMenu(const LE_QUEUE_MessageRecord* m) {
  // Relies on the order of the step values: idle and armed must stay below CALC_FIRST_PICK, and
  // the later steps at or above it.
  if (!m || calc_step >= CALC_FIRST_PICK) return;
  const int item = UDSTATUS_HitTest(m, STATUS_HIT_CALC_MENU);
  if (item < 0) {
    // Leaving the menu takes the help down and disarms the question; the test skips this work
    // while nothing is hovered.
    if (calc_step != CALC_IDLE || hovered_item >= 0) Clear();
    hovered_item = -1;
    return;
  }
  // Mouse moves within one button would otherwise redraw the same help each time.
  if (item == hovered_item) return;
  hovered_item = item;
  // Arming is what lets a click choose a question: in the idle step the click handler does
  // nothing.
  calc_step = CALC_ARMED;
  ShowHelp(item);
}

void UDSTATUS_CalculatorClick(const LE_QUEUE_MessageRecord* m) {
  if (!m) return;
  switch (calc_step) {
    case CALC_ARMED: {
      const int item = UDSTATUS_HitTest(m, STATUS_HIT_CALC_MENU);
      if (item < 0) return;
      Choose(item);
      // These three questions are about a lot and start with the grid; the others are about a
      // player and start with the tokens.
      if (item == MEASURE_LANDING_ODDS || item == MEASURE_RENT_NEXT_ROLL || item == MEASURE_WEIGHTED_RENT) {
        ShowPrompt(kPromptLot);
        ShowGrid();
      } else {
        ShowPrompt(kPromptPlayer);
        // The tokens are drawn over the keypad's area, so the keys go first; hidden keys also take
        // no hits.
        ShowKeypad(CALC_BUTTON_HIDDEN);
        ShowTokens();
      }
      return;
    }
    case CALC_FIRST_PICK: {
      if (calc_measure == MEASURE_LANDING_ODDS || calc_measure == MEASURE_RENT_NEXT_ROLL ||
          calc_measure == MEASURE_WEIGHTED_RENT) {
        const int square = UDSTATUS_HitTest(m, STATUS_HIT_CALC_GRID);
        if (square < 0) return;
        // The hit test has already turned the card into a board square, the form
        // UDSTATUS_MeasureText expects.
        calc_lot = static_cast<std::int16_t>(square);
        HideGrid();
        // The weighted rent needs a player as well as a lot, so it goes on to a second pick; the
        // other two can be answered now.
        if (calc_measure == MEASURE_WEIGHTED_RENT) {
          ShowPrompt(kPromptPlayer);
          ShowKeypad(CALC_BUTTON_HIDDEN);
          ShowTokens();
          calc_step = CALC_SECOND_PICK;
        } else {
          UDSTATUS_ShowMeasure(calc_measure);
          calc_step = CALC_ANSWERED;
        }
        return;
      }
      const int seat = UDSTATUS_HitTest(m, STATUS_HIT_CALC_TOKENS);
      if (seat < 0) return;
      calc_player = static_cast<std::int16_t>(seat);
      // Net worth is answered at once but passes through CALC_SECOND_PICK, where the next click,
      // wherever it falls, shows it again and presses the first key.
      if (calc_measure == MEASURE_NET_WORTH) {
        UDSTATUS_ShowMeasure(calc_measure);
        HideTokens();
        ShowKeypad(CALC_BUTTON_NORMAL);
        calc_step = CALC_SECOND_PICK;
      } else {
        HideTokens();
        ShowKeypad(CALC_BUTTON_NORMAL);
        // The answer covers one turn, which the first key, index 0, shows as pressed. The keypad
        // must be back on screen before that, since showing it as normal afterwards would release
        // the key.
        calc_turns = 1;
        UDSTATUS_ShowMeasure(calc_measure);
        PressDigit(0);
        calc_step = CALC_ANSWERED;
      }
      return;
    }
    case CALC_SECOND_PICK:
      if (calc_measure == MEASURE_NET_WORTH) {
        UDSTATUS_ShowMeasure(calc_measure);
        PressDigit(0);
        calc_step = CALC_ANSWERED;
        return;
      }
      if (calc_measure == MEASURE_WEIGHTED_RENT) {
        const int seat = UDSTATUS_HitTest(m, STATUS_HIT_CALC_TOKENS);
        // A click that misses the tokens leaves the step unchanged, so the player can try again.
        if (seat < 0) return;
        calc_player = static_cast<std::int16_t>(seat);
        HideTokens();
        ShowKeypad(CALC_BUTTON_NORMAL);
        UDSTATUS_ShowMeasure(calc_measure);
        PressDigit(seat);
        calc_step = CALC_ANSWERED;
      }
      return;
    case CALC_ANSWERED:
    case CALC_HOLDING:
      // Further clicks leave the answer standing; resetting or hiding the calculator returns the
      // step to idle through Clear.
      calc_step = CALC_HOLDING;
      return;
    default:
      return;
  }
}

// ---- Hot spots ----

int StatusLotSquare(int lot) {
  for (int s = 0; s < GAME_SQUARES; ++s)
    if (GAME_SquareLot(s) == lot && lot >= 0) return s;
  return -1;
}

// Takes screen coordinates and returns an index whose meaning depends on the kind: menu item, key,
// seat or board square, with -1 for a miss. Hidden buttons are skipped because their rectangles
// remain set.
int StatusCalcHit(int kind, int x, int y) {
  switch (kind) {
    case STATUS_HIT_CALC_MENU:
      for (int i = 0; i < MEASURE_COUNT; ++i)
        if (calc_menu_buttons[i].state != CALC_BUTTON_HIDDEN && Inside(calc_menu_buttons[i].rect, x, y)) return i;
      return -1;
    case STATUS_HIT_CALC_KEYS:
      for (int i = 0; i < CALC_KEYS; ++i)
        if (calc_keys[i].state != CALC_BUTTON_HIDDEN && Inside(calc_keys[i].rect, x, y)) return i;
      return -1;
    case STATUS_HIT_CALC_TOKENS:
      // The spots outlive the tokens themselves and are emptied by Clear, after which no point can
      // hit them.
      for (int seat = 0; seat < GAME_SeatCount(); ++seat)
        if (Inside(token_spots[seat], x, y)) return seat;
      return -1;
    case STATUS_HIT_CALC_GRID: {
      // While idle the whole grid area is a single hot spot, and the 1 only means inside, not a
      // square number.
      if (calc_step == CALC_IDLE) return Inside({kGridX, kGridY, kGridX + kGridW, kGridY + kGridH}, x, y) ? 1 : -1;
      // Cells are relative to the grid bitmap, so its corner is taken off first: screen point
      // (215, 245) is tested as (15, 15).
      for (int lot = 0; lot < BOARD_OWNABLE_LOTS; ++lot)
        if (Inside(CellOf(lot), x - kGridX, y - kGridY)) return StatusLotSquare(lot);
      return -1;
    }
    default:
      return -1;
  }
}
