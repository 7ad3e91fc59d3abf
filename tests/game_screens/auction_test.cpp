// The auction screen on the engine's sequencer with the built data set: the
// plate layout, the step machine with the auctioneer's sequences and lines
// (first and later auctions, closes with and without a bid, houses and
// hotels), the acknowledgement of the opening, the bid buttons, and golden
// pictures of the screen with two and with four plate groups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TrevLib/L_Data.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Presentation.h"
#include "game/core/Random.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDAUCTION.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "drawn_screen_fixture.h"
#include "golden.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr std::int32_t kStamp = 55;
constexpr int kSquareLot1 = 1, kSquareStart = 0, kHouse = 40, kHotel = 41;
constexpr std::uint16_t kLotLabel = 330;
constexpr LE_DATA_DataId kBackdrop = 0x3036F;  // the strip along the bottom

// Plate layout: evenly spaced, and every plate, strip and frame inside 800.
TEST(AuctionLayout, PlatesAreEvenlySpacedInsideTheScreenWithTwoToSixSeats) {
  const struct {
    int seats;
    std::vector<int> centres;
    int width;
  } cases[] = {
      {2, {233, 566}, 200},
      {3, {150, 400, 650}, 200},
      {4, {100, 300, 500, 700}, 200},  // 201-wide slots reached 803
      {5, {88, 243, 398, 553, 708}, 134},
      {6, {67, 200, 333, 466, 599, 733}, 134},  // 134-wide slots side by side reached 804
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seats) + " seats");
    std::int32_t centres[GAME_MAX_SEATS], width = 0;
    UDAUCTION_LayOutPlates(c.seats, centres, &width);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(std::vector<int>(centres, centres + c.seats), c.centres);
    for (int i = 0; i < c.seats; ++i) {
      EXPECT_GE(centres[i] - width / 2, 0);
      EXPECT_LE(centres[i] + width / 2, 800);
      int left, top, right, bottom;
      UDAUCTION_ButtonRect(centres[i], 0, &left, &top, &right, &bottom);
      EXPECT_GE(left, 0);
      UDAUCTION_ButtonRect(centres[i], AUCTION_BID_BUTTONS - 1, &left, &top, &right, &bottom);
      EXPECT_LE(right, 800);
    }
  }
}

GameMessage Note(int code, std::int32_t i0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
                 std::int32_t i4 = 0) {
  return GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3, i4);
}

// What was heard, in order: a host line or an absolute clip.
struct Heard {
  int number;
  bool clip;
  bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Heard& h) { return o << (h.clip ? "clip " : "line ") << h.number; }
Heard Line(int n) { return {n, false}; }
Heard Clip(int n) { return {n, true}; }

class AuctionScreen : public DrawnScreenFixture {
 protected:
  void SetUp() override {
    // The language's pictures (deeds, the house and the hotel) open with its texts.
    ASSERT_NO_FATAL_FAILURE(StartScreen(kW, kH, "Dat_Est/dat_pat.dat", 3));
    NET_Reset();
    mirror_game_state = GameState{};
    OPTS_SetDefaultRules(&mirror_game_state.rules);
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    screen_mode = SCREEN_BOARD;
    display_board = 0;
    display_system = 0;
    option_host_lines = 1;
    GAME_SeedPresentRandom(7);
    UDSOUND_Init();
    UDAUCTION_Init();
    auction_intro_played = 0;
  }
  void TearDown() override {
    UDAUCTION_Shutdown();
    NET_Reset();
    screen_mode = SCREEN_INTRO;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    StopScreen();
  }

