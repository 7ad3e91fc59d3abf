// The trade screen as drawn on the engine's memory display with the built
// data set: the deeds by colour group, the deed sliding into an offer, the
// cash plates, and nothing left behind once the screen is left.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "TrevLib/L_Input.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Timers.h"
#include "drawn_screen_fixture.h"
#include "game/core/GameNotify.h"
#include "game/core/LotNames.h"
#include "game/core/MessageCodes.h"
#include "game/core/MessageViews.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEDraw.h"
#include "game/screens/UDTRADEInput.h"
#include "golden.h"
#include "trade_deed_point.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr std::uint32_t kStart = 200000;

GameMessage Offer(std::int32_t giver, std::int32_t receiver, std::int32_t kind, std::int32_t value) {
  return GAME_MakeMessage(ACTION_SET_TRADE_ITEM, static_cast<std::uint8_t>(giver), SEAT_HOST, giver, receiver, kind,
                          value, 0);
}

class TradeDrawing : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_pat.dat", 3));
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_main.dat", 2, 0, nullptr));
    LE_FONTS_SaveFont(0);
    NET_Reset();
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    display_board = 0;
    RULE_LoadLotNames(mirror_game_state.rules);
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    for (CardDeck& d : mirror_game_state.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
    for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    display_system = 0;
    timers_clock = kStart;
    screen_mode = SCREEN_BOARD;
    ibar_player = 0;
    UDTRADE_Init();
  }
  void TearDown() override {
    UDTRADE_Shutdown();
    for (LotInfo& l : lot_info_table) l.name = nullptr;  // the texts go with the display
    NET_Reset();
    screen_mode = SCREEN_INTRO;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    StopScreen();
  }

  // Two parties: Ada (seat 0, a person here) and Drone B (seat 1, a computer
  // player), a third seat looking on; their lots and jail cards.
  static void Parties() {
    static const char16_t* const kNames[] = {u"Ada", u"Drone B", u"Cyd"};
    mirror_game_state.seat_count = 3;
    for (int s = 0; s < 3; ++s) {
      SeatRecord& r = mirror_game_state.seats[s];
      std::u16string name = kNames[s];
      std::copy(name.begin(), name.end(), r.name);
      r.name[name.size()] = 0;
      r.token = static_cast<std::uint8_t>(s * 3);
      r.colour = static_cast<std::uint8_t>(s);
      r.cash = 1500 - 260 * s;
      r.square = 0;
    }
    mirror_game_state.seats[1].kind = 1;
    seat_is_local[0] = local_human_seats[0] = 1;
    for (int q : {1, 3, 5, 6, 8, 9, 11, 12}) mirror_game_state.lots[q].owner = 0;
    mirror_game_state.lots[11].mortgaged = 1;
    for (int q : {21, 23, 24, 26, 27, 39}) mirror_game_state.lots[q].owner = 1;
    mirror_game_state.lots[27].mortgaged = 1;
    mirror_game_state.decks[0].jail_card_holder = 1;
    mirror_game_state.decks[1].jail_card_holder = 0;
  }
  // The trade Ada prepares with Drone B, on the screen.
  static void OpenTrade() {
    screen_mode = SCREEN_TRADE;
    trade_sender_seat = trade_proposer = 0;
    trade_partner = 1;
    trade_pair_code = TRADE_NO_PAIR;
    trade_locked = 0;
    trade_screen_hidden = 0;  // as the update leaves it on entering the screen
    UDTRADE_Redraw();
  }
  static void Store(GameMessage item) {
    UDTRADE_StoreTradeItem(&item);
    UDTRADE_Redraw();
  }
  static void StoreSettled(GameMessage item) {
    Store(item);
    Frame(1);
    SettleSlides();
  }
  // Every deed slide run to its end.
  static void SettleSlides() {
    for (int i = 0; i < 40 && trade_slide_step; ++i) {
      timers_clock = timers_clock + TRADE_SLIDE_STEP_MS + 1;
      UDTRADE_StepSlide();
      Frame(1);
    }
  }
  static bool Shows(LE_DATA_DataId id, int label) {
    return LE_SEQNCR_GetElementInfo(id, static_cast<std::uint16_t>(label), 0, nullptr, nullptr, nullptr, nullptr,
                                    nullptr) != 0;
  }
  // Where an element is (its origin), or -1, -1.
  static std::pair<int, int> Place(LE_DATA_DataId id, int label) {
    LE_SEQNCR_Position2DRecord p;
    if (!LE_SEQNCR_GetElementInfo(id, static_cast<std::uint16_t>(label), 0, nullptr, &p, nullptr, nullptr, nullptr))
      return {-1, -1};
    return {static_cast<int>(p.world_matrix.m[2][0]), static_cast<int>(p.world_matrix.m[2][1])};
  }
  // The pointer moved to x, y, as the engine tells the screen.
  static void PointAt(int x, int y) {
    mouse_x = static_cast<std::int16_t>(x);
    mouse_y = static_cast<std::int16_t>(y);
    LE_QUEUE_MessageRecord m{};
    m.type = UIMSG_MOUSE_MOVE;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    UDTRADE_HandleEvent(&m);
  }
  static bool DeedPoint(int area, int square, int* x, int* y) { return TradeDeedPoint(area, square, x, y); }
  // The control bar's frames, a tick each.
  static void BarTicks(int n) {
    for (int i = 0; i < n; ++i) {
      timers_clock = timers_clock + 1;
      UDIBAR_Update();
      Frame(1);
    }
  }
  static int DeedLabel(int stack, int square) {
    return TRADE_LABEL_DEEDS + TRADE_LABEL_STEP * stack + trade_stacks[stack].label[square];
  }
};

