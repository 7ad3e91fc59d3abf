// What the host and the tokens say at the game's events, chosen from the
// machine's copy of the game: people hear the host, computer seats speak with
// their token's voice.
#include <initializer_list>

#include "game/core/GameNotify.h"
#include "game/core/Presentation.h"
#include "game/scene/UDSOUND.h"

namespace {

// With mode 3 a remark made while voices are busy is held behind them and does not cut them off.
constexpr int kMode = 3;
constexpr int kLinePassedGo = 58;
constexpr int kLineDoubleSalary = 59;
constexpr int kLineFirstTurnStart = 18;  // + token
constexpr int kLineAnyTurnStart = 29;
constexpr int kLineDiceTotal = 28;  // + total
constexpr int kLineBuyOffer = 41;
constexpr int kLineWholeGroup = 74;
constexpr int kLineGoToJail = 55;
constexpr int kOwnedSquaresForSafeJail = 25;

enum TokenEvent : int {
  kEventFirstTurn = 6,
  kEventTurnLastSide = 7,
  kEventTurn = 8,
  kEventRentHotel = 27,
  kEventRentRuinous = 29,
  kEventRentFourHouses = 30,
  kEventStartDoubleSalary = 31,
  kEventRentHouses = 32,
  kEventMortgaged = 33,
  kEventRentHalf = 34,
  kEventRentGroup = 35,
  kEventOwnLot = 36,
  kEventUnownedDearest = 37,
  kEventJailFewOwned = 38,
  kEventJailManyOwned = 39,
  kEventRentQuarter = 40,
  kEventParkingPot = 41,
  kEventIncomeTaxPoor = 43,
  kEventIncomeTaxRich = 44,
  kEventLuxuryTax = 45,
  kEventUnownedDear = 46,
  kEventRentTenth = 47,
  kEventVisitingSomeoneIn = 48,
  kEventVisitingNobodyIn = 49,
  kEventRentSmall = 50,
  kEventParking = 51,
  kEventRailroadFourth = 52,
  kEventRailroad = 53,
  kEventRentTrifling = 54,
  kEventUtilityPair = 55,
  kEventUtility = 56,
  kEventBoughtSide3 = 57,  // 58-60 the sides before it
  kEventDeclined = 61,
  kEventBoughtOther = 71,
};

// A seat outside the table gives nullptr, and each caller then returns without saying anything.
const SeatRecord* Seat(int seat) {
  return seat >= 0 && seat < GAME_MAX_SEATS ? &mirror_game_state.seats[seat] : nullptr;
}
// Every kind other than SEAT_KIND_HUMAN speaks as a computer seat.
bool IsComputer(const SeatRecord& s) { return s.kind != SEAT_KIND_HUMAN; }
int Random() { return GAME_PresentRandom(); }
bool IsUtility(int square) { return square == 12 || square == 28; }
bool IsRailroad(int square) { return square == 5 || square == 15 || square == 25 || square == 35; }

void Token(const SeatRecord& s, int event, int mode = kMode) { UDSOUND_PlayTokenVoice(s.token, event, mode); }
void Host(int line, int mode = kMode) { UDSOUND_PlayHostLine(line, mode); }
// The computer seat's token event or the person's host line.
void TokenOrHost(const SeatRecord& s, int event, int line) {
  if (IsComputer(s)) Token(s, event);
  else Host(line);
}

std::int32_t Worth(int seat) {
  return udsound_queries.total_worth ? udsound_queries.total_worth(mirror_game_state, seat) : 0;
}

std::uint8_t Owner(int square) { return mirror_game_state.lots[square].owner; }

// The squares of each colour group, by the square ranges they span.
struct Group {
  // The range finds the group and the list names its members; -1 fills the third place of a group
  // of two and is skipped.
  int low, high;
  int squares[3];
};
constexpr Group kGroups[] = {{1, 3, {1, 3, -1}},     {6, 9, {6, 8, 9}},      {11, 14, {11, 13, 14}},
                             {16, 19, {16, 18, 19}}, {21, 24, {21, 23, 24}}, {26, 29, {26, 27, 29}},
                             {31, 34, {31, 32, 34}}, {37, 39, {37, 39, -1}}};

// Whether one owner holds the square's whole colour group, the square
// counted as the buyer's when there is one (its new owner arrives later).
int WholeGroup(int square, int buyer) {
  for (const Group& g : kGroups) {
    if (square < g.low || square > g.high) continue;
    // Only the square itself is given to the buyer; the other members come from the mirror. When
    // seat 2 buys square 3 and owns 1, both compare as 2 and the group is whole, though the mirror
    // may still show 3 as unowned.
    auto owner_of = [&](int sq) { return sq == square && buyer >= 0 ? static_cast<std::uint8_t>(buyer) : Owner(sq); };
    const std::uint8_t owner = owner_of(square);
    for (int member : g.squares)
      if (member >= 0 && owner_of(member) != owner) return 0;
    return 1;
  }
  // Railroads and corners lie outside the ranges and never make a whole group.
  return 0;
}

}  // namespace

