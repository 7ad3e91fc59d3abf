// The trade screen's input as drawn on the engine's sequencer with the
// built data set: the partner list, the cash keypad with a pressed button,
// and the two deal pickers in the middle of their work, as golden pictures.
#include <gtest/gtest.h>

#include <string>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "drawn_screen_fixture.h"
#include "game/core/GameNotify.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEInput.h"
#include "golden.h"

namespace {

// Drives the trade screen's own drawing and press handling over one fixed position and compares
// cut-outs of the rendered screen with stored pictures. SetUp builds a four-seat mirror game in
// which seat 0 trades with seat 1. A test then opens one panel, sends presses straight to the
// screen's event handler and takes a shot. The position lives in globals shared with the board,
// sound and network code, so TearDown puts back the deed names, local-seat flags and screen mode.
constexpr int kW = 800, kH = 560;
constexpr std::uint16_t kPanelLabel = 148;

class TradePictures : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside StartScreen returns only from StartScreen; the wrapper makes SetUp
    // stop there too.
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_main.dat", 2));
    ASSERT_TRUE(LE_DATA_InitDatafile(ESTATORY_GAME_DIR "/Dat_Est/dat_pat.dat", 3, 0, nullptr));
    NET_Reset();
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    // Set after the defaults, which would otherwise overwrite both switches.
    mirror_game_state.rules.future_rent_deals = mirror_game_state.rules.immunity_deals = 1;
    // Seat 0 is a real seat, so the zeroed state would give it every lot; "nobody" has to be
    // written out.
    for (LotState& l : mirror_game_state.lots) l.owner = l.receiver = SEAT_NONE;
    for (CardDeck& d : mirror_game_state.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
    for (DealRecord& d : mirror_game_state.deals) d.receiver = SEAT_NONE;
    static const char16_t* const kNames[] = {u"Ada", u"Drone B", u"Cyd", u"Dot"};
    mirror_game_state.seat_count = 4;
    for (int s = 0; s < 4; ++s) {
      SeatRecord& r = mirror_game_state.seats[s];
      std::u16string name = kNames[s];
      // The copy brings no terminator and checks no length: the name and the zero added below must
      // fit the field.
      std::copy(name.begin(), name.end(), r.name);
      r.name[name.size()] = 0;
      r.token = static_cast<std::uint8_t>(s * 3);
      r.colour = static_cast<std::uint8_t>(s);
      r.cash = 1500;
    }
    // Static because lot_info_table keeps the raw c_str pointers after SetUp returns.
    static const std::u16string kLots[] = {u"Harbour Lane", u"Mill Street", u"Orchard Way", u"Quarry Road",
                                           u"Tannery Row"};
    // TearDown repeats this list in the same order, since saved_names_ is matched to squares by
    // index alone.
    const int squares[] = {1, 3, 6, 8, 9};
    for (int i = 0; i < 5; ++i) {
      saved_names_[i] = lot_info_table[squares[i]].name;
      lot_info_table[squares[i]].name = kLots[i].c_str();
    }
    for (int q : {1, 3}) mirror_game_state.lots[q].owner = 0;
    for (int q : {6, 8, 9}) mirror_game_state.lots[q].owner = 1;
    seat_is_local[0] = local_human_seats[0] = 1;
    UDSOUND_Init();
    UDTRADE_Init();
    screen_mode = SCREEN_TRADE;
    // Mode and parties are written directly: with four seats playing, the normal entry would leave
    // the partner to be chosen.
    trade_screen_hidden = 0;
    trade_proposer = trade_sender_seat = 0;
    trade_partner = 1;
    // Proposer x 10 + partner: 0 x 10 + 1 = 1, while proposer 2 with partner 0 gives 20.
    trade_pair_code = 1;
    UDTRADE_Redraw();
  }
  void TearDown() override {
    const int squares[] = {1, 3, 6, 8, 9};
    for (int i = 0; i < 5; ++i) lot_info_table[squares[i]].name = saved_names_[i];
    UDTRADE_ResetOffer();
    screen_mode = SCREEN_BOARD;
    // Runs with the mode already off the trade screen, so that the screen clears its view before
    // the shutdowns below.
    UDTRADE_Update();
    UDTRADE_Shutdown();
    UDSOUND_Shutdown();
    NET_Reset();
    seat_is_local[0] = local_human_seats[0] = 0;
    screen_mode = SCREEN_INTRO;
    StopScreen();
  }
  // Pixels are 4 bytes, row after row: in an 800-wide image, pixel (10, 2) starts at (2 x 800 +
  // 10) x 4 = 6440. Nothing is clipped, so the rectangle must lie inside the source.
  static plat::RgbaImage Crop(const plat::RgbaImage& s, int x, int y, int w, int h) {
    plat::RgbaImage out;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int r = 0; r < h; ++r)
      std::copy_n(&s.pixels[(static_cast<std::size_t>(y + r) * s.width + x) * 4], static_cast<std::size_t>(w) * 4,
                  &out.pixels[static_cast<std::size_t>(r) * w * 4]);
    return out;
  }
  static plat::RgbaImage Shot(int x, int y, int w, int h) {
    // The fixed ground colour goes in before the frame is drawn, so pixels of an earlier shot
    // cannot leak into the picture.
    FillRender(0x203040);
    LE_GRAFIX_InvalidateRect(nullptr);
    Frame(1);
    return Crop(Screen(), x, y, w, h);
  }
  // Bypasses the message queue, so the press has been handled on return. No button release
  // follows.
  static void Press(int x, int y) {
    LE_QUEUE_MessageRecord m{};
    m.type = UIMSG_LEFT_BUTTON_DOWN;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    UDTRADE_HandleEvent(&m);
  }
  // Scans the area row by row for the first point the hit test reports as this deed, so tests need
  // no fixed coordinates and overlapping deeds are respected. Square 6 in area 2 would be code
  // 206.
  static void PressDeed(int area, int square) {
    const int ox = trade_area_origin[area][0], oy = trade_area_origin[area][1];
    for (int y = oy; y < oy + TRADE_AREA_H; ++y)
      for (int x = ox; x < ox + TRADE_AREA_W; ++x)
        if (UDTRADE_HitTestDeedStacks(x, y) == area * 100 + square) return Press(x, y);
    // Not fatal: the calling test runs on, and its row count check then stops it.
    ADD_FAILURE() << "no deed of square " << square << " in area " << area;
  }
  const char16_t* saved_names_[5] = {};
};

