// The control bar following the game: what each notification starts (state
// requests, dice, moves, voices, the money popup), the account history lines
// and file, and the action results' extras.
#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "game/board/BoardGeometry.h"
#include "game/core/MessageViews.h"
#include "platform/wstr.h"
#include "game/scene/UDHOPS.h"
#include "game/scene/UDSCENE.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDMONEY.h"
#include "game_scene/sound_fixture.h"
#include "ibar_fixture.h"
#include "platform/bytes.h"

namespace {

constexpr int kUnchanged = 26;  // the state a case starts from
constexpr LE_DATA_DataId kSaveRefused = 0x20856;

std::string Narrow(const char16_t* text) {
  std::string s;
  for (; text && *text; ++text) s += static_cast<char>(*text);
  return s;
}

struct Line {
  int player, turn;
  std::string text;
  bool operator==(const Line&) const = default;
};
void PrintTo(const Line& l, std::ostream* os) { *os << l.player << "/" << l.turn << " \"" << l.text << "\""; }

class IbarNotifyTest : public IbarTest {
 protected:
  void SetUp() override {
    IbarTest::SetUp();
    InstallSoundRecorder();
    udsound_queries = {};
    option_host_lines = option_token_voices = 1;
    busy_count = 0;
    GAME_SeedPresentRandom(1);
    UDSOUND_Init();
    UDSCENE_ResetTokens();
    account_history_turns = 0;
    display_board = 0;
    status_tab = status_sub_page = 0;
    for (int q = 0; q < GAME_SQUARES; ++q) saved_names_[q] = lot_info_table[q].name;
    for (int q = 0; q < GAME_SQUARES; ++q) lot_info_table[q].name = nullptr;
    lot_info_table[1].name = u"Old Lane";
    lot_info_table[3].name = u"Mill Row";
    lot_info_table[5].name = u"North Line";
    UDIBAR_ResetNotifications();
  }
  void TearDown() override {
    UDSCENE_ResetTokens();
    UDSOUND_UseEngineSequencer();
    for (int q = 0; q < GAME_SQUARES; ++q) lot_info_table[q].name = saved_names_[q];
    IbarTest::TearDown();
  }

  // The game's copy learns the notification first, as the router does.
  static void Notify(int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
                     std::int32_t i4 = 0) {
    const GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3, i4);
    GAME_UpdateMirror(&m);
    UDIBAR_HandleNotification(&m);
  }
  static void Result(int action, int accepted, int seat, int detail = 0) {
    const GameMessage m = GAME_MakeMessage(NOTIFY_ACTION_RESULT, SEAT_HOST, SEAT_ALL, action, accepted, seat, detail);
    UDIBAR_HandleActionResult(&m);
  }
  // What the sound module started or holds to start since the last look
  // ("host 57", "sound N"); the next look starts a new frame.
  static std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (LE_DATA_DataId id : SoundTest::TakeStarts()) out.push_back(VoiceOf(id));
    if (held_voice_clip.id) out.push_back(VoiceOf(held_voice_clip.id));
    held_voice_clip = {};
    sound_started_this_frame = 0;
    return out;
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  static std::string Sound(LE_DATA_DataId id) { return "sound " + std::to_string(id); }
  std::vector<Line> History() const {
    std::vector<Line> out;
    for (const AccountHistoryRecord& r : UDIBAR_LoadAccountHistory(0, 1000))
      out.push_back({r.player, r.turn, Narrow(r.text)});
    return out;
  }
  std::string FileBytes() const { return home_.Read(UDIBAR_ACCOUNT_HISTORY_FILE); }

  const char16_t* saved_names_[GAME_SQUARES] = {};
};

