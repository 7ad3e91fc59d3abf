// A clean computer-player module for each test: empty ring, no seats of
// this machine, cleared control blocks and strategies, a clock the test
// sets, and a small board built in code.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/ai/AI.h"
#include "game/core/GameNotify.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "temp_folder.h"

inline std::uint32_t test_clock_ms = 1000000;

class AITest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = plat::HomeFolder();
    plat::SetHomeFolder(folder_.path());  // no strategy files: blocks stay as the test sets them
    plat::SetBoxPresenter([this](const plat::BoxRequest& r) {
      boxes.push_back(r.title);
      return box_answer;
    });
    NET_Reset();
    for (int s = 0; s < GAME_MAX_SEATS; ++s) seat_is_local[s] = local_human_seats[s] = computer_seats[s] = 0;
    test_clock_ms = 1000000;
    AI_SetClock([] { return test_clock_ms; });
    AI_Reset();
    GAME_SeedRandom(12345);
    mirror_game_state = Board(4);
  }
  void TearDown() override {
    NET_Reset();
    AI_Reset();
    AI_SetClock(nullptr);
    plat::SetBoxPresenter(nullptr);
    plat::SetHomeFolder(saved_home_);
    for (int s = 0; s < GAME_MAX_SEATS; ++s) computer_seats[s] = 0;
  }

  // Seats on the start square with the default rules (pacing off), nothing owned.
  static GameState Board(int seats) {
    GameState g;
    OPTS_SetDefaultRules(&g.rules);
    g.rules.ai_pacing = 0;
    g.seat_count = static_cast<std::uint8_t>(seats);
    g.current_seat = 0;
    for (LotState& lot : g.lots) lot.owner = lot.receiver = SEAT_NONE;
    for (CardDeck& d : g.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
    for (int s = 0; s < GAME_MAX_SEATS; ++s) {
      g.seats[s].square = s < seats ? 0 : SQUARE_OUT;
      g.seats[s].cash = s < seats ? 1500 : 0;
      g.seats[s].kind = 3;
    }
    return g;
  }
  static void Own(GameState& g, int seat, std::initializer_list<int> squares, int level = 0) {
    for (int q : squares) {
      g.lots[q].owner = static_cast<std::uint8_t>(seat);
      g.lots[q].level = static_cast<std::uint8_t>(level);
    }
  }
  // A computer seat of this machine with a plain level-3 strategy.
  static void Computer(int seat) {
    computer_seats[seat] = 1;
    seat_is_local[seat] = 1;
    AIStrategy& st = ai_strategies[seat];
    st.minimum_cash_on_hand = 100;
    st.cash_strategy = 0;
    st.estatory_suicide_factor = 0.9f;
    for (float& f : st.property_factors) f = 1.0f;
    for (float& f : st.cash_cow_factors) f = 1.0f;
    st.cash_liquid_assets_dependance = 1.5f;
    st.turns_before_forgetting = 10;
    for (TradeBand& b : st.bands) b.factor = 1.0;
  }

  // The messages waiting in the ring, oldest first; the ring is left empty.
  static std::vector<GameMessage> Sent() {
    std::vector<GameMessage> out;
    GameMessage m;
    while (NET_QueuePop(&m)) {
      NET_FreeMessageBlob(&m);
      m.blob = nullptr;
      m.blob_data = nullptr;
      out.push_back(m);
    }
    return out;
  }
  static std::vector<int> Codes(const std::vector<GameMessage>& v) {
    std::vector<int> out;
    for (const GameMessage& m : v) out.push_back(m.code);
    return out;
  }
  static void Notify(int code, std::int32_t i0 = 0, std::int32_t i1 = 0, std::int32_t i2 = 0, std::int32_t i3 = 0,
                     std::int32_t i4 = 0) {
    GameMessage m = GAME_MakeMessage(code, SEAT_HOST, SEAT_ALL, i0, i1, i2, i3, i4);
    AI_HandleNotification(&m);
  }
  static void Result(int action, int ok, int seat) { Notify(NOTIFY_ACTION_RESULT, action, ok, seat); }
  static void Tick() { Notify(ACTION_TICK); }

  TempFolder folder_;
  std::vector<std::string> boxes;
  int box_answer = plat::IDOK;

 private:
  std::string saved_home_;
};