TEST_F(TradePictures, ThePartnerList) {
  trade_partner = TRADE_NO_SEAT;
  UDTRADE_OpenPartnerList();
  EXPECT_TRUE(MatchesGolden("trade/partner_list", Shot(TRADE_LIST_X, TRADE_LIST_Y, TRADE_LIST_W, TRADE_LIST_H)));
}

TEST_F(TradePictures, TheKeypadAndItsPressedButton) {
  UDTRADE_OpenCashEntry(TRADE_SIDE_PROPOSER);
  EXPECT_TRUE(MatchesGolden("trade/keypad", Shot(0, TRADE_KEYPAD_Y, 200, TRADE_KEYPAD_H)));
  const TradeRect& r = trade_keypad_rects[TRADE_KEY_ACCEPT];
  // Key rectangles are relative to the keypad's origin; 2 units in keeps the press off the key's
  // edge.
  Press(trade_keypad_x + r.left + 2, trade_keypad_y + r.top + 2);
  EXPECT_TRUE(MatchesGolden("trade/keypad_accept_pressed", Shot(0, TRADE_KEYPAD_Y, 200, TRADE_KEYPAD_H)));
  // The pressed picture plays once; then the next redraw closes the keypad.
  Frames(20);
  UDTRADE_Redraw();
  EXPECT_EQ(trade_keypad_open, 0);
}

