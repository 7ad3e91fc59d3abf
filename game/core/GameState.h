// The state of one game, its seat and square numbering, and the read-only
// board tables. Every record starts as zero bytes (a cleared record).
#pragma once
#include <cstddef>
#include <cstdint>

// Seat numbers (one byte in messages and most records).
constexpr std::uint8_t SEAT_HOST = 6;       // the host; the bank as payer, payee or owner
constexpr std::uint8_t SEAT_ALL = 7;        // as a message target: every seat
constexpr std::uint8_t SEAT_NONE = 7;       // as an owner, holder or receiver: nobody
constexpr std::uint8_t OWNER_HANDOVER = 8;  // as a lot owner: being handed to its receiver
constexpr std::uint8_t SEAT_UNSEATED = 9;   // as a sender: a user of this machine without a seat

constexpr int GAME_MAX_SEATS = 6;
constexpr int GAME_SQUARES = 42;  // 0-39 on the board, 40 jail, 41 out
constexpr int SQUARE_JAIL = 40;
constexpr int SQUARE_OUT = 41;
constexpr int LOT_NONE = 41;  // no lot (a lot search that finds none)
constexpr int GAME_DECKS = 2;
constexpr int GAME_DECK_CARDS = 16;
constexpr int GAME_DEALS = 60;
constexpr int GAME_PENDING = 54;
constexpr int GAME_NAME_CHARS = 40;   // 39 characters and the terminator
constexpr int GAME_CODEC_CHARS = 20;  // 19 characters and the terminator

enum SquareKind : std::int32_t {
  // 0-7: the colour groups in board order.
  SQUARE_RAILWAY = 8,
  SQUARE_UTILITY = 9,
  SQUARE_DECK2_CARD = 10,  // draws from deck 1 (ids 65-80)
  SQUARE_DECK1_CARD = 11,  // draws from deck 0 (ids 1-16)
  SQUARE_OTHER = 12,       // corners, taxes, jail, out
};

enum SeatKind : std::uint8_t { SEAT_KIND_HUMAN = 0 };  // 1-3: computer player of that level

enum DealKind : std::int32_t { DEAL_IMMUNITY = 1, DEAL_FUTURE_RENT = 2 };

// What a trade item gives.
enum TradeItemKind : std::int32_t {
  TRADE_ITEM_CASH = 0,
  TRADE_ITEM_LOT = 1,
  TRADE_ITEM_JAIL_CARD = 2,
  TRADE_ITEM_IMMUNITY = 3,
  TRADE_ITEM_FUTURE_RENT = 4,
};

enum PendingType : std::int32_t {
  PENDING_LOBBY = 0,
  PENDING_AGREE_RULES = 1,
  PENDING_ORDER_ROLL = 2,
  PENDING_TURN_START = 3,
  PENDING_TURN_END = 4,
  PENDING_AFTER_MOVE = 5,
  PENDING_ROLL = 6,
  PENDING_MOVE = 7,
  PENDING_JAIL_ROLL = 8,
  PENDING_UTILITY_ROLL = 9,
  PENDING_CARD = 10,
  PENDING_JAIL_CHOICE = 11,
  PENDING_LEAVE_JAIL = 12,
  PENDING_INCOME_TAX = 13,
  PENDING_BUY_OR_AUCTION = 14,
  PENDING_TRADE_EDIT = 15,
  PENDING_TRADE_REVIEW = 16,
  PENDING_TRADE_CLOSE = 17,
  PENDING_AUCTION = 18,
  PENDING_BUILDING_AUCTION_OFFER = 19,
  PENDING_DEBT = 20,
  PENDING_HAND_OVER_LOTS = 21,
  PENDING_RECEIVED_MORTGAGES = 22,
  PENDING_GAME_OVER = 23,
  PENDING_RAISE_CASH = 24,
  PENDING_HOTEL_BREAKUP = 25,
  PENDING_PLACE_BUILDING = 26,
  PENDING_SAVE = 27,
  PENDING_PAUSED = 28,
  PENDING_ACKNOWLEDGE = 29,
};