  // Seats 0..n-1 with names, tokens, colours and cash.
  void Seats(int n) {
    static const char16_t* const kNames[] = {u"Ada", u"Drone B", u"Cyd", u"Dot", u"Eve", u"Fay"};
    mirror_game_state.seat_count = static_cast<std::uint8_t>(n);
    for (int s = 0; s < n; ++s) {
      SeatRecord& r = mirror_game_state.seats[s];
      std::u16string name = kNames[s];
      std::copy(name.begin(), name.end(), r.name);
      r.name[name.size()] = 0;
      r.token = static_cast<std::uint8_t>((s * 3) % 11);
      r.colour = static_cast<std::uint8_t>(s);
      r.cash = 1500 - 100 * s;
    }
  }
  static void Deliver(const GameMessage& m) {
    if (m.code == NOTIFY_ACK_REQUEST) UDAUCTION_SetAckRequest(&m);
    else UDAUCTION_HandleAuctionMessage(&m);
  }
  void Open(int square, int bidders) {
    Deliver(Note(NOTIFY_AUCTION_BID, SEAT_HOST, 0, square, 0, bidders));
    Deliver(Note(NOTIFY_ACK_REQUEST, bidders, kStamp, NOTIFY_AUCTION_BID));
  }
  // One frame: the screen's update, then the sequencer a few ticks on; what
  // was heard this frame is added.
  void Step() {
    UDAUCTION_Update();
    if (auction_voices_started != voices_seen_) {
      voices_seen_ = auction_voices_started;
      heard_.push_back({auction_voice_number, auction_voice_is_clip != 0});
    }
    Frame(3);
  }
  // Frames until the step machine rests (idle or off) with nothing due, or a limit.
  int Settle(int limit = 2000) {
    int frames = 0;
    do {
      Step();
      ++frames;
    } while ((auction_step_due || (auction_step != AUCTION_IDLE && auction_step != AUCTION_OFF)) && frames < limit);
    return frames;
  }
  std::vector<Heard> TakeHeard() { return std::exchange(heard_, {}); }
  static std::vector<GameMessage> Posted() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_GetMessage(&m)) out.push_back(m);
    return out;
  }
  static void Click(int x, int y) {
    LE_QUEUE_MessageRecord m;
    m.type = UIMSG_LEFT_BUTTON_DOWN;
    m.a = static_cast<std::uint32_t>(x);
    m.b = static_cast<std::uint32_t>(y);
    UDAUCTION_HandleEvent(&m);
  }

  std::vector<Heard> heard_;
  int voices_seen_ = 0;
};

TEST_F(AuctionScreen, TheFirstAuctionPlaysThreeOpeningLinesThenAcknowledgesAndLaterOnesOnlyTheThird) {
  Seats(3);
  seat_is_local[0] = local_human_seats[0] = 1;  // a person here
  seat_is_local[1] = computer_seats[1] = 1;     // a computer player here
  // Seat 2 is played on another machine.
  Open(kSquareLot1, 0b111);
  EXPECT_EQ(screen_mode, SCREEN_AUCTION);
  // Nothing is acknowledged while the lines play.
  for (int f = 0; f < 5; ++f) Step();
  EXPECT_TRUE(Posted().empty());
  Settle();
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{Line(62), Line(63), Line(64)}));
  const std::vector<GameMessage> acks = Posted();
  ASSERT_EQ(acks.size(), 2u) << "the local seats the host named, the computer's too";
  for (std::size_t k = 0; k < acks.size(); ++k) {
    EXPECT_EQ(acks[k].code, ACTION_ACKNOWLEDGE);
    EXPECT_EQ(acks[k].from, static_cast<int>(k));
    EXPECT_EQ(acks[k].to, SEAT_HOST);
    EXPECT_EQ(acks[k].i0, kStamp);
  }
  // The close without a bid, and the return to the board.
  Deliver(Note(NOTIFY_AUCTION_STEP, SEAT_HOST, 0, 1, 3));
  Settle();
  EXPECT_EQ(TakeHeard(), std::vector<Heard>{Clip(AUCTION_CLIP_NO_BID)});
  EXPECT_EQ(auction_step, AUCTION_OFF);
  EXPECT_EQ(screen_mode, SCREEN_BOARD);

  // The next auction: only the third line, then the acknowledgement.
  Open(kSquareLot1, 0b011);
  Settle();
  EXPECT_EQ(TakeHeard(), std::vector<Heard>{Line(64)});
  EXPECT_EQ(Posted().size(), 2u);
}

