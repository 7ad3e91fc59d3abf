// The trade decisions of one computer player on a six-seat board in the
// middle of a game: scoring one offer, the largest proposal search, and
// building a counter-offer.
#include <benchmark/benchmark.h>

#include <string>

#include "game/ai/AI.h"
#include "game/ai/AITrade.h"
#include "game/core/GameNotify.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/core/Random.h"
#include "platform/files.h"

namespace {

void Own(GameState& g, int seat, std::initializer_list<int> squares) {
  for (int q : squares) g.lots[q].owner = static_cast<std::uint8_t>(seat);
}

// Seat 0 holds one lot of each of groups 0-6; seats 1-3 hold the rest of two
// groups each, so that seat 0 and each of them could complete a group; seat 4
// holds the rest of group 6 and the railroads, seat 5 the last group whole.
GameState MidGame() {
  GameState g;
  OPTS_SetDefaultRules(&g.rules);
  g.rules.ai_pacing = 0;
  g.seat_count = 6;
  for (LotState& lot : g.lots) lot.owner = lot.receiver = SEAT_NONE;
  for (CardDeck& d : g.decks) d.jail_card_holder = d.jail_card_receiver = SEAT_NONE;
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    g.seats[s].square = 4 * s + 1;
    g.seats[s].cash = 900 + 150 * s;
    g.seats[s].kind = 3;
  }
  Own(g, 0, {1, 6, 11, 16, 21, 26, 31});
  Own(g, 1, {3, 8, 9});
  Own(g, 1, {13, 14});
  Own(g, 2, {18, 19, 23, 24});
  Own(g, 3, {27, 29});
  Own(g, 3, {12, 28});
  Own(g, 4, {32, 34, 5, 15, 25, 35});
  Own(g, 5, {37, 39});
  return g;
}

void SetUpSeats() {
  plat::SetHomeFolder(std::string(ESTATORY_CONTENT_DIR) + "/ai/");
  NET_Reset();
  AI_Reset();
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    computer_seats[s] = seat_is_local[s] = 1;
    AI_LoadStrategyFile(s, s, 3);
  }
  GAME_SeedRandom(7);
}

void BM_EvaluateOffer(benchmark::State& state) {
  SetUpSeats();
  const GameState g = MidGame();
  TradeOffer offer;
  offer.share[1].lots_given = lot_bit_table[13] | lot_bit_table[14];
  offer.share[0].lots_received = lot_bit_table[13] | lot_bit_table[14];
  offer.share[0].cash_out = 400;
  offer.share[1].cash_in = 400;
  for (auto _ : state) benchmark::DoNotOptimize(AI_EvaluateOffer(g, 1, 1, offer));
}
BENCHMARK(BM_EvaluateOffer)->Unit(benchmark::kMicrosecond);

void BM_WinOdds(benchmark::State& state) {
  SetUpSeats();
  const GameState g = MidGame();
  float odds[GAME_MAX_SEATS];
  for (auto _ : state) benchmark::DoNotOptimize(AI_WinOdds(g, SEAT_NONE, 1, odds));
}
BENCHMARK(BM_WinOdds)->Unit(benchmark::kMicrosecond);

void BM_PositionValue(benchmark::State& state) {
  SetUpSeats();
  const GameState g = MidGame();
  for (auto _ : state) benchmark::DoNotOptimize(AI_PositionValue(g, 0, 1, 4, nullptr, nullptr));
}
BENCHMARK(BM_PositionValue)->Unit(benchmark::kMicrosecond);

// Mood 1 (an estatory exists, the seat has none), every group round balanced
// in full and refused, then every partner tried for a plain offer.
void BM_ProposeTradeWorstCase(benchmark::State& state) {
  SetUpSeats();
  const GameState g = MidGame();
  ai_strategies[0].minimum_evaluation_benefit = 1e9f;
  ai_strategies[0].max_trades = 3;
  for (auto _ : state) {
    for (std::int32_t& t : ai_strategies[0].trade_slot_timers) t = 0;
    benchmark::DoNotOptimize(AI_ProposeTrade(g, 0, 0, SEAT_NONE));
  }
  NET_Reset();
}
BENCHMARK(BM_ProposeTradeWorstCase)->Unit(benchmark::kMicrosecond);

// Seat 1 is asked to give up its light-blue pair for a little cash and counters.
void BM_CounterOffer(benchmark::State& state) {
  SetUpSeats();
  GameState g = MidGame();
  g.trade_open = 1;
  AIStrategy& st = ai_strategies[1];
  st.probability_countering = 1.0f;
  st.times_consider_trade = 0;
  st.trade_counter_limit = 5;
  for (auto _ : state) {
    state.PauseTiming();
    NET_Reset();
    AI_ClearTradeTracking();
    ai_trade_stage = 0;
    ai_trade_author = 0;
    ai_control[1] = AIControlBlock{};
    AI_OnTradeItem(TRADE_ITEM_LOT, 8, 1, 0, 0);
    AI_OnTradeItem(TRADE_ITEM_LOT, 9, 1, 0, 0);
    AI_OnTradeItem(TRADE_ITEM_CASH, 50, 0, 1, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(AI_AnswerTrade(g, 1, true));
  }
  NET_Reset();
}
BENCHMARK(BM_CounterOffer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