// The rules chosen for one game. Compared whole: a proposal is a change when
// any field differs (every character of the codec name included).
struct HouseRules {
  std::uint8_t hotel_level = 0;
  std::uint8_t bank_houses = 0;
  std::uint8_t bank_hotels = 0;
  std::int32_t mortgage_interest = 0;
  std::int32_t start_cash = 0;
  std::int32_t salary = 0;
  std::int32_t luxury_tax = 0;
  std::int32_t income_tax_percent = 0;
  std::int32_t income_tax_fixed = 0;
  std::int32_t pot_seed = 0;
  std::int32_t free_parking = 0;
  std::int32_t double_salary = 0;
  std::int32_t user_option = 0;
  std::int32_t even_building = 0;
  std::int32_t order_roll = 0;
  std::int32_t debug_actions = 0;
  std::int32_t ai_pacing = 0;
  std::int32_t future_rent_deals = 0;
  std::int32_t immunity_deals = 0;
  std::int32_t take_over = 0;
  std::int32_t free_deal = 0;
  std::uint8_t lots_per_seat = 0;
  std::uint8_t bankruptcy_limit = 0;
  std::uint8_t jail_rolls = 0;
  std::int32_t jail_fine = 0;
  std::int32_t count_mortgaged = 0;
  std::uint8_t house_shortage = 0;
  std::uint8_t hotel_shortage = 0;
  std::uint8_t auction_pace = 0;
  std::uint16_t idle_seconds = 0;
  std::uint16_t time_limit = 0;
  std::int32_t voice_rate = 0;
  std::uint8_t voice_bits = 0;
  char16_t voice_codec[GAME_CODEC_CHARS] = {};

  bool operator==(const HouseRules&) const = default;
};
static_assert(sizeof(HouseRules) == 144, "HouseRules keeps the record size of the game");

struct SeatRecord {
  std::int32_t cash = 0;
  std::uint32_t last_activity = 0;  // game_clock at the seat's last action
  char16_t name[GAME_NAME_CHARS] = {};
  std::int32_t token = 0;
  std::int32_t colour = 0;
  std::int32_t square = 0;  // 0-39, SQUARE_JAIL, SQUARE_OUT
  std::uint8_t has_moved = 0;
  std::uint8_t jail_turns = 0;  // 99: no roll left, the fine is due
  std::uint8_t kind = 0;        // SeatKind
  std::uint8_t idle_strikes = 0;
  std::int32_t trade_cash[GAME_MAX_SEATS] = {};
  std::int32_t trade_answered = 0;

  bool operator==(const SeatRecord&) const = default;
};

struct LotState {
  std::uint8_t owner = 0;
  std::uint8_t receiver = 0;
  std::uint8_t level = 0;
  std::int32_t mortgaged = 0;
  std::int32_t rent_collected = 0;

  bool operator==(const LotState&) const = default;
};

struct CardDeck {
  std::uint8_t count = 0;
  std::uint8_t cards[GAME_DECK_CARDS] = {};  // top first
  std::uint8_t jail_card_holder = 0;
  std::uint8_t jail_card_receiver = 0;

  bool operator==(const CardDeck&) const = default;
};

struct DealRecord {
  std::int32_t lot_mask = 0;
  std::int32_t grantor = 0;
  std::int32_t receiver = 0;  // SEAT_NONE: a free record
  std::int32_t deal_kind = 0;
  std::int32_t is_pending = 0;
  std::int32_t uses = 0;

  bool operator==(const DealRecord&) const = default;
};

struct PendingState {
  std::int32_t type = 0;  // PendingType
  std::uint8_t seat = 0;  // or a seat mask
  std::uint8_t second_seat = 0;
  std::int32_t argument = 0;

  bool operator==(const PendingState&) const = default;
};

