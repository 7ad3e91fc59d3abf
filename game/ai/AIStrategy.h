// The parameter block of one computer player, the strategy files it is read
// from, the test-series configuration "drone.cfg", and the check that keeps
// a block from a saved game or another machine usable.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/GameState.h"

// One attitude band of the trade planner (attitudes (k-10)/10 .. (k-9)/10).
struct TradeBand {
  std::int32_t group_rule;  // 0, or 10 / 11 (the file's 1 / 2 plus 9)
  std::int32_t lot_rounds;
  std::int32_t rail_utility_rounds;
  std::int32_t check_rounds;
  double factor;
};
static_assert(sizeof(TradeBand) == 24);

constexpr int AI_TRADE_SLOTS = 20;
constexpr int AI_TRADE_BANDS = 20;

// 880 bytes, little-endian, floats single precision: it travels unchanged in
// the "AISV" seat blob of saved games and of the host.
struct AIStrategy {
  float player_attitude[6];                        // 0
  float attitude_lost_rejecting;                   // 24
  float attitude_lost_per_point;                   // 28
  float attitude_change_per_tick;                  // 32
  float attitude_neutral;                          // 36
  std::int32_t trade_slot_timers[AI_TRADE_SLOTS];  // 40
  std::int32_t time_to_forget_trade;               // 120
  std::int32_t max_trades;                         // 124
  std::int32_t trade_counter_limit;                // 128
  float probability_countering;                    // 132
  std::int32_t minimum_cash_on_hand;               // 136
  std::int32_t cash_strategy;                      // 140
  std::int32_t buying_house_strategy;              // 144
  float buying_stage_cash_multiplier;              // 148
  float no_estatory_stage_cash_multiplier;         // 152
  float cash_liquid_assets_dependance;             // 156
  float estatory_exists_cash_multiplier;           // 160
  float estatory_war_cash_multiplier;              // 164
  float odds_of_winning_factor;                    // 168
  float max_winning_factor_loss;                   // 172
  float cash_factor;                               // 176
  float property_factors[8];                       // 180
  float cash_cow_factors[6];                       // 212 (a seventh value lands on the next field)
  float property_strategic_factor;                 // 236
  float minimum_evaluation_benefit;                // 240
  float minimum_evaluation_giving_estatory;        // 244
  float estatory_received_importance;              // 248
  float giving_estatory_importance;                // 252
  float dunmere_received_importance;               // 256
  float property_allows_trade_importance;          // 260
  float property_allows_another_trade_importance;  // 264
  float property_given_one_unowned_importance;     // 268
  float property_given_two_unowned_importance;     // 272
  float railroad_importance_factors[4];            // 276
  float utility_importance_factors[2];             // 292
  float estatory_veto_importance[9];               // 300
  float negative_importance_multiplier;            // 336
  float propose_trade_probability;                 // 340
  float estatory_trade_probability;                // 344
  float give_away_probability;                     // 348
  std::int32_t give_away_max_houses;               // 352
  std::int32_t minimum_pause;                      // 356
  std::int32_t maximum_pause;                      // 360
  std::int32_t trade_pause;                        // 364
  std::int32_t patience_ms;                        // 368
  std::int32_t times_consider_trade;               // 372
  std::int32_t turns_before_forgetting;            // 376
  float lowest_strat_factor_counter;               // 380
  float minimum_evaluation_fed_up;                 // 384
  float estatory_suicide_factor;                   // 388
  float minimum_non_estatory_attitude;             // 392
  std::uint8_t unused[4];                          // 396
  TradeBand bands[AI_TRADE_BANDS];                 // 400
};
static_assert(sizeof(AIStrategy) == 880, "AIStrategy keeps the record size of the seat blob");
static_assert(std::endian::native == std::endian::little, "the seat blob is the block's memory image");
static_assert(offsetof(AIStrategy, trade_slot_timers) == 40);
static_assert(offsetof(AIStrategy, time_to_forget_trade) == 120);
static_assert(offsetof(AIStrategy, minimum_cash_on_hand) == 136);
static_assert(offsetof(AIStrategy, property_factors) == 180);
static_assert(offsetof(AIStrategy, cash_cow_factors) == 212);
static_assert(offsetof(AIStrategy, property_strategic_factor) == 236);
static_assert(offsetof(AIStrategy, railroad_importance_factors) == 276);
static_assert(offsetof(AIStrategy, estatory_veto_importance) == 300);
static_assert(offsetof(AIStrategy, give_away_max_houses) == 352);
static_assert(offsetof(AIStrategy, minimum_pause) == 356);
static_assert(offsetof(AIStrategy, patience_ms) == 368);
static_assert(offsetof(AIStrategy, lowest_strat_factor_counter) == 380);
static_assert(offsetof(AIStrategy, minimum_non_estatory_attitude) == 392);
static_assert(offsetof(AIStrategy, bands) == 400);

// Seats 0-5; ai_default_strategy is loaded as seat 6.
extern AIStrategy ai_strategies[GAME_MAX_SEATS];
extern AIStrategy ai_default_strategy;

constexpr int AI_STRATEGY_FILES = 11;
constexpr int AI_STRATEGY_KEYS = 74;
constexpr int AI_KEY_NONE = 75;
constexpr int AI_KEY_LEVEL_1 = 70;
constexpr int AI_KEY_GLOBAL = 73;
constexpr int AI_DRONE_KEY_NONE = 5;
constexpr int AI_DRONE_MAX_TOKENS = 10;

// The strategy file of each token, relative to the game's home folder.
extern const char* const ai_strategy_files[AI_STRATEGY_FILES];
// Strategy files a computer player was to read and could not open, since
// the count was last cleared; each is named on the error stream.
extern int ai_missing_strategy_files;
extern const char* const ai_strategy_keys[AI_STRATEGY_KEYS];

// Index of the first key of the table contained in the line; AI_KEY_NONE when none.
int AI_FindStrategyKey(const char* line);
int AI_FindDroneKey(const char* line);
// Reads a strategy file into the block of the seat (6: the default block)
// for the level 1-3. Keys the file does not set keep their values. 1 at the
// end of the file, 0 when it cannot be opened or the user chose Cancel.
int AI_ReadStrategyFile(const char16_t* path, int seat, int level);
int AI_LoadStrategyFile(int seat, int file_index, int level);

// The test series' configuration.
struct DroneConfig {
  int token_count = 0;
  std::int32_t tokens[AI_DRONE_MAX_TOKENS] = {};
  std::int32_t cycle_players = 0;
  std::uint32_t max_game_time_ms = 0;
  std::int32_t games = 0;
};
extern DroneConfig drone_config;
// 1 when read; a missing file shows "Cannot open drone config file!".
int AI_ReadDroneConfig(const char16_t* path);

// Makes a block safe to play with: every value that is not finite, every
// pause that would hold a seat forever, every divisor of 0 and every count
// out of its range takes the value of the fallback block. Returns the
// number of fields replaced.
int AI_ValidateStrategy(AIStrategy* block, const AIStrategy& fallback);

// The "AISV" seat blob: tag, size 880, the block.
constexpr std::size_t AI_SEAT_BLOB_BYTES = 888;
void AI_WriteSeatBlob(const AIStrategy& block, std::uint8_t out[AI_SEAT_BLOB_BYTES]);
// False for a blob shorter than 888 bytes or without the tag and size.
[[nodiscard]] bool AI_ReadSeatBlob(const std::uint8_t* bytes, std::size_t size, AIStrategy* out);