// Each notification kind: the state asked for, the sounds and the history
// line it starts (seat 0 a local human, seat 1 a computer of this machine).
TEST_F(IbarNotifyTest, EachNotificationAsksForItsStateSaysItsLinesAndBooksItsHistory) {
  Seats(2, {0});
  seat_is_local[1] = computer_seats[1] = 1;
  mirror_game_state.seats[1].kind = 1;  // a computer player
  mirror_game_state.seats[0].square = 5;
  ibar_player = 0;
  Own(0, {3});
  struct Case {
    int code;
    std::int32_t i0, i1, i2, i3, i4;
    int state, player;                // kUnchanged: no request
    std::vector<std::string> sounds;  // each started (others may start too)
    std::string line;                 // the history line written, "" none
  };
  const std::string added = Sound(UDSOUND_BUILDING_ADDED), click = Sound(UDSOUND_CLICK_SOUND);
  const Case cases[] = {
      {NOTIFY_PROMPT_END_TURN, 1, 0, 0, 0, 0, IBAR_END_TURN, 1, {}, ""},
      {NOTIFY_PROMPT_JAIL, 0, 1, 1, 1, 0, IBAR_JAIL_ROLL_PAY_CARD, 0, {"host 57"}, ""},
      {NOTIFY_PROMPT_ROLL, 0, 5, 0, 0, 0, IBAR_ROLL, 0, {}, ""},
      {NOTIFY_PASSED_GO, 0, 0, 0, 0, 0, kUnchanged, 0, {}, ""},
      {NOTIFY_CASH, 0, -50, 1450, 0, 0, kUnchanged, 0, {}, ""},
      {NOTIFY_PAYMENT, 0, 6, 50, 0, 0, kUnchanged, 0, {}, ""},
      {NOTIFY_PROMPT_PAY, 0, 1, 300, 100, 0, IBAR_RAISE_CASH, 0, {"host 95"}, ""},
      {NOTIFY_LOT_OWNER, 1, 0, OWNER_HANDOVER, 0, 0, kUnchanged, 0, {}, "Purchased property Old Lane. "},
      {NOTIFY_LOT_MORTGAGE, 3, 1, 0, 0, 0, kUnchanged, 0, {click}, "Mortgaged property Mill Row. "},
      {NOTIFY_LOT_MORTGAGE, 3, 0, 1, 0, 0, kUnchanged, 0, {click}, "Unmortgaged property Mill Row. "},
      {NOTIFY_LOT_BUILDINGS, 3, 1, 5, 0, 0, kUnchanged, 0, {added}, "Purchased a house. "},
      {NOTIFY_JAIL_CARD_HOLDER, 0, 1, 0, 0, 0, kUnchanged, 0, {}, ""},
      {NOTIFY_IMMUNITY_DEAL, 0, 2, 41, 1, 0b10, kUnchanged, 0, {}, ""},
      {NOTIFY_RENT_DEAL, 0, 2, 41, 1, 0b10, kUnchanged, 0, {}, ""},
      {NOTIFY_PROMPT_CARD, 0, 0, 3, 0, 0, IBAR_DRAW_CARD, 0, {}, ""},
      {NOTIFY_CARD_DRAWN, 1, 0, 3, 0, 0, IBAR_IDLE, 1, {}, ""},
      {NOTIFY_PROMPT_BUY, 0, 5, 200, 0, 0, IBAR_BUY_OR_AUCTION, 0, {"host 41"}, ""},
      {NOTIFY_BUILDING_SHORTAGE, 1, 3, -1, 0, 0b11, IBAR_BUILDING_AUCTION_OFFER, 0, {"host 89"}, ""},
      {NOTIFY_PROMPT_RECEIVED_LOTS, 0, 0b100, 0, 0, 0, IBAR_RECEIVED_MORTGAGES, 0, {}, ""},
      {NOTIFY_PROMPT_INCOME_TAX, 0, 200, 10, 0, 0, IBAR_INCOME_TAX, 0, {}, ""},
      {NOTIFY_PROMPT_RAISE_CASH, 0, 50, 1, 6, 0, IBAR_MANAGE, 0, {}, ""},
      {NOTIFY_PROMPT_BREAK_UP, 0, 2, 0, 0, 0, IBAR_HOTEL_BREAK_UP, 0, {}, ""},
      {NOTIFY_PROMPT_PLACE_BUILDING, 0, 1, 0b1000, 0, 0, IBAR_PLACE_WON_HOTEL, 0, {}, ""},
      {NOTIFY_PARKING_POT, 150, 50, 0, 0, 0, kUnchanged, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GAME_MessageCodeName(c.code));
    UDIBAR_SetIbarState(kUnchanged, 0);
    Sounds();
    const std::size_t lines_before = History().size();
    Notify(c.code, c.i0, c.i1, c.i2, c.i3, c.i4);
    EXPECT_EQ(ibar_requested_state, c.state);
    if (c.state != kUnchanged) {
      EXPECT_EQ(ibar_requested_player, c.player);
    }
    const std::vector<std::string> sounds = Sounds();
    for (const std::string& s : c.sounds) EXPECT_TRUE(Has(sounds, s)) << s;
    const std::vector<Line> lines = History();
    ASSERT_EQ(lines.size(), lines_before + (c.line.empty() ? 0 : 1));
    if (!c.line.empty()) {
      EXPECT_EQ(lines.back(), (Line{0, 0, c.line}));
    }
  }
  EXPECT_EQ(prompted_card, 2);
  EXPECT_EQ(won_building_lots, 0b1000);
  EXPECT_EQ(received_mortgaged_lots, 0b100);
}