void UDSOUND_SayPassedGo() { Host(kLinePassedGo); }

void UDSOUND_SayTurnStart(int seat) {
  const SeatRecord* s = Seat(seat);
  if (!s) return;
  int line = kLineAnyTurnStart;
  // Remainders 0-92 pick the token's own line, 93 cases in 100; the rest, and a token out of
  // range, get the general one.
  if (Random() % 100 <= 92 && s->token >= 0 && s->token < UDSOUND_TOKENS) line = kLineFirstTurnStart + s->token;
  Host(line);
  // Without the query the seat counts as having moved, so no first-turn remark is made.
  const bool moved = udsound_queries.has_moved ? udsound_queries.has_moved(static_cast<std::uint8_t>(seat)) != 0 : true;
  if (!moved) {
    // Listing the host's clip raises the hold that UDSOUND_Advance needs to keep a held clip. The
    // token's mode 3 remark can then wait for the host to finish.
    UDSOUND_QueueVoiceClip(voice_slots.host);
    Token(*s, kEventFirstTurn);
  } else if (IsComputer(*s) && Random() % 8 == 0) {
    UDSOUND_QueueVoiceClip(voice_slots.host);
    Token(*s, s->square >= 31 && s->square <= 39 ? kEventTurnLastSide : kEventTurn);
  }
}

void UDSOUND_SayDiceTotal(int total) {
  if (option_animations && total >= 2 && total <= 12) Host(kLineDiceTotal + total);
}

void UDSOUND_SayBuyOffer(int seat) {
  const SeatRecord* s = Seat(seat);
  if (s && !IsComputer(*s)) Host(kLineBuyOffer);
}

void UDSOUND_SayLotBought(int square, int seat) {
  const SeatRecord* s = Seat(seat);
  if (!s || square < 0 || square >= 40) return;
  // Asked first and with the buyer passed in, so that completing a group takes precedence over the
  // remark about the kind of square.
  if (WholeGroup(square, seat)) {
    Host(kLineWholeGroup);
  } else if (IsUtility(square)) {
    TokenOrHost(*s, kEventBoughtOther, 47);
  } else if (IsRailroad(square)) {
    TokenOrHost(*s, kEventBoughtOther, 46);
  } else if (square % 10 != 0) {
    // Sides 0-3: token events 60 down to 57, host lines 42 up to 45.
    const int side = square / 10;
    TokenOrHost(*s, kEventBoughtSide3 + 3 - side, 42 + side);
  }
}

void UDSOUND_SayLotDeclined(int, int seat) {
  const SeatRecord* s = Seat(seat);
  // Mode 2 drops this remark when a voice is busy, where the default mode would hold it.
  if (s && IsComputer(*s)) Token(*s, kEventDeclined, 2);
}

void UDSOUND_SayLanding(int seat, int square) {
  const SeatRecord* s = Seat(seat);
  if (!s || square < 0 || square >= GAME_SQUARES) {
    // The note has to go on this way out as well, or an old card draw would silence the rent
    // remark of a later landing.
    card_just_drawn = 0;
    return;
  }
  const HouseRules& rules = mirror_game_state.rules;
  const bool computer = IsComputer(*s);
  switch (square) {
    case 0:
      if (rules.double_salary) TokenOrHost(*s, kEventStartDoubleSalary, kLineDoubleSalary);
      else Host(kLinePassedGo);
      break;
    case 2:
    case 17:
    case 33:
      Host(49);
      break;
    case 7:
    case 22:
    case 36:
      Host(48);
      break;
    case 4:
      // A worth of 999 is poor and 1000 is rich. Without the worth query the worth is 0, so the
      // poor remark is made.
      if (computer) Token(*s, Worth(seat) < 1000 ? kEventIncomeTaxPoor : kEventIncomeTaxRich);
      else Host(61);
      break;
    case 10: {
      // Seats in jail stand on SQUARE_JAIL and not on square 10, so the visitor is not counted as
      // someone inside.
      bool someone_inside = false;
      for (int i = 0; i < mirror_game_state.seat_count && i < GAME_MAX_SEATS; ++i)
        someone_inside = someone_inside || mirror_game_state.seats[i].square == SQUARE_JAIL;
      if (someone_inside) Token(*s, kEventVisitingSomeoneIn);
      else TokenOrHost(*s, kEventVisitingNobodyIn, 52);
      break;
    }
    case 20:
      if (Random() % 100 < 20) Host(rules.free_parking ? 54 : 53);
      else Token(*s, rules.free_parking ? kEventParkingPot : kEventParking);
      break;
    case 30:
    case SQUARE_JAIL:
    case SQUARE_OUT:
      break;
    case 38:
      TokenOrHost(*s, kEventLuxuryTax, 60);
      break;
    default: {
      // The custom boards take the classic board's names.
      const int board = display_board > 0 && display_board < UDSOUND_BOARDS ? display_board : 0;
      // Square 39 of board 2 gives clip 2408 + 39 + 41 * 2 = 2529. In mode 2 the name is left out
      // when a voice is busy.
      UDSOUND_PlayHostClip(UDSOUND_FIRST_NAME_CLIP + square + UDSOUND_NAME_CLIPS_PER_BOARD * board, 2);
      UDSOUND_QueueVoiceClip(voice_slots.host);
      const std::uint8_t owner = Owner(square);
      if (owner == SEAT_NONE) {
        // A person landing on an unowned lot gets only the name from here; the remarks below are
        // for computer seats.
        if (!computer) break;
        int event = kEventBoughtOther;
        if (square >= 31 && square <= 34) {
          event = kEventUnownedDear;
        } else if (square >= 37 && square <= 39) {
          event = kEventUnownedDearest;
        } else if (IsUtility(square)) {
          event = Owner(square == 12 ? 28 : 12) == seat ? kEventUtilityPair : kEventUtility;
        } else if (IsRailroad(square)) {
          int railroads = 0;
          for (int r : {5, 15, 25, 35}) railroads += Owner(r) == seat ? 1 : 0;
          // The square landed on is unowned here, so three railroads held means that this one
          // would be the fourth.
          event = railroads == 3 ? kEventRailroadFourth : kEventRailroad;
        }
        Token(*s, event);
      } else if (owner == seat) {
        Token(*s, kEventOwnLot);
      } else if (!card_just_drawn) {
        UDSOUND_SayRent(seat, square);
      }
    }
  }
  card_just_drawn = 0;
}