TEST_F(AuctionScreen, ClosesSayWhatWasSoldAndReturnToTheRememberedMode) {
  Seats(2);
  const struct {
    const char* what;
    int square;
    bool bid;
    std::vector<Heard> close;
    LE_DATA_DataId picture;
  } cases[] = {
      {"a lot sold", kSquareLot1, true, {Line(68), Line(69)}, 0x50CD0 + 0},
      {"a house sold", kHouse, true, {Line(68), Clip(AUCTION_CLIP_BUILDING_SOLD)}, 0x5090C},
      {"a hotel sold", kHotel, true, {Line(68), Clip(AUCTION_CLIP_BUILDING_SOLD)}, 0x5090D},
      {"a lot nobody bid for", kSquareLot1, false, {Clip(AUCTION_CLIP_NO_BID)}, 0x50CD0 + 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen_mode = SCREEN_STATUS_PANEL;
    Open(c.square, 0b11);
    Settle();
    TakeHeard();
    EXPECT_TRUE(LE_SEQNCR_GetElementInfo(c.picture, kLotLabel, 0, nullptr, nullptr, nullptr, nullptr, nullptr))
        << "the lot picture";
    for (const LE_DATA_DataId shown : {c.picture, kBackdrop}) EXPECT_NE(LE_DATA_GetPointer(shown), nullptr);
    if (c.bid) {
      Deliver(Note(NOTIFY_AUCTION_BID, 1, 120, c.square));
      Settle();
    }
    Deliver(Note(NOTIFY_AUCTION_STEP, c.bid ? 1 : SEAT_HOST, c.bid ? 120 : 0, c.square, 1));
    Settle();
    Deliver(Note(NOTIFY_AUCTION_STEP, c.bid ? 1 : SEAT_HOST, c.bid ? 120 : 0, c.square, 2));
    Settle();
    Deliver(Note(NOTIFY_AUCTION_STEP, c.bid ? 1 : SEAT_HOST, c.bid ? 120 : 0, c.square, 3));
    Settle();
    std::vector<Heard> expected;
    if (c.bid) expected.push_back(Clip(AUCTION_CLIP_BID_BY_TOKEN + mirror_game_state.seats[1].token));
    expected.push_back(Line(66));
    expected.push_back(Line(67));
    expected.insert(expected.end(), c.close.begin(), c.close.end());
    EXPECT_EQ(TakeHeard(), expected);
    EXPECT_EQ(screen_mode, SCREEN_STATUS_PANEL);
    EXPECT_EQ(auction_step, AUCTION_OFF);
    EXPECT_FALSE(LE_SEQNCR_GetElementInfo(c.picture, kLotLabel, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
    Step();  // the strip goes at the update after the screen's
    for (const LE_DATA_DataId shown : {c.picture, kBackdrop})
      EXPECT_EQ(LE_DATA_GetPointer(shown), nullptr) << "the auction's pictures leave the data cache with it: " << shown;
    Posted();
  }
}

// A bid and the close in one update: the close is one with a bid, whatever
// the plate last drew.
TEST_F(AuctionScreen, ABidAndTheCloseInOneUpdateSellTheLot) {
  Seats(2);
  Open(kSquareLot1, 0b11);
  Settle();
  TakeHeard();
  Deliver(Note(NOTIFY_AUCTION_BID, 0, 30, kSquareLot1));
  Deliver(Note(NOTIFY_AUCTION_STEP, 0, 30, kSquareLot1, 3));
  Settle();
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{Line(68), Line(69)}));
}

TEST_F(AuctionScreen, TwoBidsInARowByOneSeatRepeatNeitherAnimationNorVoice) {
  Seats(3);
  Open(kSquareLot1, 0b111);
  Settle();
  TakeHeard();
  Deliver(Note(NOTIFY_AUCTION_BID, 2, 10, kSquareLot1));
  Step();
  Step();
  LE_SEQNCR_ElementRecord first;
  ASSERT_TRUE(LE_SEQNCR_GetElementInfo(AUCTION_ANIM_BID, 325, 0, &first, nullptr, nullptr, nullptr, nullptr));
  Deliver(Note(NOTIFY_AUCTION_BID, 2, 20, kSquareLot1));
  Step();
  LE_SEQNCR_ElementRecord second;
  ASSERT_TRUE(LE_SEQNCR_GetElementInfo(AUCTION_ANIM_BID, 325, 0, &second, nullptr, nullptr, nullptr, nullptr));
  EXPECT_GT(second.time, first.time) << "the animation runs on, not restarted";
  Settle();
  EXPECT_EQ(TakeHeard(), std::vector<Heard>{Clip(AUCTION_CLIP_BID_BY_TOKEN + mirror_game_state.seats[2].token)});
  EXPECT_EQ(auction_seat_bids[2], 20);
  // Another seat's bid is announced.
  Deliver(Note(NOTIFY_AUCTION_BID, 0, 25, kSquareLot1));
  Settle();
  EXPECT_EQ(TakeHeard(), std::vector<Heard>{Clip(AUCTION_CLIP_BID_BY_TOKEN + mirror_game_state.seats[0].token)});
}

// The auctioneer's choices come from the presentation's generator: the
// game's generator is not drawn, and the same seed makes the same choices.
TEST_F(AuctionScreen, TheAuctioneersChoicesDrawOnlyFromThePresentationGenerator) {
  Seats(2);
  std::vector<std::uint32_t> runs[2];
  for (auto& run : runs) {
    UDAUCTION_Shutdown();
    UDAUCTION_Init();
    auction_intro_played = 0;
    GAME_SeedPresentRandom(99);
    GAME_SeedRandom(5);
    const std::uint32_t game_state = random_state;
    screen_mode = SCREEN_BOARD;
    Open(kSquareLot1, 0b11);
    for (int f = 0; f < 400 && auction_step != AUCTION_IDLE; ++f) {
      Step();
      if (run.empty() || run.back() != auction_anim_running) run.push_back(auction_anim_running);
    }
    EXPECT_EQ(random_state, game_state);
    Deliver(Note(NOTIFY_AUCTION_STEP, SEAT_HOST, 0, kSquareLot1, 3));
    Settle();
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_GE(runs[0].size(), 3u);
}

TEST_F(AuctionScreen, ASquareThatCannotBeOwnedShowsNoLotPicture) {
  Seats(2);
  Open(kSquareStart, 0b11);
  Settle();
  EXPECT_EQ(auction_lot, -1);
  for (int board = 0; board < 11; ++board)
    for (int lot = 0; lot < 28; ++lot)
      EXPECT_FALSE(LE_SEQNCR_GetElementInfo(0x50CD0 + lot + 28 * board, kLotLabel, 0, nullptr, nullptr, nullptr,
                                            nullptr, nullptr));
}

// Which seats acknowledge the opening: every seat played here that the host
// named, persons and computer players alike.
TEST_F(AuctionScreen, TheOpeningIsAcknowledgedForTheLocalSeatsTheHostNamed) {
  Seats(4);
  seat_is_local[0] = local_human_seats[0] = 1;
  seat_is_local[1] = computer_seats[1] = 1;
  seat_is_local[3] = local_human_seats[3] = 1;
  const struct {
    int mask;
    std::vector<int> from;
  } cases[] = {{0b1111, {0, 1, 3}}, {0b0110, {1}}, {0b0100, {}}, {0b1001, {0, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    screen_mode = SCREEN_BOARD;
    Open(kSquareLot1, 0b1111);
    Deliver(Note(NOTIFY_ACK_REQUEST, c.mask, kStamp, NOTIFY_AUCTION_BID));
    Settle();
    std::vector<int> from;
    for (const GameMessage& m : Posted()) {
      EXPECT_EQ(m.code, ACTION_ACKNOWLEDGE);
      from.push_back(m.from);
    }
    EXPECT_EQ(from, c.from);
    Deliver(Note(NOTIFY_AUCTION_STEP, SEAT_HOST, 0, kSquareLot1, 3));
    Settle();
  }
  // A request after the opening has played is answered at once.
  screen_mode = SCREEN_BOARD;
  Deliver(Note(NOTIFY_AUCTION_BID, SEAT_HOST, 0, kSquareLot1, 0, 0b1111));
  Settle();
  Deliver(Note(NOTIFY_ACK_REQUEST, 0b0001, kStamp, NOTIFY_AUCTION_BID));
  EXPECT_EQ(Posted().size(), 1u);
}

// The bid buttons: only a person's at this machine answer, each posts the
// current bid plus its step, and a press tries no further button of that seat.
TEST_F(AuctionScreen, OnlyAPersonsBidButtonsHereBidTheCurrentBidPlusTheirStep) {
  Seats(3);
  seat_is_local[0] = local_human_seats[0] = 1;
  seat_is_local[1] = computer_seats[1] = 1;
  Open(kSquareLot1, 0b111);
  Settle();
  Posted();
  Deliver(Note(NOTIFY_AUCTION_BID, 2, 40, kSquareLot1));
  Settle();
  EXPECT_TRUE(UDAUCTION_SeatHasButtons(0));
  EXPECT_FALSE(UDAUCTION_SeatHasButtons(1));
  EXPECT_FALSE(UDAUCTION_SeatHasButtons(2));
  for (int j = 0; j < AUCTION_BID_BUTTONS; ++j) {
    SCOPED_TRACE(j);
    int left, top, right, bottom;
    UDAUCTION_ButtonRect(auction_plate_x[0], j, &left, &top, &right, &bottom);
    for (auto [x, y] :
         {std::pair{(left + right) / 2, (top + bottom) / 2}, std::pair{left, top}, std::pair{right - 1, bottom - 1}}) {
      Click(x, y);
      const std::vector<GameMessage> bids = Posted();
      ASSERT_EQ(bids.size(), 1u);
      EXPECT_EQ(bids[0].code, ACTION_BID);
      EXPECT_EQ(bids[0].from, 0);
      EXPECT_EQ(bids[0].to, SEAT_HOST);
      EXPECT_EQ(bids[0].i0, 40 + auction_bid_steps[j]);
    }
  }
  // Outside the buttons, and on the other seats' strips, nothing.
  int left, top, right, bottom;
  UDAUCTION_ButtonRect(auction_plate_x[0], AUCTION_BID_BUTTONS - 1, &left, &top, &right, &bottom);
  Click(right, top);
  Click(left, bottom);
  UDAUCTION_ButtonRect(auction_plate_x[0], 0, &left, &top, &right, &bottom);
  Click(left - 1, top);
  for (int seat : {1, 2}) {
    UDAUCTION_ButtonRect(auction_plate_x[seat], 3, &left, &top, &right, &bottom);
    Click(left + 2, top + 2);
  }
  EXPECT_TRUE(Posted().empty());
  // Not while another screen shows.
  Deliver(Note(NOTIFY_AUCTION_STEP, 2, 40, kSquareLot1, 3));
  Settle();
  UDAUCTION_ButtonRect(auction_plate_x[0], 2, &left, &top, &right, &bottom);
  Click(left + 2, top + 2);
  EXPECT_TRUE(Posted().empty());
}

// The screen as drawn: the lot, the auctioneer, the current bid and the plates.
TEST_F(AuctionScreen, GoldenPicturesWithTwoAndWithFourPlateGroups) {
  for (int seats : {2, 4}) {
    SCOPED_TRACE(seats);
    UDAUCTION_Shutdown();
    UDAUCTION_Init();
    auction_intro_played = 1;
    GAME_SeedPresentRandom(3);
    Seats(seats);
    seat_is_local[0] = local_human_seats[0] = 1;
    screen_mode = SCREEN_BOARD;
    // The hall behind, as the board view shows it in this mode.
    ASSERT_EQ(LE_SEQNCR_StartXY(0x30000, 11, 0, 0), 1);
    Open(seats == 2 ? kSquareLot1 : kHotel, (1 << seats) - 1);
    Settle();
    Deliver(Note(NOTIFY_AUCTION_BID, 1, 85, kSquareLot1));
    Deliver(Note(NOTIFY_AUCTION_BID, 0, 120, kSquareLot1));
    for (int f = 0; f < 8; ++f) Step();
    FillRender(0);
    Frame(0);
    EXPECT_TRUE(MatchesGolden(seats == 2 ? "auction/two_seats" : "auction/four_seats", Screen()));
    Deliver(Note(NOTIFY_AUCTION_STEP, 0, 120, kSquareLot1, 3));
    Settle();
    LE_SEQNCR_Stop(0x30000, 11);
    Posted();
  }
}

}  // namespace