TEST_F(IbarNotifyTest, TurnsRollsAndMovesStartTheirPresentations) {
  Seats(2, {0});
  mirror_game_state.seats[0].square = 12;
  // A turn start: the shuffle holds the game, the camera looks at the seat's square.
  int busy = busy_count;
  Notify(NOTIFY_TURN_START, 0);
  EXPECT_EQ(ibar_requested_state, IBAR_IDLE);
  EXPECT_EQ(game_running, 1);
  EXPECT_EQ(turns_started, 1);
  EXPECT_EQ(slot_shuffle_state, 1);
  EXPECT_GT(busy_count, busy);
  EXPECT_EQ(current_camera_preset, UDSCENE_GetCloseCamera(12));
  EXPECT_FALSE(Sounds().empty());
  // The roll prompt asks for the die faces.
  Notify(NOTIFY_PROMPT_ROLL, 0, 12);
  EXPECT_EQ(dice_overlay_dirty, 1);
  EXPECT_EQ(current_camera_preset, UDBOARD_GetCameraPreset(0, 0));
  ibar_player = 0;
  // A roll is shown from the tick it arrives and holds the game until the
  // dice presentation lets it go.
  dice_roll_shown = 0;
  timers_clock = 4321;
  busy = busy_count;
  Notify(NOTIFY_DICE, 3, 4, 0);
  EXPECT_EQ(ibar_requested_state, IBAR_IDLE);
  EXPECT_EQ(dice_roll_shown, 1);
  EXPECT_EQ(dice_roll_tick, 4321u);
  EXPECT_EQ(busy_count, busy + 1);
  // A move starts from the square the notification names (the copy already
  // holds the destination) and holds the game.
  busy = busy_count;
  Notify(NOTIFY_MOVE_FORWARD, 19, 12, 0);
  EXPECT_EQ(mirror_game_state.seats[0].square, 19);
  EXPECT_EQ(scene_hop_seat, 0);
  EXPECT_EQ(scene_hop_current, 0);
  EXPECT_EQ(scene_hops[0].from, 12);
  EXPECT_EQ(scene_hops[scene_hop_count].to, 19);
  EXPECT_EQ(busy_count, busy + 1);
  EXPECT_FALSE(Has(Sounds(), "host 55"));
}

// A move to the jail starts the walk from the square the seat stood on (the
// walk shows the token there until it ends); the host says the seat goes to jail.
TEST_F(IbarNotifyTest, AMoveToTheJailStartsTheWalkAndLeavesTheSquare) {
  Seats(2, {0});
  mirror_game_state.current_seat = 0;
  mirror_game_state.seats[0].square = 30;
  Sounds();
  Notify(NOTIFY_MOVE_DIRECT, SQUARE_JAIL, 30, 0);
  EXPECT_EQ(jail_walk_mover, 0);
  EXPECT_EQ(jail_walk_from, 30);
  EXPECT_EQ(scene_hop_current, -1);
  EXPECT_TRUE(Has(Sounds(), "host 55"));
}

