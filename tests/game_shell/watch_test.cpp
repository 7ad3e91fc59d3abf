// Watched games of computer seats: seated on an empty copy of the game,
// started with the time limit asked for, and reset for the next game once
// the last one was shown over for a while.
#include <string>
#include <vector>

#include "game/core/MessageViews.h"
#include "game/screens/UDFRONT.h"
#include "game/shell/GameWatch.h"
#include "game_fixture.h"
#include "platform/wstr.h"

namespace {

struct Sent {
  int code;
  std::uint8_t from;
  std::int32_t i0, i1, i2, i3;
  std::u16string text;
  HouseRules rules{};
  bool has_rules = false;
};

class Watch : public GameCore {
 protected:
  void SetUp() override {
    GameCore::SetUp();
    for (int t = 0; t < UDFRONT_TOKENS; ++t)
      plat::WStrCopy(token_names[t], UDFRONT_NAME_CHARS, (u"Token number " + std::u16string(1, u'A' + t)).c_str());
  }
  void TearDown() override {
    GAME_StopWatching();
    GameCore::TearDown();
  }
  static void Deliver(int code, std::int32_t i0 = 0, std::int32_t i1 = 0) {
    GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1);
    GAME_HandleNotification(&m);
  }
  // What waits in the ring, the rules of a proposal read from its block.
  static std::vector<Sent> Take() {
    std::vector<Sent> out;
    GameMessage m;
    while (NET_QueuePop(&m)) {
      char16_t text[GAME_MESSAGE_TEXT_CHARS + 1];
      GAME_GetMessageText(m, text, GAME_MESSAGE_TEXT_CHARS + 1);
      Sent s{m.code, m.from, m.i0, m.i1, m.i2, m.i3, text};
      std::size_t size = 0;
      const std::uint8_t* bytes = GAME_MessageBlobBytes(&m, &size);
      if (m.code == ACTION_SET_RULES && bytes) {
        OPTS_SetDefaultRules(&s.rules);
        s.has_rules = OPTS_ReadRules(bytes, size, &s.rules);
      }
      NET_FreeMessageBlob(&m);
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(Watch, AnEmptyGameIsSeatedWithComputerPlayersAndStartedWithItsTimeLimit) {
  GAME_WatchGames(AIWatchOptions{.levels = {3, 1, 2}, .time_limit = 90, .games = 1});
  Deliver(NOTIFY_SEAT_COUNT, 0);
  const std::vector<Sent> seated = Take();
  ASSERT_EQ(seated.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    const Sent& seat = seated[static_cast<std::size_t>(s)];
    EXPECT_EQ(seat.code, ACTION_SET_SEAT);
    EXPECT_EQ(seat.i1, (std::vector<int>{3, 1, 2})[static_cast<std::size_t>(s)]) << "the seat's level";
    EXPECT_EQ(seat.i2, s) << "the token";
    EXPECT_EQ(seat.i3, s) << "the colour";
    EXPECT_EQ(seat.text, UDFRONT_ComputerPlayerName(s));
  }
  // The start waits for the lobby to show every seat: a start in the same
  // batch as the seats would leave this machine's copy without them.
  Deliver(NOTIFY_SEAT_COUNT, 2);
  EXPECT_TRUE(Take().empty());
  Deliver(NOTIFY_SEAT_COUNT, 3);
  const std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, ACTION_START_GAME);
  EXPECT_EQ(sent[1].code, ACTION_SET_RULES);
  EXPECT_EQ(sent[1].from, 0) << "a seat proposes the rules";
  EXPECT_EQ(sent[1].i3, 1) << "a proposal, not an agreement";
  ASSERT_TRUE(sent[1].has_rules);
  EXPECT_EQ(sent[1].rules.time_limit, 90);
  HouseRules standard;
  OPTS_SetDefaultRules(&standard);
  EXPECT_EQ(sent[1].rules.start_cash, standard.start_cash);
  EXPECT_EQ(sent[1].rules.ai_pacing, 1) << "the computer players pause as in a person's game";
  // A game under way is left alone.
  Deliver(NOTIFY_SEAT_COUNT, 3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Watch, WithoutATimeLimitNoRulesAreProposed) {
  GAME_WatchGames(AIWatchOptions{.levels = {3, 3}, .time_limit = 0, .games = 1});
  Deliver(NOTIFY_SEAT_COUNT, 0);
  EXPECT_EQ(Take().size(), 2u);
  Deliver(NOTIFY_SEAT_COUNT, 2);
  const std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_START_GAME);
}

TEST_F(Watch, AGameShownOverIsResetForTheNextAndTheLastIsKept) {
  GAME_WatchGames(AIWatchOptions{.levels = {3, 3}, .time_limit = 0, .games = 2});
  Deliver(NOTIFY_SEAT_COUNT, 0);
  Deliver(NOTIFY_SEAT_COUNT, 2);
  Take();
  GAME_WatchTick(1000);
  EXPECT_TRUE(Take().empty()) << "no reset while the game runs";
  Deliver(NOTIFY_GAME_OVER, 1, 2000);
  Deliver(NOTIFY_GAME_OVER, 1, 2000);  // said twice: one game
  GAME_WatchTick(2000);
  GAME_WatchTick(2000 + GAME_WATCH_OVER_PAUSE_MS - 1);
  EXPECT_TRUE(Take().empty()) << "the end is shown first";
  GAME_WatchTick(2000 + GAME_WATCH_OVER_PAUSE_MS);
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, ACTION_RESET_GAME);
  GAME_WatchTick(9000 + GAME_WATCH_OVER_PAUSE_MS);
  EXPECT_TRUE(Take().empty()) << "one reset";
  // The reset empties the game: the second game is seated, and after its end
  // nothing more happens.
  Deliver(NOTIFY_SEAT_COUNT, 0);
  Deliver(NOTIFY_SEAT_COUNT, 2);
  EXPECT_EQ(Take().size(), 3u);
  Deliver(NOTIFY_GAME_OVER, 0, 2000);
  GAME_WatchTick(20000);
  GAME_WatchTick(40000);
  EXPECT_TRUE(Take().empty());
  Deliver(NOTIFY_SEAT_COUNT, 0);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
