// The control bar's frame: the bar's state and the game's copy turned into
// sequencer elements. Every element is compared with what was shown the
// frame before and only restarted, moved or redrawn when its inputs changed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Fonts.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Timers.h"
#include "game/board/BoardSquares.h"
#include "game/core/GameNotify.h"
#include "game/core/Lang.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDMONEY.h"
#include "game/screens/UDTABS.h"
#include "game/core/Seats.h"
#include "game/screens/UDBITMAPS.h"

// Shared with the bar's notification handling, which writes them.
LE_DATA_DataId money_popup = LED_EI;
// Clock value at which the popup was started. DrawMoneyPopup keeps the popup up until
// IBAR_MONEY_POPUP_TICKS have passed since then: started at 1000, it goes when the clock reaches
// 1000 plus that constant.
std::int32_t money_popup_tick = 0;
// Nonzero asks for a restart of a popup that is already up. DrawMoneyPopup clears it when it
// starts the element.
std::int32_t money_popup_new_text = 0;
// Card index from 0 to 31, or -1 for no card. DrawCard holds the presentation for as long as this
// keeps the same index.
std::int32_t prompted_card = -1;
// Written by the trade screen.
std::int32_t trade_hover_deed = -1;

// Phase of each button slot, with -1 for a slot that is not on screen. Zero is not that value, so
// UDIBAR_InitDrawing has to fill the array before the first UDIBAR_Update.
std::int32_t ibar_slot_state[IBAR_SLOTS] = {};
LE_DATA_DataId ibar_slot_picture[IBAR_SLOTS] = {};
std::int32_t card_step = IBAR_CARD_IDLE;
UDIBAR_PanelShown panel_shown[GAME_MAX_SEATS];
// Numbers last painted into the counter bitmaps, index 0 for houses and 1 for hotels, the same
// order as counter_bitmaps.
std::int32_t counter_drawn[2] = {};