TEST_F(IbarNotifyTest, BuildingLinesCompareTheLevelTheBarSawBefore) {
  Seats(2, {0});
  Own(1, {3});
  ibar_player = 0;  // the line goes to the owner, not the seat shown
  struct Case {
    int before, after;
    std::string line;
    LE_DATA_DataId sound;
  };
  const Case cases[] = {
      {4, 5, "Purchased a hotel. ", UDSOUND_BUILDING_ADDED},   {5, 4, "Sold a hotel. ", UDSOUND_BUILDING_REMOVED},
      {3, 2, "Sold a house. ", UDSOUND_BUILDING_REMOVED},      {2, 2, "Purchased a house. ", UDSOUND_BUILDING_REMOVED},
      {5, 5, "Purchased a hotel. ", UDSOUND_BUILDING_REMOVED}, {0, 1, "Purchased a house. ", UDSOUND_BUILDING_ADDED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
    Notify(NOTIFY_LOT_BUILDINGS, 3, c.before, 5);
    Sounds();
    Notify(NOTIFY_LOT_BUILDINGS, 3, c.after, 5);
    EXPECT_EQ(History().back(), (Line{1, 0, c.line}));
    EXPECT_TRUE(Has(Sounds(), Sound(c.sound)));
  }
  // A level the copy learnt from elsewhere (a loaded game) counts as seen at
  // the next notification.
  mirror_game_state.lots[3].level = 4;
  Notify(NOTIFY_PASSED_GO, 0);
  Notify(NOTIFY_LOT_BUILDINGS, 3, 3, 5);
  EXPECT_EQ(History().back().text, "Sold a house. ");
}

// Owners: the bank (6), nobody (7) and a hand-over (8) book nothing; a lot
// that comes from a seat by trade or bankruptcy is received, not purchased;
// mortgages are booked to the owner, whoever the bar shows.
TEST_F(IbarNotifyTest, OwnerChangesAreBookedToTheNewOwnerAsWhatTheyAre) {
  Seats(3, {0});
  ibar_player = 2;
  struct Step {
    int square, owner, old_owner;
    std::vector<Line> lines;  // written by this step
  };
  const Step steps[] = {
      // A purchase: the lot is handed over from nobody, then to the buyer.
      {1, OWNER_HANDOVER, SEAT_NONE, {}},
      {1, 0, OWNER_HANDOVER, {{0, 0, "Purchased property Old Lane. "}}},
      // A declined lot sold at auction comes from the bank.
      {3, OWNER_HANDOVER, SEAT_HOST, {}},
      {3, 1, OWNER_HANDOVER, {{1, 0, "Purchased property Mill Row. "}}},
      // A trade (or a bankruptcy to a seat): from seat 0 to seat 1.
      {1, OWNER_HANDOVER, 0, {}},
      {1, 1, OWNER_HANDOVER, {{1, 0, "Received property Old Lane. "}}},
      // A bankruptcy to the bank, an auction nobody won.
      {3, SEAT_HOST, 1, {}},
      {5, SEAT_NONE, SEAT_HOST, {}},
      // A square that is no lot names nothing.
      {0, 0, SEAT_NONE, {}},
  };
  std::vector<Line> expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.square) + " to " + std::to_string(s.owner));
    Notify(NOTIFY_LOT_OWNER, s.square, s.owner, s.old_owner);
    expected.insert(expected.end(), s.lines.begin(), s.lines.end());
    EXPECT_EQ(History(), expected);
  }
  Notify(NOTIFY_LOT_MORTGAGE, 1, 1, 0);
  EXPECT_EQ(History().back(), (Line{1, 0, "Mortgaged property Old Lane. "}));
  // The bank's lot books no mortgage line.
  Notify(NOTIFY_LOT_MORTGAGE, 3, 1, 0);
  EXPECT_EQ(History().size(), expected.size() + 1);
}

TEST_F(IbarNotifyTest, TheFirstTurnStartEmptiesTheFileAndRecordsAreLittleEndian) {
  Seats(2, {0});
  home_.Write(UDIBAR_ACCOUNT_HISTORY_FILE, std::string(3000, 'x'));
  // Before any turn start a line is appended to what is there.
  UDIBAR_AppendHistoryLine(1, u"Early. ");
  EXPECT_EQ(FileBytes().size(), 3000 + ACCOUNT_HISTORY_RECORD_BYTES);
  Notify(NOTIFY_TURN_START, 0);
  EXPECT_EQ(FileBytes(), "");
  Notify(NOTIFY_LOT_OWNER, 1, 0, SEAT_NONE);
  Notify(NOTIFY_TURN_START, 1);
  Notify(NOTIFY_LOT_OWNER, 3, 1, SEAT_NONE);
  const std::string bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 2 * ACCOUNT_HISTORY_RECORD_BYTES);  // the second turn start kept the file
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_EQ(plat::GetLE32(p), 0u);
  EXPECT_EQ(plat::GetLE32(p + 4), 1u);
  const std::string text = "Purchased property Old Lane. ";
  for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(plat::GetLE16(p + 8 + 2 * i), text[i]) << i;
  EXPECT_EQ(plat::GetLE16(p + 8 + 2 * text.size()), 0);
  const auto* q = p + ACCOUNT_HISTORY_RECORD_BYTES;
  EXPECT_EQ(plat::GetLE32(q), 1u);
  EXPECT_EQ(plat::GetLE32(q + 4), 2u);
}