// The help panel's deal buttons are drawn on the hot spots that start a
// deal: the button's brass frame runs round each hot spot, its face fills
// it, and a press in the middle of what is drawn opens that deal's picker.
TEST_F(TradePictures, TheDealButtonsAreDrawnWhereAPressStartsADeal) {
  // Taken from the origin at full width, so screen coordinates index it directly.
  const plat::RgbaImage screen = Shot(0, 0, kW, kH);
  const auto rgb = [&](int x, int y) { return &screen.pixels[(static_cast<std::size_t>(y) * kW + x) * 4]; };
  const auto brass = [&](int x, int y) {
    const std::uint8_t* p = rgb(x, y);
    // Red must be bright and well above blue, green somewhat above blue: (180, 140, 60) passes,
    // (60, 80, 120) fails.
    return p[0] > 110 && p[0] > p[2] + 60 && p[1] > p[2] + 20;
  };
  const struct {
    int spot, picker;
  } buttons[] = {{TRADE_SPOT_NEW_FUTURE_RENT, TRADE_PICKER_FUTURE_RENT},
                 {TRADE_SPOT_NEW_IMMUNITY, TRADE_PICKER_IMMUNITY}};
  for (const auto& b : buttons) {
    const TradeRect& r = trade_hot_spots[b.spot][0];
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    // Right and bottom are exclusive, so the last drawn column and row are one less.
    EXPECT_TRUE(brass(mx, r.top) && brass(mx, r.bottom - 1) && brass(r.left, my) && brass(r.right - 1, my))
        << "spot " << b.spot << ": no button frame round the hot spot";
    EXPECT_FALSE(brass(mx, r.top - 2) || brass(r.left - 2, my)) << "spot " << b.spot << ": the button is larger";
    const std::uint8_t* face = rgb(r.left + 4, my);
    EXPECT_GT(face[2], face[0]) << "spot " << b.spot << ": the button's face";
    // Closes what the previous round opened, so the open flag below can only come from this press.
    for (int p = 0; p < TRADE_PICKERS; ++p) UDTRADE_ClosePicker(p);
    Press(mx, my);
    EXPECT_EQ(trade_picker_open[b.picker], 1) << "spot " << b.spot;
    EXPECT_EQ(trade_picker_mode[b.picker], DEAL_PICKER_START);
  }
}

TEST_F(TradePictures, TheFutureRentPickerChoosingLots) {
  trade_picker_mode[TRADE_PICKER_FUTURE_RENT] = DEAL_PICKER_START;
  UDTRADE_ShowFutureRentPicker(TRADE_SIDE_PARTNER);
  Press(100, 400);  // the proposer receives
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 6);
  PressDeed(TRADE_AREA_PARTNER_HOLDS, 9);
  ASSERT_EQ(trade_picker_row_count, 2);
  LE_SEQNCR_StartXY(trade_picker_panel, kPanelLabel, TRADE_PICKER_X, TRADE_PICKER_Y);
  EXPECT_TRUE(MatchesGolden("trade/future_rent_picker", Shot(TRADE_PICKER_X, 0, TRADE_PICKER_W, TRADE_PICKER_H)));
  // The picture check above is an EXPECT, so the panel is stopped even when the picture differs.
  LE_SEQNCR_Stop(trade_picker_panel, kPanelLabel);
}

TEST_F(TradePictures, TheImmunityPickerHandingOverAMarkedDeal) {
  // Takes the first record without a receiver. Writing receiver 0 marks it used, so three calls
  // fill three records, each an immunity granted by seat 1 to seat 0.
  auto live = [](int uses, int square) {
    for (DealRecord& d : mirror_game_state.deals)
      if (d.receiver == SEAT_NONE) {
        d = DealRecord{lot_bit_table[square], 1, 0, DEAL_IMMUNITY, 0, uses};
        return;
      }
  };
  live(7, 6);
  live(12, 8);
  live(3, 9);
  // Brings the screen's view up to date with the new deals before the picker opens.
  UDTRADE_Redraw();
  trade_picker_mode[TRADE_PICKER_IMMUNITY] = DEAL_PICKER_HAND_OVER;
  UDTRADE_ShowImmunityPicker(TRADE_SIDE_PROPOSER);
  ASSERT_EQ(trade_picker_row_count, 3);
  Press(700, 134);  // the second row marked
  LE_SEQNCR_StartXY(trade_picker_panel, kPanelLabel, TRADE_PICKER_X, TRADE_PICKER_Y);
  EXPECT_TRUE(MatchesGolden("trade/immunity_picker", Shot(TRADE_PICKER_X, 0, TRADE_PICKER_W, TRADE_PICKER_H)));
  LE_SEQNCR_Stop(trade_picker_panel, kPanelLabel);
}

}  // namespace
