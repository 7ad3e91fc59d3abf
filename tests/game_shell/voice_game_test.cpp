// A seeded computer-only game, headless: the host and the tokens speak at
// the game's events, through the notification router and the control bar.
#include <functional>

#include "game/ai/AISeries.h"
#include "game/core/AILink.h"
#include "game/core/GameState.h"
#include "game/shell/Game.h"
#include "game/scene/UDSCENE.h"
#include "game_ai/series_fixture.h"
#include "game_scene/sound_fixture.h"

namespace {

class VoiceGame : public SeriesTest {
 protected:
  void SetUp() override {
    SeriesTest::SetUp();
    sound_.SetUp();
    GAME_InstallSoundQueries();
    display_board = 0;      // the lot names spoken are the classic board's
    option_animations = 0;  // each move's presentation ends in the frame after it
    UDSCENE_Reset();
  }
  void TearDown() override {
    option_animations = 1;
    sound_.TearDown();
    SeriesTest::TearDown();
  }
  struct Sound : SoundTest {
    void SetUp() override { SoundTest::SetUp(); }
    void TearDown() override { SoundTest::TearDown(); }
    void TestBody() override {}
  } sound_;
};

TEST_F(VoiceGame, TheFirstTurnsOfAComputerGameAreSpoken) {
  AISeriesOptions o;
  o.seed = 31;
  o.games = 1;
  o.tokens = {0, 4, 9};
  o.levels = {3, 2, 1};
  o.cycle_players = 0;
  o.max_game_seconds = 600;
  std::vector<std::string> said;
  int turn_starts = 0;
  o.on_message = [&](const GameMessage& m) {
    if (m.code == NOTIFY_TURN_START) ++turn_starts;
    // Each message is one frame; every clip has ended by the next.
    for (int frame = 0; frame < 2; ++frame) {
      if (turn_starts <= 4)
        for (LE_DATA_DataId id : SoundTest::TakeStarts()) said.push_back(VoiceOf(id));
      SoundTest::NextFrame();
      UDSCENE_Update();
      UDSOUND_Advance(1);
    }
  };
  AI_RunSeries(o);
  // Each seat's first turn: the host calls the token, the token answers;
  // then the landings name the lots and the computer seats buy them.
  const std::vector<std::string> expected = {
      "host 27",                               // the owl's turn
      "token 9 event 6",                       // before its first move
      "token 9 event 49",                      // just visiting, nobody inside
      "clip 2422",        "token 9 event 71",  // a lot of the second side, unowned
      "token 9 event 59",                      // bought
      "host 22",          "token 4 event 6",   // the compass
      "token 4 event 44",                      // income tax, worth 1000 or more
      "token 4 event 49",                      // visiting
      "host 18",          "token 0 event 6",   // the anvil
      "host 48",                               // a lucky draw square
      "clip 2423",        "token 0 event 53",  // the card's railroad, unowned
      "token 0 event 71",                      // bought
      "host 27",          "token 9 event 51",  // the owl on free parking, no pot
  };
  EXPECT_EQ(said, expected);
}

}  // namespace