TEST_F(IbarNotifyTest, TextsAndNamesAreCutWhereTheyAreBuilt) {
  Seats(1, {0});
  const std::u16string long_name(300, u'N');
  lot_info_table[1].name = long_name.c_str();
  Notify(NOTIFY_LOT_OWNER, 1, 0, SEAT_NONE);
  const std::string line = History().back().text;
  EXPECT_EQ(line.size(), static_cast<std::size_t>(ACCOUNT_HISTORY_LINE_CHARS - 1));
  EXPECT_EQ(line.substr(0, 19), "Purchased property ");
  EXPECT_EQ(line.substr(line.size() - 3), "N. ");
  // A name ending in a full stop ends the sentence with it.
  lot_info_table[1].name = u"Lamplight Power Co.";
  Notify(NOTIFY_LOT_MORTGAGE, 1, 1, 0);
  EXPECT_EQ(History().back().text, "Mortgaged property Lamplight Power Co. ");
  // A lot without a name still books its line.
  lot_info_table[1].name = nullptr;
  Notify(NOTIFY_LOT_MORTGAGE, 1, 1, 0);
  EXPECT_EQ(History().back().text, "Mortgaged property . ");
  // Appended texts are cut as well; seats outside 0-5 write nothing.
  const std::u16string long_text(700, u'a');
  UDIBAR_AppendHistoryLine(0, long_text.c_str());
  EXPECT_EQ(History().back().text, std::string(ACCOUNT_HISTORY_LINE_CHARS - 1, 'a'));
  const std::size_t n = History().size();
  for (int seat : {-1, 6, 7, 8}) UDIBAR_AppendHistoryLine(seat, u"No seat. ");
  EXPECT_EQ(History().size(), n);
}

TEST_F(IbarNotifyTest, CardsAndDeedsThatNameNoItemShowNothing) {
  Seats(1, {0});
  struct Card {
    int deck, card, picture;
  };
  for (const Card& c : {Card{0, 1, 0}, Card{0, 16, 15}, Card{1, 65, 16}, Card{1, 80, 31}, Card{0, 0, -1},
                        Card{0, 17, -1}, Card{1, 64, -1}, Card{1, 81, -1}, Card{1, 3, -1}, Card{0, -100, -1}}) {
    SCOPED_TRACE(std::to_string(c.deck) + "/" + std::to_string(c.card));
    Notify(NOTIFY_PROMPT_CARD, 0, c.deck, c.card);
    EXPECT_EQ(prompted_card, c.picture);
  }
  struct Deed {
    int board, square;
    std::int32_t sprite;
  };
  for (const Deed& d : {Deed{0, 1, 0x50CD0}, Deed{-1, 39, 0x50CD0 + 27}, Deed{10, 39, 0x50CD0 + 27 + 280},
                        Deed{2, 5, 0x50CD0 + GAME_SquareLot(5) + 56}, Deed{0, 0, 0}, Deed{0, 30, 0}, Deed{0, 40, 0},
                        Deed{0, -5, 0}, Deed{11, 1, 0}}) {
    SCOPED_TRACE(std::to_string(d.board) + "/" + std::to_string(d.square));
    display_board = d.board;
    offered_deed_sprite = 1;
    Notify(NOTIFY_PROMPT_BUY, 0, d.square, 100);
    EXPECT_EQ(offered_deed_sprite, d.sprite);
  }
}

// The asker's bit leaves the mask whether it was set or not; the offer goes
// to the first local human of the rest, else to its first seat without the
// shortage line.
TEST_F(IbarNotifyTest, TheShortageOfferGoesToTheFirstLocalHumanOfTheOtherSeats) {
  Seats(4, {2, 3});
  struct Case {
    std::int32_t asker, left, step, mask;
    std::int32_t offer_mask;
    int state, player;  // kUnchanged: no request
    bool line;
    int last_step;
  };
  const Case cases[] = {
      {0, -1, 0, 0b0101, 0b0100, IBAR_BUILDING_AUCTION_OFFER, 2, true, 0},
      {0, 2, 1, 0b0100, 0b0100, IBAR_BUILDING_AUCTION_OFFER_HOTELS, 2, false, 1},  // no bit of the asker
      {1, -1, 0, 0b1011, 0b1001, IBAR_BUILDING_AUCTION_OFFER, 3, true, 0},
      {1, -1, 0, 0b1011, 0b1001, IBAR_BUILDING_AUCTION_OFFER, 3, false, 0},  // the last step was 0
      {2, -1, 0, 0b0111, 0b0011, IBAR_BUILDING_AUCTION_OFFER, 0, false, 0},  // no local human left
      {3, 1, 0, 0b1000, 0, kUnchanged, 0, false, 0},                         // an empty mask
      {0, -1, 0, 0b110000, 0b110000, kUnchanged, 0, false, 0},               // seats beyond the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asker) + " " + std::to_string(c.mask));
    UDIBAR_SetIbarState(kUnchanged, 5);
    ibar_follows_game = 0;
    Sounds();
    Notify(NOTIFY_BUILDING_SHORTAGE, c.asker, 3, c.left, c.step, c.mask);
    EXPECT_EQ(shortage_offer_seats, c.offer_mask);
    EXPECT_EQ(ibar_requested_state, c.state);
    if (c.state != kUnchanged) {
      EXPECT_EQ(ibar_requested_player, c.player);
      EXPECT_EQ(ibar_follows_game, 1);
    }
    EXPECT_EQ(Has(Sounds(), "host 89"), c.line);
    EXPECT_EQ(shortage_last_step, c.last_step);
  }
}