struct GameState {
  std::uint8_t seat_count = 0;
  std::uint8_t current_seat = 0;
  SeatRecord seats[GAME_MAX_SEATS];
  LotState lots[GAME_SQUARES];
  CardDeck decks[GAME_DECKS];
  HouseRules rules;
  std::uint8_t dice[2] = {};
  std::uint8_t next_dice[2] = {};
  std::uint8_t utility_dice[2] = {};
  std::uint8_t doubles_count = 0;
  std::int32_t rolled_in_jail = 0;
  std::int32_t trade_open = 0;
  std::int32_t snapshot_valid = 0;
  std::int32_t card_in_effect = 0;
  std::uint32_t game_clock = 0;
  std::int32_t parking_pot = 0;
  DealRecord deals[GAME_DEALS];
  PendingState pending[GAME_PENDING];  // entry 0 is the top
  std::uint8_t pending_depth = 0;
  std::uint8_t auction_ticks = 0;
  std::uint8_t auction_steps = 0;
  std::uint8_t auction_high_bidder = 0;
  std::int32_t auction_high_bid = 0;
  std::int32_t auction_lot = 0;

  bool operator==(const GameState&) const = default;
};

// A row of the board table.
struct LotInfo {
  std::int32_t price;
  std::int32_t mortgage;
  std::int32_t rent[6];
  std::int32_t building_cost;
  const char16_t* name;  // filled when the lot names of a board are loaded
  std::int32_t kind;     // SquareKind
};

extern LotInfo lot_info_table[GAME_SQUARES];
extern const std::int32_t lot_bit_table[GAME_SQUARES];
// The lowest square of a lot mask; SQUARE_OUT for an empty mask.
int RULE_LowestLotInMask(std::int32_t mask);
extern const std::int32_t group_last_square[8];
extern const std::int32_t group_square_range[10][2];

extern GameState host_game_state;    // the rules engine's copy (meaningful on the host)
extern GameState mirror_game_state;  // this machine's copy, kept by the notifications

// The whole board in the text field of NOTIFY_BOARD_SNAPSHOT (124 bytes).
struct BoardSnapshot {
  std::int32_t cash[GAME_MAX_SEATS] = {};
  std::int32_t owned_mask[GAME_MAX_SEATS] = {};
  std::int32_t mortgaged_mask = 0;
  std::int32_t square[GAME_MAX_SEATS] = {};
  std::uint8_t jail_card_holder[GAME_DECKS] = {};
  std::uint8_t level[40] = {};
  std::uint8_t reason = 0;
  std::uint8_t pending_type = 0;
  std::uint8_t moved_mask = 0;
  std::uint8_t current_seat = 0;

  bool operator==(const BoardSnapshot&) const = default;
};
constexpr std::size_t BOARD_SNAPSHOT_BYTES = 124;
// The snapshot's reason when it follows a game the host loaded.
constexpr std::uint8_t BOARD_SNAPSHOT_LOADED = 2;

// The cash of every seat after a payment, in the text field of NOTIFY_PAYMENT.
struct PaymentBalances {
  std::int32_t cash[GAME_MAX_SEATS] = {};
  bool operator==(const PaymentBalances&) const = default;
};
constexpr std::size_t PAYMENT_BALANCES_BYTES = 24;

void GAME_WriteBoardSnapshot(const BoardSnapshot& snapshot, std::uint8_t out[BOARD_SNAPSHOT_BYTES]);
void GAME_ReadBoardSnapshot(const std::uint8_t in[BOARD_SNAPSHOT_BYTES], BoardSnapshot* out);
void GAME_WritePaymentBalances(const PaymentBalances& balances, std::uint8_t out[PAYMENT_BALANCES_BYTES]);
void GAME_ReadPaymentBalances(const std::uint8_t in[PAYMENT_BALANCES_BYTES], PaymentBalances* out);

// Shared with the screens: the board the front end shows (-1 a custom board,
// 0 the classic board, 1-10 a city board), whose lot names the rules load,
// and the bank's card counts of the status panel, which the rules count.
extern std::int32_t display_board;
extern std::uint16_t bank_card_50_count;
extern std::uint16_t bank_card_200_count;