namespace {

constexpr std::uint16_t kBackgroundLabel = 11, kMoneyPopupLabel = 5000, kOfferedDeedLabel = 1002,
                        kDeedPopupLabel = 1003, kCardLabel = 1005, kBankPanelLabel = 256, kMarkerLabel = 258,
                        kPanelTextLabel = 305;
constexpr LE_DATA_DataId kBackground = 0x2015B, kBankBackground = 0x20162;
constexpr LE_DATA_DataId kHotelsCounter = 0x201BD, kHousesCounter = 0x201BE, kJailBars = 0x201BF;
constexpr LE_DATA_DataId kTokenPicture = 0x201C0, kPanelWide = 0x201CB, kPanelNarrow = 0x201D1;
constexpr LE_DATA_DataId kNamePlate = 0x201B9, kBankPanel = 0x502F5, kJailCard = 0x50992, kMarker = 0x2005F;
constexpr LE_DATA_DataId kDeedMortgaged = 0x50B53, kDeedFront = 381;  // the front side follows the mortgaged ones
constexpr int kBoards = 11, kTokens = 11, kColours = 6, kCards = 32;
// The first three are end modes for LE_SEQNCR_SetEndMode; kOwnClock goes into the clock argument
// of Start.
constexpr int kHoldEnd = 2, kLoopEnd = 3, kRemoveEnd = 1, kOwnClock = 2;
constexpr std::uint32_t kTransparent = 0x00FF00, kBlack = 0, kWhite = 0xFFFFFF;
constexpr int kNameWidth = 140;

// Record of one running sequencer element. The sequencer addresses it by id and label together, so
// both are kept for stopping it later; an id of 0 means nothing is running.
struct Element {
  LE_DATA_DataId id = 0;
  std::uint16_t label = 0;
  int x = 0, y = 0;
};

Element background, popup, offered_deed, trade_deed, strip_deed, card, bank_panel, marker_token, marker_name;
Element slot_elements[IBAR_SLOTS];
Element strip_cards[GAME_SQUARES];
Element jail_places[2];
Element panel_token[GAME_MAX_SEATS], panel_picture[GAME_MAX_SEATS], panel_bars[GAME_MAX_SEATS],
    panel_text[GAME_MAX_SEATS];
bool money_popup_shown = false;
int card_shown = -1;                                   // the card index of the presentation
LE_DATA_DataId counter_bitmaps[2] = {LED_EI, LED_EI};  // houses, hotels
LE_DATA_DataId panel_bitmaps[GAME_MAX_SEATS] = {LED_EI, LED_EI, LED_EI, LED_EI, LED_EI, LED_EI},
               name_bitmaps[GAME_MAX_SEATS] = {LED_EI, LED_EI, LED_EI, LED_EI, LED_EI, LED_EI};
// Names as last painted into the panel and marker bitmaps. The two sets are separate because each
// bitmap is repainted on its own occasion.
std::u16string panel_name_cache[GAME_MAX_SEATS], marker_name_cache[GAME_MAX_SEATS];
bool panel_narrow_drawn[GAME_MAX_SEATS] = {};
std::int32_t trade_hover_value = -1, strip_hover_value = -1;
std::uint32_t trade_hover_since = 0, strip_hover_since = 0;

std::uint32_t Now() { return timers_clock.load(); }
bool BarMode() {
  return screen_mode == SCREEN_STATUS_PANEL || screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE;
}
bool StripMode() { return screen_mode == SCREEN_BOARD || screen_mode == SCREEN_TRADE; }
std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

// Clearing the id makes a second Stop harmless and tells Place that the spot is empty.
void Stop(Element& e) {
  if (e.id) LE_SEQNCR_Stop(e.id, e.label);
  e.id = 0;
}

// Pictures of a large set each seen once in a while (deeds, cards) are started
// to leave the data cache when their elements go.
enum Keep : bool { KEEP_CACHED = false, UNLOAD_WHEN_GONE = true };

// Overwrites the record without stopping what it held, so a caller must Stop a running element
// first or lose the means to address it. Negative end_mode and clock mean the defaults: no end
// mode is set and the clock argument becomes 0.
void Start(Element& e, LE_DATA_DataId id, std::uint16_t label, int x, int y, int end_mode = -1, int clock = -1,
           Keep keep = KEEP_CACHED) {
  const int release = keep == UNLOAD_WHEN_GONE ? LE_SEQNCR_RELEASE_UNLOAD : -1;
  LE_SEQNCR_StartXYReleased(id, label, x, y, 0, std::max(clock, 0), release);
  if (end_mode >= 0) LE_SEQNCR_SetEndMode(id, label, end_mode);
  e = Element{id, label, x, y};
}

// Shows the picture (0: nothing) at the place; restarts only on a change or when forced.
bool Place(Element& e, LE_DATA_DataId id, std::uint16_t label, int x, int y, bool force = false, int end_mode = -1,
           Keep keep = KEEP_CACHED) {
  // An empty spot asked to stay empty matches whatever its label and position are. End mode and
  // keep are not compared, so a change in those alone restarts nothing unless force is set.
  if (!force && e.id == id && (id == 0 || (e.label == label && e.x == x && e.y == y))) return false;
  Stop(e);
  if (id) Start(e, id, label, x, y, end_mode, -1, keep);
  return true;
}

// Place for a picture of a large set: it leaves the cache when its element goes.
bool PlaceReleased(Element& e, LE_DATA_DataId id, std::uint16_t label, int x, int y) {
  return Place(e, id, label, x, y, false, -1, UNLOAD_WHEN_GONE);
}

// The element played to its end time (or is not running at all).
bool Ended(const Element& e) {
  // A missing element counts as ended, so the slot and card sequences move on instead of waiting
  // for a picture that will never finish.
  if (!e.id) return true;
  LE_SEQNCR_ElementRecord r;
  if (!LE_SEQNCR_GetElementInfo(e.id, e.label, 0, &r, nullptr, nullptr, nullptr, nullptr)) return true;
  return r.time >= r.end_time;
}

// A source picture without a size gives LED_EI instead of a bitmap, which is why the drawing code
// tests UDBITMAPS_Usable before it paints.
LE_DATA_DataId MakeBitmap(int w, int h) { return w > 0 && h > 0 ? LE_GRAFIX_ObjectCreate(S16(w), S16(h), 0) : LED_EI; }
void Free(LE_DATA_DataId& id) {
  if (UDBITMAPS_Usable(id)) LE_DATA_FreeItem(id);
  id = LED_EI;
}
// Has to run before new text is drawn, or the old letters would stay underneath.
void Clear(LE_DATA_DataId id) {
  if (UDBITMAPS_Usable(id))
    LE_GRAFIX_FillRect(id, 0, 0, S16(LE_GRAFIX_GetBitmapWidth(id)), S16(LE_GRAFIX_GetBitmapHeight(id)), kTransparent);
}

void Font(int points, int weight) {
  LE_FONTS_SetPointSize(points);
  LE_FONTS_SetWeight(weight);
}

std::u16string SeatName(int seat) {
  const char16_t* name = mirror_game_state.seats[seat].name;
  return std::u16string(name, std::char_traits<char16_t>::length(name) < GAME_NAME_CHARS
                                  ? std::char_traits<char16_t>::length(name)
                                  : GAME_NAME_CHARS - 1);
}

// Token and colour are added to the first id of a run of pictures. The clamp keeps a value out of
// range from reaching ids beyond that run.
int Token(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].token, 0, kTokens - 1); }
int Colour(int seat) { return std::clamp<int>(mirror_game_state.seats[seat].colour, 0, kColours - 1); }

// ---- 2. The bar's background ----
void DrawBackground() {
  LE_DATA_DataId id = 0;
  if (BarMode()) {
    // Seat backgrounds follow each other by colour: colour 3 gives 0x2015B + 3 = 0x2015E. Any
    // ibar_player that is neither a seat nor the bank leaves the id at 0, which removes the
    // background.
    if (GAME_IsSeat(ibar_player)) id = kBackground + Colour(ibar_player);
    else if (ibar_player == IBAR_BANK) id = kBankBackground;
  }
  // Leaving here on an unchanged id also keeps UDTABS_ReshowStatusPage from running every frame.
  if (id == background.id) return;
  Place(background, id, kBackgroundLabel, 0, 450);
  UDTABS_ReshowStatusPage();
}