TEST_F(IbarNotifyTest, TheMoneyPopupShowsPaymentsDebtsAndHousesToSell) {
  Seats(2, {0});
  Notify(NOTIFY_PAYMENT, 0, 1, 75);
  EXPECT_EQ(Narrow(money_popup_text), Narrow(UDBRASS_MoneyText(75, 1).c_str()));
  EXPECT_EQ(money_popup_colour, 0xFFFFFFu);
  EXPECT_EQ(money_popup_new_text, 1);
  EXPECT_EQ(money_popup_tick, static_cast<std::int32_t>(kNow));
  money_popup_new_text = 0;
  timers_clock = kNow + 50;
  Notify(NOTIFY_PROMPT_PAY, 0, 1, 300, 100, 1);  // 300 owed, 100 of it short
  const std::string debt = Narrow(UDBRASS_MoneyText(-100, 1).c_str());
  EXPECT_EQ(Narrow(money_popup_text), debt);
  EXPECT_EQ(money_popup_colour, 0x4040FFu);
  EXPECT_EQ(money_popup_new_text, 1);
  EXPECT_EQ(money_popup_tick, static_cast<std::int32_t>(kNow));  // the frame restarts it
  EXPECT_EQ(debt_amount, 300);
  EXPECT_EQ(debt_uncoverable, 1);
  // A payment while the bar waits for the debt leaves the debt shown.
  money_popup_new_text = 0;
  Notify(NOTIFY_PAYMENT, 0, 1, 20);
  EXPECT_EQ(Narrow(money_popup_text), debt);
  EXPECT_EQ(money_popup_new_text, 0);
  Notify(NOTIFY_PROMPT_BREAK_UP, 0, 3);
  EXPECT_EQ(Narrow(money_popup_text), "-3 houses");
  EXPECT_EQ(money_popup_colour, 0x0000FFu);
  Notify(NOTIFY_PAYMENT, 0, 1, 20);
  EXPECT_EQ(Narrow(money_popup_text), "-3 houses");
  // Once the bar is back to the game, payments show again.
  Notify(NOTIFY_PROMPT_RAISE_CASH, SEAT_ALL);
  Notify(NOTIFY_PAYMENT, 0, 1, 20);
  EXPECT_EQ(Narrow(money_popup_text), Narrow(UDBRASS_MoneyText(20, 1).c_str()));
}

TEST_F(IbarNotifyTest, ActionResultsPlayTheirSoundsAndClearTheCard) {
  Seats(2, {0});
  seat_is_local[1] = 0;
  struct Case {
    int action, accepted, seat, detail;
    std::vector<std::string> sounds;  // exactly these
  };
  const Case cases[] = {
      {ACTION_SAVE_GAME, 0, 0, 0, {Sound(kSaveRefused)}},
      {ACTION_SAVE_GAME, 0, 1, 0, {}},  // another machine's seat
      {ACTION_SAVE_GAME, 0, SEAT_HOST, 0, {}},
      {ACTION_SAVE_GAME, 1, 0, 0, {}},
      {ACTION_GO_BANKRUPT, 0, 0, 0, {Sound(UDSOUND_ERROR_SOUND)}},
      {ACTION_GO_BANKRUPT, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(GAME_MessageCodeName(c.action)) + " " + std::to_string(c.accepted) + " seat " +
                 std::to_string(c.seat));
    Sounds();
    Result(c.action, c.accepted, c.seat, c.detail);
    EXPECT_EQ(Sounds(), c.sounds);
  }
  Notify(NOTIFY_PROMPT_CARD, 0, 1, 70);
  EXPECT_EQ(prompted_card, 21);
  Result(ACTION_DRAW_CARD, 0, 0);
  EXPECT_EQ(prompted_card, 21);
  Result(ACTION_DRAW_CARD, 1, 0);
  EXPECT_EQ(prompted_card, -1);
  EXPECT_EQ(card_just_drawn, 1);
  // A bought lot completes its group for the buyer before the owner
  // notification arrives; the game's copy is left as it was.
  Own(0, {1});
  mirror_game_state.seats[0].square = 3;
  Sounds();
  Result(ACTION_BUY, 1, 0, 1);
  EXPECT_TRUE(Has(Sounds(), "host 74"));
  EXPECT_EQ(mirror_game_state.lots[3].owner, SEAT_NONE);
  // Any other code is no action result.
  UDIBAR_SetIbarState(kUnchanged, 1);
  const GameMessage other = GAME_MakeMessage(NOTIFY_CASH, SEAT_HOST, SEAT_ALL, ACTION_ROLL, 1, 0);
  UDIBAR_HandleActionResult(&other);
  EXPECT_EQ(ibar_requested_state, kUnchanged);
}