void UDSOUND_SayRent(int seat, int square) {
  const SeatRecord* s = Seat(seat);
  if (!s || square < 0 || square >= GAME_SQUARES) return;
  const LotState& lot = mirror_game_state.lots[square];
  if (lot.mortgaged) {
    Token(*s, kEventMortgaged);
    return;
  }
  // The draw lets about half of the landings on a whole group through to the comparison with the
  // seat's worth further down.
  if (Random() % 100 < 50 && UDSOUND_OwnsWholeGroup(square)) {
    int event = kEventRentHouses;
    // The hotel level comes from the rules and is tested before 4, so where the rules set it to 4
    // that level is spoken of as a hotel and not as four houses.
    if (lot.level == mirror_game_state.rules.hotel_level) event = kEventRentHotel;
    else if (lot.level == 4) event = kEventRentFourHouses;
    else if (lot.level == 0) event = kEventRentGroup;
    Token(*s, event);
    return;
  }
  const std::int64_t worth = Worth(seat);
  const std::int32_t mask = udsound_queries.lots_owned_mask
                                ? udsound_queries.lots_owned_mask(&mirror_game_state, static_cast<std::uint8_t>(seat))
                                : 0;
  // The rent is scaled by 100 in 64 bits, which allows whole percentages to be compared without
  // division or overflow.
  const std::int64_t rent100 = 100 * static_cast<std::int64_t>(
                                         udsound_queries.square_rent
                                             ? udsound_queries.square_rent(mirror_game_state, square, mask)
                                             : 0);
  struct Step {
    int percent;
    int event;
  };
  constexpr Step kSteps[] = {{75, kEventRentRuinous},
                             {50, kEventRentHalf},
                             {25, kEventRentQuarter},
                             {10, kEventRentTenth},
                             {4, kEventRentSmall}};
  int event = kEventRentTrifling;
  // Steps run from the highest down and the first one reached wins. Rent 100 against worth 1000
  // compares 10000 with 75000, 50000, 25000 and then 10000, which picks kEventRentTenth. A worth
  // of 0 meets the first step at once.
  for (const Step& step : kSteps) {
    if (rent100 >= step.percent * worth) {
      event = step.event;
      break;
    }
  }
  Token(*s, event);
}

void UDSOUND_SayGoToJail() {
  // The seat is the mirror's current one, so this has to be called before the mirror moves on to
  // the next turn.
  const int seat = mirror_game_state.current_seat;
  const SeatRecord* s = Seat(seat);
  if (!s) return;
  int owned = 0;
  // Lots of all owners count together: from 26 owned on the token speaks, for people too, while at
  // 25 a local person still hears the host.
  for (const LotState& lot : mirror_game_state.lots) owned += lot.owner != SEAT_NONE ? 1 : 0;
  if (owned > kOwnedSquaresForSafeJail) Token(*s, kEventJailManyOwned);
  else if (local_human_seats[seat]) Host(kLineGoToJail);
  else Token(*s, kEventJailFewOwned);
}

// A buyer of -1 leaves the mirror's owners as they are. Ask this for an owned square, since
// members that are all unowned compare equal as well.
int UDSOUND_OwnsWholeGroup(int square) { return WholeGroup(square, -1); }