// ---- 4. The money popup ----
void DrawMoneyPopup(std::uint32_t now) {
  const bool up = static_cast<std::int32_t>(now - IBAR_MONEY_POPUP_TICKS) - money_popup_tick < 0 && BarMode();
  // Starts on first appearance and again for new text. The start tick is reset as well, so a new
  // text gets the full display time.
  if (up && (!money_popup_shown || money_popup_new_text)) {
    if (money_popup_shown) Stop(popup);
    money_popup_new_text = 0;
    money_popup_tick = static_cast<std::int32_t>(now);
    Start(popup, money_popup, kMoneyPopupLabel, 676, 508);
    money_popup_shown = true;
  } else if (!up && money_popup_shown) {
    Stop(popup);
    money_popup_shown = false;
  }
}

// ---- 5. Button slots ----
std::uint16_t SlotLabel(int k) {
  // Several slots share a label. They still stay distinct for the sequencer because
  // UDIBAR_SlotFrame gives each slot its own picture ids.
  switch (k) {
    case IBAR_SLOT_DECLINE:
    case IBAR_SLOT_SELL:
    case IBAR_SLOT_TAX_PERCENT:
    case IBAR_SLOT_BANKRUPT:
    case IBAR_SLOT_MORTGAGE:
    case IBAR_SLOT_PAY_FINE:
    case IBAR_SLOT_USE_JAIL_CARD:
      return 1001;
    case IBAR_SLOT_BUY:
    case IBAR_SLOT_DONE:
    case IBAR_SLOT_TAX_FIXED:
    case IBAR_SLOT_ROLL:
    case IBAR_SLOT_HOUSE_AUCTION:
    case IBAR_SLOT_HOTEL_AUCTION:
      return 1002;
    case IBAR_SLOT_BUILD:
    case IBAR_SLOT_UNMORTGAGE:
      return 1000;
    default:
      return 999;
  }
}
bool AlwaysActive(int k) {
  // Slots that take their pictures from the active set even while ibar_inactive is set;
  // UDIBAR_SlotFrame asks this.
  switch (k) {
    case IBAR_SLOT_CAMERA:
    case IBAR_SLOT_SHOW_BOARD:
    case IBAR_SLOT_MENU:
    case IBAR_SLOT_GAME_OVER_A:
    case IBAR_SLOT_SHOW_STATUS:
    case IBAR_SLOT_TRADE:
    case IBAR_SLOT_GAME_OVER_B:
    case IBAR_SLOT_NEVER_SHOWN:
      return true;
    default:
      return false;
  }
}
// The camera, board, menu, status and trade buttons keep their look.
bool KeepsLook(int k) {
  // Narrower than AlwaysActive. DrawSlots uses it to spare these five buttons the hide and
  // reappear that follows a change of ibar_inactive.
  return k == IBAR_SLOT_CAMERA || k == IBAR_SLOT_SHOW_BOARD || k == IBAR_SLOT_MENU || k == IBAR_SLOT_SHOW_STATUS ||
         k == IBAR_SLOT_TRADE;
}

// The state is stored even when the picture stays the same. A shown button loops, while the moving
// phases hold their last frame, so that Ended can notice the end and the picture stays up until
// the next phase replaces it.
void SetSlot(int k, int state, int frame) {
  ibar_slot_state[k] = state;
  const LE_DATA_DataId id = frame < 0 ? 0 : UDIBAR_SlotFrame(k, frame);
  if (id == ibar_slot_picture[k]) return;
  Stop(slot_elements[k]);
  ibar_slot_picture[k] = id;
  if (id) Start(slot_elements[k], id, SlotLabel(k), 0, 0, state == IBAR_SLOT_SHOWN ? kLoopEnd : kHoldEnd, kOwnClock);
}