// The history file is outside input: records of seats outside 0-5, texts
// without a terminator and a short last record are skipped.
TEST_F(IbarNotifyTest, TheHistoryReaderSkipsRecordsItCannotTrust) {
  auto record = [](std::int32_t player, std::int32_t turn, const std::u16string& text, bool terminated = true) {
    AccountHistoryRecord r;
    r.player = player;
    r.turn = turn;
    std::fill(r.text, r.text + ACCOUNT_HISTORY_TEXT_CHARS, u'z');
    std::copy(text.begin(), text.end(), r.text);
    if (terminated) r.text[text.size()] = 0;
    std::string bytes(ACCOUNT_HISTORY_RECORD_BYTES, '\0');
    UDIBAR_EncodeHistoryRecord(r, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
  };
  const std::string file = record(0, 1, u"First. ") + record(-1, 1, u"Nobody. ") + record(6, 2, u"Bank. ") +
                           record(5, 2, u"Sixth. ") + record(2, 3, u"", false) +
                           record(3, 3, std::u16string(ACCOUNT_HISTORY_TEXT_CHARS - 1, u'm')) +
                           record(1, 4, u"Short. ").substr(0, 600);
  home_.Write(UDIBAR_ACCOUNT_HISTORY_FILE, file);
  const std::vector<Line> expected = {
      {0, 1, "First. "}, {5, 2, "Sixth. "}, {3, 3, std::string(ACCOUNT_HISTORY_TEXT_CHARS - 1, 'm')}};
  EXPECT_EQ(History(), expected);
  // From a later record on, and a bounded count.
  const auto tail = UDIBAR_LoadAccountHistory(3, 2);
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_EQ(tail[0].player, 5);
  EXPECT_TRUE(UDIBAR_LoadAccountHistory(100, 5).empty());
  EXPECT_TRUE(UDIBAR_ReadHistoryRecords(nullptr, 5000).empty());
  std::filesystem::remove(home_.path() + UDIBAR_ACCOUNT_HISTORY_FILE);
  EXPECT_TRUE(UDIBAR_LoadAccountHistory(0, 10).empty());
}

}  // namespace

// While a person here decides, what the computer players of this machine are
// asked or answer stays off the bar: the person's decision and its buttons
// stay, and the click posts it from the person's seat. Once nothing is asked
// of the person, the computers' states show again.
TEST_F(IbarNotifyTest, APersonsOpenDecisionStaysOnTheBarWhileComputersAct) {
  Seats(3, {0});
  seat_is_local[1] = computer_seats[1] = 1;
  game_running = 1;
  mirror_game_state.current_seat = 0;
  mirror_game_state.seats[0].square = 1;
  struct Asked {
    int code, i1, state, button, action;
  };
  const Asked asked[] = {
      {NOTIFY_PROMPT_ROLL, 0, IBAR_ROLL, 6, ACTION_ROLL},
      {NOTIFY_PROMPT_BUY, 1, IBAR_BUY_OR_AUCTION, 6, ACTION_BUY},
      {NOTIFY_PROMPT_CARD, 0, IBAR_DRAW_CARD, 6, ACTION_DRAW_CARD},
      {NOTIFY_PROMPT_JAIL, 1, IBAR_JAIL_ROLL_PAY, 6, ACTION_JAIL_CHOICE},
  };
  struct Other {
    const char* what;
    std::function<void()> act;
  };
  const Other others[] = {
      {"a computer's debt", [] { Notify(NOTIFY_PROMPT_PAY, 1, 0, 50); }},
      {"a computer's building to place", [] { Notify(NOTIFY_PROMPT_PLACE_BUILDING, 1, -1, 2); }},
      {"a computer's houses to sell", [] { Notify(NOTIFY_PROMPT_BREAK_UP, 1, 2); }},
      {"a computer's accepted answer", [] { Result(ACTION_JOIN_BUILDING_AUCTION, 1, 1); }},
  };
  for (const Asked& a : asked) {
    for (const Other& o : others) {
      SCOPED_TRACE(std::to_string(a.state) + " with " + o.what);
      Notify(NOTIFY_TURN_START, 0);
      Notify(a.code, 0, a.i1);
      Frame();
      ASSERT_EQ(ibar_state, a.state);
      o.act();
      Frame();
      EXPECT_EQ(ibar_state, a.state);
      EXPECT_EQ(ibar_player, 0);
      EXPECT_EQ(ibar_inactive, 0);
      Posted();
      ClickButton(a.button);
      const auto sent = Posted();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].code, a.action);
      EXPECT_EQ(sent[0].from, 0);
    }
  }
  // The person's answer accepted: a computer's debt shows, greyed.
  Result(ACTION_ROLL, 1, 0);
  Notify(NOTIFY_PROMPT_PAY, 1, 0, 50);
  Frame();
  EXPECT_EQ(ibar_state, IBAR_RAISE_CASH);
  EXPECT_EQ(ibar_player, 1);
  EXPECT_EQ(ibar_inactive, 1);
  // A person's settled debt leaves the bar free for the computers' states.
  Notify(NOTIFY_PROMPT_PAY, 0, 0, 50);
  Result(NOTIFY_PROMPT_PAY, 1, 0);
  Notify(NOTIFY_PROMPT_PLACE_BUILDING, 1, -1, 2);
  Frame();
  EXPECT_EQ(ibar_state, IBAR_PLACE_WON_BUILDING);
  EXPECT_EQ(ibar_player, 1);
}

