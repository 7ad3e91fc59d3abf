// Landing frequencies of a long game against the stationary distribution of
// a Markov chain built here from the board's movement rules alone: two dice,
// three doubles to jail, square 30 to jail, leaving jail by paying at once,
// and the movement cards of both decks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/rules/RuleBuy.h"
#include "game/rules/RulePending.h"
#include "game/rules/Rules.h"
#include "rules_harness.h"

namespace {

constexpr int kCategories = 41;  // squares 0-39 and jail

// The chain's states: about to roll on square p after d doubles in the turn
// (index 3p + d), and in jail at the start of a turn.
constexpr int kJail = 120;
constexpr int kStates = 121;

struct Chain {
  double next[kStates][kStates] = {};
  double landings[kStates][kCategories] = {};  // expected landings on each square per step
};

bool DeckZeroSquare(int q) { return q == 7 || q == 22 || q == 36; }
bool DeckOneSquare(int q) { return q == 2 || q == 17 || q == 33; }

// Where the movement cards of a deck lead from square q; -1 for staying,
// 40 for jail. The decks hold 15 cards once each get-out-of-jail card is
// held for good.
std::vector<int> DeckZeroMoves(int q) {
  const int utility = q >= 12 && q < 28 ? 28 : 12;
  const int railway = q >= 35 || q < 5 ? 5 : q < 15 ? 15 : q < 25 ? 25 : 35;
  std::vector<int> moves = {0, 11, utility, 39, 5, railway, railway, 24, 40, (q + 37) % 40};
  moves.resize(15, -1);
  return moves;
}
std::vector<int> DeckOneMoves() {
  std::vector<int> moves = {0, 40};
  moves.resize(15, -1);
  return moves;
}

void Land(Chain& c, int from, int q, double w, bool doubles, int d) {
  c.landings[from][q] += w;
  if (q == 40 || q == 30) {
    if (q == 30) c.landings[from][40] += w;
    c.next[from][kJail] += w;
    return;
  }
  if (DeckZeroSquare(q) || DeckOneSquare(q)) {
    const std::vector<int> moves = DeckZeroSquare(q) ? DeckZeroMoves(q) : DeckOneMoves();
    for (int to : moves) {
      const double wc = w / static_cast<double>(moves.size());
      if (to >= 0) {
        Land(c, from, to, wc, doubles, d);
      } else {
        c.next[from][doubles ? 3 * q + d + 1 : 3 * q] += wc;
      }
    }
    return;
  }
  c.next[from][doubles ? 3 * q + d + 1 : 3 * q] += w;
}

const Chain& BuildChain() {
  static Chain c;
  c = Chain{};
  for (int p = 0; p < 40; ++p) {
    for (int d = 0; d < 3; ++d) {
      const int s = 3 * p + d;
      for (int a = 1; a <= 6; ++a) {
        for (int b = 1; b <= 6; ++b) {
          const double w = 1.0 / 36.0;
          if (a == b && d == 2) {
            c.landings[s][40] += w;
            c.next[s][kJail] += w;
          } else {
            Land(c, s, (p + a + b) % 40, w, a == b, d);
          }
        }
      }
    }
  }
  c.landings[kJail][10] = 1.0;  // pays and moves to square 10, then rolls
  c.next[kJail][3 * 10] = 1.0;
  return c;
}

std::array<double, kCategories> ChainLandingShares() {
  const Chain& c = BuildChain();
  std::vector<double> pi(kStates, 1.0 / kStates);
  for (int iteration = 0; iteration < 20000; ++iteration) {
    std::vector<double> step(kStates, 0.0);
    for (int s = 0; s < kStates; ++s)
      for (int t = 0; t < kStates; ++t) step[t] += pi[s] * c.next[s][t];
    double change = 0.0;
    for (int s = 0; s < kStates; ++s) change += std::fabs(step[s] - pi[s]);
    pi = step;
    if (change < 1e-15) break;
  }
  std::array<double, kCategories> shares{};
  double total = 0.0;
  for (int s = 0; s < kStates; ++s)
    for (int k = 0; k < kCategories; ++k) {
      shares[k] += pi[s] * c.landings[s][k];
      total += pi[s] * c.landings[s][k];
    }
  for (double& share : shares) share /= total;
  return shares;
}

TEST(ChainModel, LeavesEveryStateWithCertaintyAndLandsEveryJailedSeatOnTen) {
  const Chain& c = BuildChain();
  for (int s = 0; s < kStates; ++s) {
    double total = 0.0;
    for (int t = 0; t < kStates; ++t) total += c.next[s][t];
    EXPECT_NEAR(total, 1.0, 1e-12) << "state " << s;
  }
  const auto shares = ChainLandingShares();
  double total = 0.0;
  for (double share : shares) total += share;
  EXPECT_NEAR(total, 1.0, 1e-12);
  EXPECT_GT(shares[10], shares[40]);  // every stay in jail ends with a move to 10
}

// The seats of the game never buy, bid or hold on to jail: they pay at once.
void Answer(const GameMessage& m) {
  const PendingState top = RULE_TopPending();
  auto post = [](int code, int seat, std::int32_t i0 = 0) {
    NET_PostMessage(code, static_cast<std::uint8_t>(seat), SEAT_HOST, i0, 0, 0, 0, nullptr, 0, nullptr);
  };
  switch (m.code) {
    case NOTIFY_PROMPT_ROLL:
      if (top.type == PENDING_ROLL || top.type == PENDING_JAIL_ROLL || top.type == PENDING_UTILITY_ROLL)
        post(ACTION_ROLL, m.i0);
      break;
    case NOTIFY_PROMPT_END_TURN:
      if (top.type == PENDING_TURN_END) post(ACTION_END_TURN, m.i0);
      break;
    case NOTIFY_PROMPT_CARD:
      if (top.type == PENDING_CARD) post(ACTION_DRAW_CARD, m.i0);
      break;
    case NOTIFY_PROMPT_JAIL:
      if (top.type == PENDING_JAIL_CHOICE) post(ACTION_JAIL_CHOICE, m.i0, 1);
      break;
    case NOTIFY_PROMPT_INCOME_TAX:
      if (top.type == PENDING_INCOME_TAX) post(ACTION_INCOME_TAX, m.i0, 0);
      break;
    case NOTIFY_PROMPT_BUY:
      if (top.type == PENDING_BUY_OR_AUCTION) post(ACTION_BUY, m.i0, 0);
      break;
    case NOTIFY_ACK_REQUEST:
      if (top.type == PENDING_ACKNOWLEDGE && top.argument == m.i1)
        for (int s = 0; s < GAME_MAX_SEATS; ++s)
          if (m.i0 & (1 << s)) post(ACTION_ACKNOWLEDGE, s, m.i1);
      break;
    default:
      break;
  }
}

TEST(LandingFrequencies, AgreeWithTheChainOverAMillionTurns) {
  // A deck is shuffled once a game and then cycles, which ties each card a
  // little to the squares it is drawn on; the chain draws independently. So
  // the time limit ends each game after some thousand turns and the next game
  // shuffles anew, and the first turns of each game, from the start square,
  // are not counted.
  HouseRules rules = rules_test::TestRules();
  rules.start_cash = 10000000;
  rules.auction_pace = 1;
  rules.time_limit = 7200;
  rules_test::RulesHost host(20240611);
  host.check_invariants = false;
  host.StartGame(2, rules);
  ASSERT_EQ(rules_test::TopType(), PENDING_ROLL);
  host.Post(ACTION_ROLL, host_game_state.current_seat);

  // The turn loop through the rules engine, without the notification fan-out.
  constexpr int kTurns = 1000000;
  constexpr int kUncountedTurns = 20;
  std::vector<std::uint8_t> landed;
  landed.reserve(kTurns * 3 / 2);
  int turns = 0;
  int turns_this_game = 0;
  int games = 1;
  int refused = 0;
  int unpaid = 0;
  GameMessage m;
  while (turns < kTurns) {
    if (!NET_GetMessage(&m)) {
      // What the host tick does here, a second of play each time.
      host_game_state.game_clock += 1;
      const std::int32_t top = rules_test::TopType();
      if (top == PENDING_TURN_START) {
        host.Post(ACTION_START_TURN, SEAT_HOST);
      } else if (top == PENDING_AUCTION) {
        RULE_AuctionTick();
      } else if (top == PENDING_GAME_OVER) {
        host.Post(ACTION_RESET_GAME, SEAT_HOST, 1);  // the same seats play again
      } else {
        FAIL() << "the game stopped at pending type " << top;
      }
      continue;
    }
    if (m.code == ACTION_LAND && host_game_state.current_seat == 0 && turns_this_game > kUncountedTurns)
      landed.push_back(static_cast<std::uint8_t>(host_game_state.seats[0].square));
    if (m.to == SEAT_HOST || m.to == SEAT_ALL) RULE_HandleAction(&m);
    if (m.code == NOTIFY_TURN_START && m.i0 == 0) {
      ++turns;
      ++turns_this_game;
    }
    if (m.code == NOTIFY_GAME_STARTED && turns > 0) {
      ++games;
      turns_this_game = 0;
    }
    if (m.code == NOTIFY_ACTION_RESULT && m.i1 == 0) ++refused;
    if (m.code == NOTIFY_PROMPT_PAY) ++unpaid;
    if (m.code >= GAME_FIRST_NOTIFY) Answer(m);
    NET_FreeMessageBlob(&m);
  }
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(unpaid, 0);
  EXPECT_GT(games, 100);

  // Standard errors from batch means: the landings of one turn depend on the last.
  constexpr int kBatches = 100;
  const std::size_t per_batch = landed.size() / kBatches;
  std::array<double, kCategories> mean{};
  std::array<double, kCategories> square_sum{};
  for (int b = 0; b < kBatches; ++b) {
    std::array<double, kCategories> count{};
    for (std::size_t i = b * per_batch; i < (b + 1) * per_batch; ++i) count[landed[i]] += 1.0;
    for (int k = 0; k < kCategories; ++k) {
      const double share = count[k] / static_cast<double>(per_batch);
      mean[k] += share / kBatches;
      square_sum[k] += share * share;
    }
  }
  const auto expected = ChainLandingShares();
  for (int k = 0; k < kCategories; ++k) {
    const double variance = (square_sum[k] - kBatches * mean[k] * mean[k]) / (kBatches - 1);
    const double error = std::sqrt(std::max(variance, 0.0) / kBatches);
    EXPECT_LE(std::fabs(mean[k] - expected[k]), 3.0 * error + 1e-12)
        << (k == 40 ? std::string("jail") : "square " + std::to_string(k)) << ": game " << mean[k] << ", chain "
        << expected[k] << ", standard error " << error;
  }
}

}  // namespace