void DrawSlots() {
  bool settled = true;
  // Taken once before any slot changes, so all slots are judged alike in this frame. Hiding and
  // appearing buttons may start together, but while one is still moving no new group starts.
  for (int k = 0; k < IBAR_SLOTS; ++k) settled = settled && (ibar_slot_state[k] == -1 || ibar_slot_state[k] == 1);
  const bool look_switch = ibar_inactive != ibar_last_inactive;
  for (int k = 0; k < IBAR_SLOTS; ++k) {
    const int state = ibar_slot_state[k];
    const bool wanted = ibar_slot_wanted[k] != 0;
    const bool look_changed = look_switch && state == IBAR_SLOT_SHOWN && !KeepsLook(k);
    const bool differs = wanted ? state != IBAR_SLOT_SHOWN : state != -1;
    // Slots at rest in the wanted phase are skipped. The pressed button gets through although it
    // is still wanted, so that its press animation can play.
    if (!differs && !(ibar_redraw && k == ibar_pressed_button) && !look_changed) continue;
    switch (state) {
      case IBAR_SLOT_APPEAR:
        // A slot that stopped being wanted while appearing still finishes here; it is hidden from
        // the shown phase once the slots are settled.
        if (Ended(slot_elements[k])) SetSlot(k, IBAR_SLOT_SHOWN, IBAR_SLOT_SHOWN);
        break;
      case IBAR_SLOT_SHOWN:
        // A look change does not wait for the others to settle: UDIBAR_Update copies ibar_inactive
        // right after this pass, so the switch is visible for one frame only and would be missed.
        if (!settled && !look_changed) break;
        if (k == ibar_pressed_button) {
          ibar_pressed_button = -1;
          SetSlot(k, IBAR_SLOT_PRESS, IBAR_SLOT_PRESS);
        } else {
          // Also the path of a wanted button whose look changed. It hides, falls to -1 and then
          // appears again with pictures of the other set.
          SetSlot(k, IBAR_SLOT_HIDE, IBAR_SLOT_HIDE);
        }
        break;
      case IBAR_SLOT_HIDE:
      case IBAR_SLOT_PRESS:
        if (Ended(slot_elements[k])) SetSlot(k, -1, -1);
        break;
      default:
        // Nothing new appears in a frame with ibar_redraw set, which lets the pressed button start
        // first; its press phase then holds the rest back until it ends.
        if (settled && !ibar_redraw) SetSlot(k, IBAR_SLOT_APPEAR, IBAR_SLOT_APPEAR);
        break;
    }
  }
}

// ---- 6. The card being drawn ----
LE_DATA_DataId CardPicture(int n, int deck1, int deck2) {
  // Both offsets are added to the full index, not to the place within the deck. With 56 and 89,
  // card 3 gives 0x50000 + 59 and card 20 gives 0x50000 + 109. The second offset may be negative
  // because n is then at least 16.
  return 0x50000 + static_cast<LE_DATA_DataId>(n < 16 ? n + deck1 : n + deck2);
}

void NextCardPicture(LE_DATA_DataId id, int end_mode) {
  Stop(card);
  Start(card, id, kCardLabel, 0, screen_mode == SCREEN_BOARD ? 0 : 136, end_mode, kOwnClock, UNLOAD_WHEN_GONE);
}

void DrawCard() {
  // Leaving the draw-card state withdraws the prompt, and that is what releases a card waiting in
  // IBAR_CARD_HELD.
  if (prompted_card >= 0 && ibar_requested_state != IBAR_DRAW_CARD) prompted_card = -1;
  const bool mode = BarMode();
  // Outside the bar's screens every step counts as done, so a running presentation moves one step
  // per frame to its end instead of waiting for its pictures.
  const bool done = !mode || Ended(card);
  // The steps work on the card that was started, not on prompted_card, which may name another card
  // by now.
  const int n = card_shown;
  switch (card_step) {
    case IBAR_CARD_IDLE:
      if (prompted_card >= 0 && prompted_card < kCards && mode) {
        card_shown = prompted_card;
        // There is one turning picture per camera preset, 39 for each deck, and the two runs
        // adjoin: preset 38 of the first deck is 0x20000 + 53, preset 0 of the second is 0x20000 +
        // 54.
        const int preset = std::clamp<int>(current_camera_preset, 0, 38);
        NextCardPicture(0x20000 + static_cast<LE_DATA_DataId>(preset + (card_shown < 16 ? 15 : 54)), kHoldEnd);
        card_step = IBAR_CARD_TURNING;
      }
      break;
    case IBAR_CARD_TURNING:
      if (!done) break;
      NextCardPicture(CardPicture(n, 56, 89), kHoldEnd);
      card_step = IBAR_CARD_RISING;
      break;
    case IBAR_CARD_RISING:
      if (!done) break;
      NextCardPicture(CardPicture(n, 24, -8), kHoldEnd);
      UDSOUND_PlayCardClip(n);
      card_step = IBAR_CARD_READ;
      break;
    case IBAR_CARD_READ:
      if (!done) break;
      NextCardPicture(CardPicture(n, 40, 73), kHoldEnd);
      card_step = IBAR_CARD_HELD;
      break;
    case IBAR_CARD_HELD:
      // Ends when the prompt is withdrawn, when it names another card or when the bar's screens
      // are left. Another card is taken up only after the step has returned to idle.
      if (prompted_card == n && mode) break;
      NextCardPicture(CardPicture(n, 72, 105), kRemoveEnd);
      card_step = IBAR_CARD_LEAVING;
      break;
    default:
      // Reached one frame after the leaving picture starts, without waiting for its end. The
      // record is only forgotten, since Stop would cut the animation short.
      card = Element{};  // removed by the sequencer at its end
      card_shown = -1;
      card_step = IBAR_CARD_IDLE;
      break;
  }
}