TEST_F(IbarNotifyTest, EnteringEachPickSaysItsHostLine) {
  Seats(2, {0});
  Own(0, {1, 3, 5, 6, 8, 9});
  mirror_game_state.lots[1].level = 1;
  mirror_game_state.lots[5].mortgaged = 1;
  struct Case {
    const char* pick;
    int button, state;
    const char* line;
  };
  const Case cases[] = {{"build", 2, IBAR_PICK_BUILD, "host 72"},
                        {"sell", 4, IBAR_PICK_SELL, "host 73"},
                        {"mortgage", 5, IBAR_PICK_MORTGAGE, "host 70"},
                        {"redeem", 3, IBAR_PICK_UNMORTGAGE, "host 71"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    Show(IBAR_END_TURN, 0);
    Sounds();
    ClickButton(c.button);
    ASSERT_EQ(ibar_state, c.state);
    EXPECT_EQ(Sounds(), std::vector<std::string>{c.line});
    ClickButton(IBAR_BUTTON_MAIN);
    Frame();
  }
}

namespace {

// Every outcome gets a line for the seat it concerns: an auction's winner, a
// save and a counter-offer; a refused request of a computer player none (the
// lines of the host's notices, their texts from the language file, are seen
// by the window tests).
TEST_F(IbarNotifyTest, OutcomesGetALineForTheSeatTheyConcern) {
  Seats(2, {0});
  computer_seats[1] = 1;
  plat::WStrCopy(mirror_game_state.seats[0].name, GAME_NAME_CHARS, u"Ann");
  plat::WStrCopy(mirror_game_state.seats[1].name, GAME_NAME_CHARS, u"Teapot");
  auto notice = [](int text, int seat, int to = SEAT_ALL) {
    const GameMessage m = GAME_Make(SEAT_HOST, static_cast<std::uint8_t>(to),
                                    NotifyText{.text = text, .value1 = ACTION_BUY, .value2 = seat, .value3 = 5});
    UDIBAR_RecordOutcome(&m);
  };
  auto sold = [](int bidder, int bid, int lot, int step = 3) {
    const GameMessage m = GAME_Make(SEAT_HOST, SEAT_ALL,
                                    NotifyAuctionStep{.bidder = bidder, .bid = bid, .lot = lot, .step = step});
    UDIBAR_RecordOutcome(&m);
  };
  const struct {
    std::function<void()> outcome;
    std::vector<Line> lines;
  } cases[] = {
      {[&] { notice(TEXT_REFUSED_WRONG_STATE, 1, 1); }, {}},
      {[&] { sold(1, 110, 3); }, {{1, 0, "Won the auction of Mill Row for $ 110. "}}},
      {[&] { sold(0, 60, 40); }, {{0, 0, "Won the auction of a house for $ 60. "}}},
      {[&] { sold(0, 60, 3, 2); }, {}},
      {[&] { sold(SEAT_HOST, 0, 3); }, {}},
      {[] { UDIBAR_RecordSave(0, 2, true); }, {{0, 0, "Saved the game in slot 2. "}}},
      {[] { UDIBAR_RecordSave(0, 2, false); }, {{0, 0, "The game could not be saved. "}}},
      {[] { UDIBAR_RecordCounterOffer(1); }, {{1, 0, "Made a counter-offer: the sides of the trade swap. "}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::size_t before = History().size();
    cases[i].outcome();
    const std::vector<Line> all = History();
    const std::vector<Line> added(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(added, cases[i].lines);
  }
}

}  // namespace