// A trade with lots of three colour groups in the offers, cash after the
// trade on both sides, cash offered by the proposer and a jail card offered
// by the partner; and the same trade locked, as the partner reviews it.
TEST_F(TradeDrawing, GoldenPicturesOfAnOfferBeingMadeAndOfTheLockedOffer) {
  Parties();
  // Deals are allowed, and the proposer has a future-rent deal on the partner's reds.
  mirror_game_state.rules.future_rent_deals = mirror_game_state.rules.immunity_deals = 1;
  DealRecord& deal = mirror_game_state.deals[0];
  deal = DealRecord{.lot_mask = lot_bit_table[23] | lot_bit_table[24],
                    .grantor = 1,
                    .receiver = 0,
                    .deal_kind = DEAL_FUTURE_RENT,
                    .is_pending = 0,
                    .uses = 3};
  // The partner has built: two houses on one lot, a hotel on another.
  mirror_game_state.lots[39].level = 2;
  mirror_game_state.lots[24].level = 5;
  OpenTrade();
  StoreSettled(Offer(0, 1, TRADE_ITEM_LOT, 5));
  StoreSettled(Offer(0, 1, TRADE_ITEM_LOT, 6));
  StoreSettled(Offer(0, 1, TRADE_ITEM_LOT, 8));
  StoreSettled(Offer(0, 1, TRADE_ITEM_CASH, 150));
  StoreSettled(Offer(1, 0, TRADE_ITEM_LOT, 21));
  StoreSettled(Offer(1, 0, TRADE_ITEM_LOT, 27));
  StoreSettled(Offer(1, 0, TRADE_ITEM_JAIL_CARD, 0));
  Frame(1);
  SettleSlides();
  FillRender(0);
  LE_GRAFIX_InvalidateRect(nullptr);
  Frame(0);
  const plat::RgbaImage shown = Screen();
  EXPECT_TRUE(MatchesGolden("trade/offer_being_made", shown));
  // What a card says, read off the screen at a point of the card of a square in an area.
  const auto colour_at = [&shown](int area, int square, int dx, int dy) {
    const int x = trade_area_origin[area][0] + trade_stacks[area].rect[square][0] + dx;
    const int y = trade_area_origin[area][1] + trade_stacks[area].rect[square][1] + dy;
    const std::uint8_t* p = &shown.pixels[(static_cast<std::size_t>(y) * shown.width + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto reddish = [](std::array<int, 3> c) { return c[0] > c[1] + 60 && c[0] > c[2] + 60; };
  const auto greenish = [](std::array<int, 3> c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; };
  // A mortgaged lot (27, offered) keeps its group's band, the same as the
  // unmortgaged lot of its group (26, held), and its card says it on a red stamp.
  EXPECT_EQ(colour_at(TRADE_AREA_PARTNER_OFFERS, 27, 8, 6), colour_at(TRADE_AREA_PARTNER_HOLDS, 26, 8, 6));
  EXPECT_TRUE(reddish(colour_at(TRADE_AREA_PARTNER_OFFERS, 27, 4, 38)));
  EXPECT_FALSE(reddish(colour_at(TRADE_AREA_PARTNER_HOLDS, 26, 4, 38)));
  // The buildings stand at the foot of the card: green houses from the right, a red hotel.
  EXPECT_TRUE(greenish(colour_at(TRADE_AREA_PARTNER_HOLDS, 39, 28, 37)));
  EXPECT_TRUE(greenish(colour_at(TRADE_AREA_PARTNER_HOLDS, 39, 20, 37)));
  EXPECT_FALSE(greenish(colour_at(TRADE_AREA_PARTNER_HOLDS, 39, 12, 37))) << "two houses, not three";
  EXPECT_TRUE(reddish(colour_at(TRADE_AREA_PARTNER_HOLDS, 24, 26, 37)));
  EXPECT_FALSE(reddish(colour_at(TRADE_AREA_PARTNER_HOLDS, 26, 26, 37))) << "no buildings";

  // No deed lies over another, in the holdings or the offers, so each card's name can be read.
  for (int area = 0; area < TRADE_AREAS; ++area) {
    const DeedStack& s = trade_stacks[area];
    for (int a = 0; a < GAME_SQUARES; ++a)
      for (int b = a + 1; b < GAME_SQUARES; ++b) {
        if (!s.picture[a] || !s.picture[b]) continue;
        const bool apart = s.rect[a][2] <= s.rect[b][0] || s.rect[b][2] <= s.rect[a][0] ||
                           s.rect[a][3] <= s.rect[b][1] || s.rect[b][3] <= s.rect[a][1];
        EXPECT_TRUE(apart) << "area " << area << ": squares " << a << " and " << b;
      }
  }
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PROPOSER], 1500 - 150);
  EXPECT_EQ(trade_cash_values[TRADE_CASH_PARTNER], 1240 + 150);

  trade_locked = 1;
  UDTRADE_Redraw();
  Frames(40);
  FillRender(0);
  LE_GRAFIX_InvalidateRect(nullptr);
  Frame(0);
  EXPECT_TRUE(MatchesGolden("trade/offer_locked", Screen()));
}

// House rules without deals: no deal picker ever opens, and the pickers'
// panel in the top-right corner says so rather than standing empty.
TEST_F(TradeDrawing, WithoutDealsThePickersPanelSaysSo) {
  Parties();
  mirror_game_state.rules.future_rent_deals = mirror_game_state.rules.immunity_deals = 0;
  OpenTrade();
  Frames(40);
  FillRender(0);
  LE_GRAFIX_InvalidateRect(nullptr);
  Frame(0);
  EXPECT_TRUE(MatchesGolden("trade/no_deals", Screen()));
}

// A partner's mortgaged lot taken into the offer slides from the partner's
// holdings to the partner's offer a quarter of the way at a time, about 25 ms
// apart, in its mortgaged picture, and then shows in its column.
TEST_F(TradeDrawing, ADeedTakenIntoTheOfferSlidesThereInThreeSteps) {
  Parties();
  OpenTrade();
  Frame(1);
  const LE_DATA_DataId mortgaged = UDTRADE_DeedCard(27, true);
  const int held_label = DeedLabel(TRADE_AREA_PARTNER_HOLDS, 27);
  const auto from = Place(mortgaged, held_label);
  ASSERT_NE(from.first, -1);
  trade_slide_request = 27;  // as the input asks when the deed is clicked
  Store(Offer(1, 0, TRADE_ITEM_LOT, 27));
  Frame(1);
  const int slide_label = TRADE_LABEL_SLIDE + TRADE_LABEL_STEP * TRADE_AREA_PARTNER_OFFERS;
  EXPECT_FALSE(Shows(mortgaged, held_label));
  EXPECT_FALSE(Shows(mortgaged, DeedLabel(TRADE_AREA_PARTNER_OFFERS, 27)));
  const int to_x = trade_area_origin[TRADE_AREA_PARTNER_OFFERS][0] +
                   trade_stacks[TRADE_AREA_PARTNER_OFFERS].rect[27][0];
  const int to_y = trade_area_origin[TRADE_AREA_PARTNER_OFFERS][1] +
                   trade_stacks[TRADE_AREA_PARTNER_OFFERS].rect[27][1];
  const int dx = (to_x - from.first) / 4, dy = (to_y - from.second) / 4;
  std::vector<std::pair<int, int>> seen;
  for (int step = 0; step < 8 && Shows(mortgaged, slide_label); ++step) {
    seen.push_back(Place(mortgaged, slide_label));
    timers_clock = timers_clock + 10;  // not yet a step
    UDTRADE_StepSlide();
    timers_clock = timers_clock + 15;
    UDTRADE_StepSlide();
    Frame(1);
  }
  const std::vector<std::pair<int, int>> expected = {{from.first + dx, from.second + dy},
                                                     {from.first + 2 * dx, from.second + 2 * dy},
                                                     {from.first + 3 * dx, from.second + 3 * dy}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(trade_slide_step, 0);
  EXPECT_EQ(Place(mortgaged, DeedLabel(TRADE_AREA_PARTNER_OFFERS, 27)), std::make_pair(to_x, to_y));
}

// The cash-offered plate of a side shows only while that side offers cash;
// the partner's plates only with a partner.
TEST_F(TradeDrawing, CashPlatesShowWhileTheirValueMeansSomething) {
  Parties();
  OpenTrade();
  Frame(1);
  const auto icon = [](int plate) { return Shows(TRADE_PIC_CASH_ICON, TRADE_LABEL_CASH_ICONS + plate); };
  EXPECT_TRUE(icon(TRADE_CASH_PROPOSER));
  EXPECT_TRUE(icon(TRADE_CASH_PARTNER));
  EXPECT_FALSE(icon(TRADE_CASH_PROPOSER_OFFERS));
  EXPECT_FALSE(icon(TRADE_CASH_PARTNER_OFFERS));
  Store(Offer(1, 0, TRADE_ITEM_CASH, 75));
  Frame(1);
  EXPECT_FALSE(icon(TRADE_CASH_PROPOSER_OFFERS));
  EXPECT_TRUE(icon(TRADE_CASH_PARTNER_OFFERS));
  EXPECT_EQ(trade_cash_shown[TRADE_CASH_PARTNER_OFFERS], 75);
  Store(Offer(0, 1, TRADE_ITEM_CASH, 20));
  Frame(1);
  EXPECT_TRUE(icon(TRADE_CASH_PROPOSER_OFFERS));
  EXPECT_FALSE(icon(TRADE_CASH_PARTNER_OFFERS));
  // Without a partner only the proposer's plate.
  UDTRADE_ResetOffer();
  trade_sender_seat = trade_proposer = 0;
  trade_partner = TRADE_NO_SEAT;
  UDTRADE_Redraw();
  Frame(1);
  EXPECT_TRUE(icon(TRADE_CASH_PROPOSER));
  EXPECT_FALSE(icon(TRADE_CASH_PARTNER));
}

// Leaving the trade screen, even with a deed caught mid-slide, takes every
// element it started down: the display is left black.
TEST_F(TradeDrawing, LeavingTheScreenMidSlideLeavesNothingShown) {
  Parties();
  OpenTrade();
  Store(Offer(0, 1, TRADE_ITEM_JAIL_CARD, 1));
  Store(Offer(0, 1, TRADE_ITEM_CASH, 10));
  Frame(1);
  trade_slide_request = 9;
  Store(Offer(0, 1, TRADE_ITEM_LOT, 9));
  Frame(1);
  ASSERT_NE(trade_slide_step, 0);
  const LE_DATA_DataId screen_pictures[] = {TRADE_PIC_BACKGROUND, TRADE_PIC_FRAME,
                                            TRADE_PIC_PROPOSER_SIDE + mirror_game_state.seats[0].colour};
  for (const LE_DATA_DataId id : screen_pictures) EXPECT_NE(LE_DATA_GetPointer(id), nullptr) << id;
  screen_mode = SCREEN_BOARD;
  UDTRADE_Update();
  Frames(40);
  FillRender(0);
  LE_GRAFIX_InvalidateRect(nullptr);
  Frame(0);
  const plat::RgbaImage shown = Screen();
  int lit = 0;
  for (std::size_t i = 0; i + 3 < shown.pixels.size(); i += 4)
    if (shown.pixels[i] || shown.pixels[i + 1] || shown.pixels[i + 2]) ++lit;
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(trade_slide_step, 0);
  EXPECT_EQ(trade_shown_pair, TRADE_NO_PAIR);
  for (const LE_DATA_DataId id : screen_pictures)
    EXPECT_EQ(LE_DATA_GetPointer(id), nullptr) << "the screen's pictures leave the data cache with it: " << id;
}

// The deed under the resting pointer pops up on the control bar's deed
// popup, on the side the pickers leave free, after the rest the bar waits;
// the pointer leaving the deed takes it down. A mortgaged lot pops up on its
// mortgaged side; a deed in an offer pops up as well as a held one.
TEST_F(TradeDrawing, TheDeedUnderTheRestingPointerPopsUpAndGoesWhenThePointerLeaves) {
  Parties();
  UDIBAR_Init();
  OpenTrade();
  StoreSettled(Offer(0, 1, TRADE_ITEM_LOT, 5));
  Frame(1);
  constexpr LE_DATA_DataId kMortgagedSide = 0x50B53, kFrontSide = 0x50B53 + 381;
  constexpr int kPopupLabel = 1003;
  struct Case {
    int area, square;
    bool picker_open;
    LE_DATA_DataId deed;
    int x;  // where the popup shows
  };
  const Case cases[] = {
      {TRADE_AREA_PROPOSER_HOLDS, 1, false, kFrontSide + static_cast<LE_DATA_DataId>(GAME_SquareLot(1)), 600},
      {TRADE_AREA_PARTNER_HOLDS, 27, false, kMortgagedSide + static_cast<LE_DATA_DataId>(GAME_SquareLot(27)), 600},
      {TRADE_AREA_PROPOSER_OFFERS, 5, false, kFrontSide + static_cast<LE_DATA_DataId>(GAME_SquareLot(5)), 600},
      {TRADE_AREA_PARTNER_HOLDS, 21, true, kFrontSide + static_cast<LE_DATA_DataId>(GAME_SquareLot(21)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "area " << c.area << ", square " << c.square);
    trade_picker_open[TRADE_PICKER_FUTURE_RENT] = c.picker_open ? 1 : 0;
    int x = 0, y = 0;
    ASSERT_TRUE(DeedPoint(c.area, c.square, &x, &y));
    PointAt(x, y);
    EXPECT_EQ(trade_hover_deed, c.area * 100 + c.square + (c.picker_open ? 0 : 1000));
    BarTicks(IBAR_POPUP_REST_TICKS);
    EXPECT_FALSE(Shows(c.deed, kPopupLabel)) << "not before the pointer rested";
    BarTicks(2);
    ASSERT_TRUE(Shows(c.deed, kPopupLabel));
    EXPECT_EQ(Place(c.deed, kPopupLabel).first, c.x);
    // The half-second redraw keeps the hover while the pointer stays.
    UDTRADE_Redraw();
    BarTicks(1);
    EXPECT_TRUE(Shows(c.deed, kPopupLabel));
    PointAt(400, 150);
    EXPECT_EQ(trade_hover_deed, TRADE_NO_HOVER);
    BarTicks(1);
    EXPECT_FALSE(Shows(c.deed, kPopupLabel)) << "the pointer left the deed";
  }
  trade_picker_open[TRADE_PICKER_FUTURE_RENT] = 0;
  // The cash keypad lies over the screen: nothing under it pops up.
  int x = 0, y = 0;
  ASSERT_TRUE(DeedPoint(TRADE_AREA_PROPOSER_HOLDS, 1, &x, &y));
  trade_keypad_open = 1;
  PointAt(x, y);
  EXPECT_EQ(trade_hover_deed, TRADE_NO_HOVER);
  trade_keypad_open = 0;
  // The redraw reads the resting pointer: the keypad closed, its deed is hovered without a move.
  UDTRADE_Redraw();
  EXPECT_EQ(trade_hover_deed, 1000 + TRADE_AREA_PROPOSER_HOLDS * 100 + 1);
  screen_mode = SCREEN_BOARD;
  UDTRADE_Redraw();
  EXPECT_EQ(trade_hover_deed, TRADE_NO_HOVER) << "off the trade screen";
  UDIBAR_Shutdown();
}

}  // namespace