// ---- 7. Deed strip cards ----
void DrawStripCards() {
  for (int s = 0; s < GAME_SQUARES; ++s) {
    const int lot = GAME_SquareLot(s);
    // Squares that have no lot get no strip card. Pictures are indexed by square, but rectangles
    // and grid positions by lot.
    if (lot < 0) continue;
    const plat::Rect& r = strip_card_rect[lot];
    Place(strip_cards[s], static_cast<LE_DATA_DataId>(strip_card_picture[s]),
          static_cast<std::uint16_t>(256 + strip_grid_position[lot] % 3), r.left, r.top);
  }
}

// ---- 8. Jail cards and the bank's counters ----
void DrawCounter(int which, int number, bool* redrawn) {
  *redrawn = false;
  // A caller learns through redrawn that the bitmap's content changed. Its id stays the same, so
  // Place could not tell by itself.
  if (counter_drawn[which] == number) return;
  counter_drawn[which] = number;
  *redrawn = true;
  const LE_DATA_DataId bitmap = counter_bitmaps[which];
  if (!UDBITMAPS_Usable(bitmap)) return;
  Clear(bitmap);
  LE_GRAFIX_BlitUAP(bitmap, 0, 0, which == 0 ? kHousesCounter : kHotelsCounter);
  char digits[16];
  // Pads to three characters, so 7 becomes two spaces and a 7. The padding is part of the measured
  // width and of what gets centred.
  std::snprintf(digits, sizeof digits, "%*i", 3, number);
  const std::u16string text(digits, digits + std::char_traits<char>::length(digits));
  const int x = (LE_GRAFIX_GetBitmapWidth(bitmap) - LANG_TextWidth(text.c_str())) / 2;
  LANG_DrawText(bitmap, S16(x), 4, kWhite, text.c_str());
}

void DrawJailPlaces() {
  static const int kX[2] = {740, 750}, kY[2] = {506, 525};
  for (int d = 0; d < 2; ++d) {
    LE_DATA_DataId id = 0;
    bool redrawn = false;
    // The two places are shared: the bank shows houses and hotels left, a seat shows the jail card
    // of each deck it holds. Anything else empties them.
    if (StripMode() && ibar_player == IBAR_BANK) {
      DrawCounter(d, d == 0 ? UDIBAR_HousesLeft() : UDIBAR_HotelsLeft(), &redrawn);
      id = counter_bitmaps[d];
    } else if (StripMode() && GAME_IsSeat(ibar_player) && mirror_game_state.decks[d].jail_card_holder == ibar_player) {
      id = kJailCard + static_cast<LE_DATA_DataId>(d);
    }
    if (!UDBITMAPS_Usable(id) && id != 0) id = 0;
    // A repainted counter keeps its id and position, so it has to be forced to restart.
    Place(jail_places[d], id, static_cast<std::uint16_t>(256 + d), kX[d], kY[d], redrawn && id != 0);
  }
}

// ---- 9-11. The offered deed and the deed popups ----
void DrawOfferedDeed() {
  // A negative sprite number means no deed and becomes 0, which Place treats as an empty spot.
  LE_DATA_DataId id = BarMode() ? static_cast<LE_DATA_DataId>(std::max(offered_deed_sprite, 0)) : 0;
  int x = 20, y = 110;
  if (screen_mode == SCREEN_TRADE) {
    x = 596;
    y = 5;
  } else if (screen_mode == SCREEN_STATUS_PANEL) {
    x = 594;
  } else {
    const int seat = mirror_game_state.current_seat;
    const int square = GAME_IsSeat(seat) ? mirror_game_state.seats[seat].square : 0;
    // True for squares ending in 0, 3, 6 or 9. Square 13 gives 3 and then 0, so the deed goes to x
    // 560; square 24 gives 4 and then 1, so it stays at 20.
    if (square % 10 % 3 == 0) x = 560;
  }
  PlaceReleased(offered_deed, id, kOfferedDeedLabel, x, y);
}

// The value rested more than the popup's delay.
bool Rested(std::int32_t value, std::int32_t* last, std::uint32_t* since, std::uint32_t now) {
  // Any change starts the wait again, a change to -1 included. The caller has to ask every frame,
  // or the start time would not follow the value.
  if (value != *last) {
    *last = value;
    *since = now;
    return false;
  }
  return value >= 0 && now - *since > static_cast<std::uint32_t>(IBAR_POPUP_REST_TICKS);
}

void DrawDeedPopups(std::uint32_t now) {
  if (screen_mode != SCREEN_TRADE) trade_hover_deed = -1;
  LE_DATA_DataId id = 0;
  int x = 0;
  if (screen_mode == SCREEN_TRADE && Rested(trade_hover_deed, &trade_hover_value, &trade_hover_since, now)) {
    // One number carries the deed and the side: 12 is square 12 shown at x 0, 1012 is the same
    // square shown at x 600.
    id = UDIBAR_DeedPicture(trade_hover_deed % 100);
    x = trade_hover_deed < 1000 ? 0 : 600;
  } else if (screen_mode != SCREEN_TRADE) {
    // Forgetting the value makes the delay start anew when the trade screen is entered again.
    trade_hover_value = -1;
  }
  PlaceReleased(trade_deed, id, kDeedPopupLabel, x, -2);

  id = 0;
  // Despite its name, hovered_strip_lot holds a square here: it is turned into a lot below and
  // indexes strip_card_picture.
  const int square = StripMode() ? hovered_strip_lot : -1;
  if (Rested(square, &strip_hover_value, &strip_hover_since, now) && square < GAME_SQUARES) {
    const int lot = GAME_SquareLot(square);
    const std::int32_t card_picture = strip_card_picture[square];
    // A popup comes up only for cards drawn in their selectable or payable form; resting on any
    // other card shows nothing.
    const bool offered = lot >= 0 &&
                         (card_picture == IBAR_CARD_SELECTABLE + lot || card_picture == IBAR_CARD_PAYABLE + lot);
    if (offered) id = UDIBAR_DeedPicture(square);
  }
  PlaceReleased(strip_deed, id, kDeedPopupLabel, 540, 130);
}

// ---- 12. Player panels ----
bool PanelEnabled(int i) { return UDIBAR_PanelEnabled(i); }

void DrawPanelText(int i, LE_DATA_DataId picture, bool narrow) {
  const LE_DATA_DataId bitmap = panel_bitmaps[i];
  if (!UDBITMAPS_Usable(bitmap)) return;
  Clear(bitmap);
  LE_FONTS_SetUnderline(0);
  LE_FONTS_SetItalic(0);
  narrow ? Font(7, 400) : Font(11, 600);
  LANG_DrawText(bitmap, 57, 5, kBlack, panel_name_cache[i].c_str());
  char16_t money[UDBRASS_MONEY_CHARS];
  UDBRASS_FormatMoney(panel_cash[i].shown, static_cast<std::int16_t>(display_system), money, 1);
  narrow ? Font(8, 400) : Font(display_system == 2 ? 10 : 11, 600);
  // Right-aligns the cash 7 pixels from the edge of the panel picture, not of the bitmap, which is
  // always made in the wide size. The font must be chosen before the text is measured: a picture
  // of 120 and a text of 40 give x 73.
  const int x = LE_GRAFIX_GetBitmapWidth(picture) - LANG_TextWidth(money) - 7;
  LANG_DrawText(bitmap, S16(x), 18, kBlack, money);
}

void DrawPanels(std::uint32_t now) {
  const int n = GAME_SeatCount();
  const bool narrow = n > 4;
  const bool mode = screen_mode == 1 || screen_mode == 2 || BarMode();
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    UDIBAR_PanelShown& shown = panel_shown[i];
    // Switching a panel off also blanks its shown record, so its return is compared against an
    // empty state and not against what was there before.
    if (!(i < n && PanelEnabled(i) && mode)) {
      Stop(panel_token[i]);
      Stop(panel_picture[i]);
      Stop(panel_bars[i]);
      Stop(panel_text[i]);
      shown = UDIBAR_PanelShown{};
      continue;
    }
    const SeatRecord& seat = mirror_game_state.seats[i];
    const int x = UDIBAR_PanelX(i, n);
    // A hovered panel sits one pixel lower, and the offset goes into all four of its elements.
    const int h = hovered_panel == i ? 1 : 0;
    const LE_DATA_DataId token = kTokenPicture + static_cast<LE_DATA_DataId>(Token(i));
    const LE_DATA_DataId picture = (narrow ? kPanelNarrow : kPanelWide) + static_cast<LE_DATA_DataId>(Colour(i));
    const LE_DATA_DataId bars = seat.square == SQUARE_JAIL && game_running ? kJailBars : 0;
    const bool changed = token != shown.token || picture != shown.panel || bars != shown.bars || x != shown.x;
    const bool moved = 560 + h != shown.y;
    const bool restart = changed || moved;
    const auto label = [i](int base) { return static_cast<std::uint16_t>(base + i); };
    if (restart) {
      Place(panel_token[i], token, label(305), x + 5, 565 + h, true);
      Place(panel_picture[i], picture, label(257), x, 560 + h, true);
      Place(panel_bars[i], bars, label(306), x + 1, 559 + h, true);
    }
    // Called on its own line because the || chain below could short-circuit past it, and the
    // displayed cash would then miss a step.
    const bool cash_moved = UDIBAR_StepPanelCash(&panel_cash[i], seat.cash, now) != 0;
    const std::u16string name = SeatName(i);
    // A mere hover move is absent here: it restarts the elements at the new height but leaves the
    // painted text alone.
    const bool redraw = changed || cash_moved || name != panel_name_cache[i] || narrow != panel_narrow_drawn[i];
    if (redraw) {
      // The cache is filled first because DrawPanelText takes the name from it.
      panel_name_cache[i] = name;
      panel_narrow_drawn[i] = narrow;
      DrawPanelText(i, picture, narrow);
    }
    const LE_DATA_DataId text = UDBITMAPS_Usable(panel_bitmaps[i]) ? panel_bitmaps[i] : 0;
    // New text in an element that stays in place only needs a redraw; a restart is kept for a
    // changed panel, position or bitmap.
    if (restart || panel_text[i].id != text) Place(panel_text[i], text, kPanelTextLabel, x, 560 + h, true);
    else if (redraw && text) LE_SEQNCR_Redraw(text, kPanelTextLabel);
    shown = UDIBAR_PanelShown{token, picture, bars, text, x, 560 + h};
  }
}

// ---- 13-14. The bank panel and the current player ----
void DrawBankPanel() {
  const LE_DATA_DataId id = BarMode() ? kBankPanel : 0;
  Place(bank_panel, id, kBankPanelLabel, IBAR_BANK_PANEL_X, hovered_panel == IBAR_BANK ? 561 : 560);
}

void DrawMarker() {
  const int seat = mirror_game_state.current_seat;
  const bool shown = BarMode() && seat < GAME_SeatCount();
  LE_DATA_DataId token = 0, name = 0;
  if (shown) {
    token = kMarker + static_cast<LE_DATA_DataId>(Token(seat));
    const std::u16string text = SeatName(seat);
    if (UDBITMAPS_Usable(name_bitmaps[seat])) {
      name = name_bitmaps[seat];
      // Each seat has its own name bitmap, so passing the turn merely swaps elements. Painting
      // happens only when that seat's name changes.
      if (text != marker_name_cache[seat]) {
        marker_name_cache[seat] = text;
        Clear(name);
        // Centres the name in 140 pixels: a width of 100 starts at x 20, and a name wider than the
        // plate starts at 0.
        const int x = std::max(0, (kNameWidth - LANG_TextWidth(text.c_str())) / 2);
        LANG_DrawText(name, S16(x), 0, kBlack, text.c_str());
        // Needed only when this bitmap is already on screen; otherwise Place below starts it with
        // the new content.
        if (marker_name.id == name) LE_SEQNCR_Redraw(name, kMarkerLabel);
      }
    }
  }
  Place(marker_token, token, kMarkerLabel, 0, -4, false, kLoopEnd);
  Place(marker_name, name, kMarkerLabel, 336, 530);
}

// Drops the records without telling the sequencer to stop anything, so it suits only setup and
// shutdown, not clearing the bar during play.
void ForgetElements() {
  for (Element* e :
       {&background, &popup, &offered_deed, &trade_deed, &strip_deed, &card, &bank_panel, &marker_token, &marker_name})
    *e = Element{};
  for (Element& e : slot_elements) e = Element{};
  for (Element& e : strip_cards) e = Element{};
  for (Element& e : jail_places) e = Element{};
  for (Element* row : {panel_token, panel_picture, panel_bars, panel_text})
    for (int i = 0; i < GAME_MAX_SEATS; ++i) row[i] = Element{};
}

}  // namespace

bool UDIBAR_PanelEnabled(int seat) {
  if (seat < 0 || seat >= GAME_MAX_SEATS) return false;
  // The two filters add up: with both set, a panel needs a seat that is local and played by the
  // computer.
  if (remove_local_seats_only && !seat_is_local[seat]) return false;
  if (remove_computer_seats_only && !computer_seats[seat]) return false;
  return true;
}

LE_DATA_DataId UDIBAR_SlotFrame(int slot, int frame) {
  if (slot < 0 || slot >= IBAR_SLOTS || frame < 0 || frame > 3) return 0;
  const LE_DATA_DataId base = ibar_inactive && !AlwaysActive(slot) ? IBAR_SLOT_INACTIVE : IBAR_SLOT_ACTIVE;
  // Four consecutive pictures per slot, so slot 5 with frame 2 is 22 past the base. The range
  // check above keeps a slot from reaching its neighbour's pictures.
  return base + static_cast<LE_DATA_DataId>(4 * slot + frame);
}

LE_DATA_DataId UDIBAR_DeedPicture(int square) {
  if (square < 0 || square >= GAME_SQUARES) return 0;
  const int lot = GAME_SquareLot(square);
  if (lot < 0) return 0;
  const int board = std::clamp<int>(display_board, 0, kBoards - 1);
  // Deeds are stored board after board: lot 5 on board 2 lies 5 + 2 * IBAR_STRIP_LOTS past the
  // first. The lot picks the picture, but mirror_game_state.lots is indexed by square.
  const LE_DATA_DataId id = kDeedMortgaged + static_cast<LE_DATA_DataId>(lot + IBAR_STRIP_LOTS * board);
  return mirror_game_state.lots[square].mortgaged ? id : id + kDeedFront;
}

int UDIBAR_HousesLeft() {
  const HouseRules& rules = mirror_game_state.rules;
  int standing = 0;
  // A lot at hotel level has no houses standing. With 32 bank houses, a hotel level of 5 and lots
  // at 3, 4 and 5, 7 are standing and 25 are left.
  for (const LotState& l : mirror_game_state.lots)
    if (l.level < rules.hotel_level) standing += l.level;
  return rules.bank_houses - standing;
}

int UDIBAR_HotelsLeft() {
  const HouseRules& rules = mirror_game_state.rules;
  int standing = 0;
  // Counts one hotel per lot however high its level. The test for a level above 0 keeps empty lots
  // out should the hotel level be 0.
  for (const LotState& l : mirror_game_state.lots)
    if (l.level > 0 && l.level >= rules.hotel_level) ++standing;
  return rules.bank_hotels - standing;
}

void UDIBAR_InitDrawing() {
  // Made anew: bitmaps of an earlier start belong to a data system that may be gone.
  money_popup = MakeBitmap(120, 20);
  counter_bitmaps[0] = MakeBitmap(LE_GRAFIX_GetBitmapWidth(kHousesCounter), LE_GRAFIX_GetBitmapHeight(kHousesCounter));
  counter_bitmaps[1] = MakeBitmap(LE_GRAFIX_GetBitmapWidth(kHotelsCounter), LE_GRAFIX_GetBitmapHeight(kHotelsCounter));
  for (int i = 0; i < GAME_MAX_SEATS; ++i) {
    // Sized for the wide panel, so one bitmap serves both layouts when the number of seats
    // changes.
    panel_bitmaps[i] = MakeBitmap(LE_GRAFIX_GetBitmapWidth(kPanelWide), LE_GRAFIX_GetBitmapHeight(kPanelWide));
    name_bitmaps[i] = MakeBitmap(LE_GRAFIX_GetBitmapWidth(kNamePlate), LE_GRAFIX_GetBitmapHeight(kNamePlate));
  }
  ForgetElements();
  for (std::u16string& s : panel_name_cache) s.assign(1, u'\xFFFF');  // never a name: the first frame draws
  for (std::u16string& s : marker_name_cache) s.assign(1, u'\xFFFF');
  for (bool& b : panel_narrow_drawn) b = false;
  for (UDIBAR_PanelShown& p : panel_shown) p = UDIBAR_PanelShown{};
  std::fill(ibar_slot_state, ibar_slot_state + IBAR_SLOTS, -1);
  std::fill(ibar_slot_picture, ibar_slot_picture + IBAR_SLOTS, 0);
  // A value no counter is expected to show, which makes the first comparison in DrawCounter fail
  // and the bitmap get painted.
  counter_drawn[0] = counter_drawn[1] = -12345;
  card_step = IBAR_CARD_IDLE;
  card_shown = -1;
  prompted_card = -1;
  money_popup_shown = false;
  money_popup_new_text = 0;
  // Dates the start back by the full display time, so the popup counts as expired from the
  // beginning.
  money_popup_tick = static_cast<std::int32_t>(Now() - IBAR_MONEY_POPUP_TICKS);
  trade_hover_deed = trade_hover_value = strip_hover_value = -1;
}

// Frees the bitmaps made by UDIBAR_InitDrawing, which has to run again before the bar can paint
// its texts.
void UDIBAR_Shutdown() {
  Free(money_popup);
  for (LE_DATA_DataId& id : counter_bitmaps) Free(id);
  for (LE_DATA_DataId& id : panel_bitmaps) Free(id);
  for (LE_DATA_DataId& id : name_bitmaps) Free(id);
  ForgetElements();
}

void UDIBAR_Advance(std::uint32_t) {}

void UDIBAR_Update() {
  // Read once, so that all timed steps of this frame agree on the time.
  const std::uint32_t now = Now();
  Font(12, 700);
  UDIBAR_AdoptRequestedState();
  DrawBackground();
  UDIBAR_WantSlots();
  // While cash is being raised the popup is held one tick short of expiry. Once the state is left
  // this line stops renewing it and it runs out.
  if (ibar_requested_state == IBAR_RAISE_CASH || ibar_requested_state == IBAR_HOTEL_BREAK_UP)
    money_popup_tick = static_cast<std::int32_t>(now) - (IBAR_MONEY_POPUP_TICKS - 1);
  if (ibar_state == IBAR_RAISE_CASH) UDIBAR_RaiseCashLine(ibar_player);
  DrawMoneyPopup(now);
  DrawSlots();
  // Must follow DrawSlots, which detects a switch by comparing these two; ibar_redraw is likewise
  // valid for just one pass.
  ibar_last_inactive = ibar_inactive;
  ibar_redraw = 0;
  DrawCard();
  UDIBAR_UpdateStripCards();
  DrawStripCards();
  DrawJailPlaces();
  DrawOfferedDeed();
  DrawDeedPopups(now);
  DrawPanels(now);
  // DrawPanelText leaves its own size and weight behind, and DrawMarker measures and draws names
  // without choosing a font.
  Font(12, 700);
  DrawBankPanel();
  DrawMarker();
  // A quit popup left unanswered for the timeout is answered with no.
  if (quit_popup_open && static_cast<std::int32_t>(now) - quit_popup_tick >= IBAR_QUIT_TIMEOUT_TICKS)
    UDIBAR_AnswerQuitPopup(false);
  UDTABS_Update();
}
