/*
 * Turns a GameState into a RIFF form and back again, with a blob of bytes for a seat where there
 * is one. Writing walks the decks, pending entries, deals, rules, seats, squares and game record
 * in turn, and RULE_BuildSavedGame copies the finished form into a message's memory block. Reading
 * first resets the target state, then fills it chunk by chunk as the chunks come. Only after that
 * walk are lots in hand-over given their receiver and the state judged as a whole, because the
 * checks compare values from different chunks. Seat blobs wait in a local array during the read
 * and reach the caller only when the whole load succeeds.
 */
#include "game/rules/RuleSaveGame.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/Cards.h"
#include "game/rules/RuleBuild.h"
#include "game/rules/RulePending.h"
#include "platform/wstr.h"

namespace {

// These ids are the saved format. The readers pass over an id they don't know without an error, so
// a changed id makes existing data of that kind go unread rather than fail at that chunk.
constexpr std::uint32_t kCard = plat::FourCC("CARD");
constexpr std::uint32_t kEntry = plat::FourCC("GFS1");
constexpr std::uint32_t kDeal = plat::FourCC("IMU1");
constexpr std::uint32_t kSeatForm = plat::FourCC("PLYR");
constexpr std::uint32_t kName = plat::FourCC("NAME");
constexpr std::uint32_t kSeat = plat::FourCC("PLY1");
constexpr std::uint32_t kSquareForm = plat::FourCC("SQRE");
constexpr std::uint32_t kSquare = plat::FourCC("SQR1");
constexpr std::uint32_t kGame = plat::FourCC("SVG1");
// A form length up to and including this counts as a failed write, which also covers the 0
// returned on an error.
constexpr std::uint32_t kLeastBlock = 11;
constexpr int kLastToken = 10;
constexpr int kLastColour = 5;
constexpr int kLastKind = 3;
// The highest pending type a load accepts. A type numbered after it must move this limit too, or
// games saved with such an entry are refused.
constexpr int kLastPendingType = PENDING_ACKNOWLEDGE;
// No seat's cash or debt comes near the end of the money's range, so sums
// of two never overflow.
constexpr std::int32_t kMostMoney = 1000000000;

// On failure the chunk may stay open; RULE_WriteSavedGameForm closes whatever was left open since
// it began.
bool WriteChunk(plat::RiffWriter* w, std::uint32_t id, const void* data, std::size_t n) {
  return w->CreateChunk(id) && w->Write(data, n) && w->Close() != 0;
}

// The capacity counts the terminator and must be at least 1. With a capacity of 256 a name of 300
// characters is cut to 255 and takes 512 bytes, the last two being the zero terminator. A null
// name is written as an empty one, which is 2 bytes.
bool WriteName(plat::RiffWriter* w, const char16_t* name, std::size_t capacity) {
  const std::size_t length = name ? plat::WStrLen(name) : 0;
  const std::size_t chars = length < capacity ? length : capacity - 1;
  std::vector<std::uint8_t> bytes(2 * chars + 2, 0);
  for (std::size_t c = 0; c < chars; ++c) plat::PutLE16(bytes.data() + 2 * c, name[c]);
  return WriteChunk(w, kName, bytes.data(), bytes.size());
}

// The seat's blob as it is held: its tag, its size and its data.
bool WriteSeatBlob(plat::RiffWriter* w, MemBlock blob) {
  const std::size_t have = GAME_BlockSize(blob);
  const auto* bytes = static_cast<const std::uint8_t*>(GAME_BlockLock(blob));
  bool ok = true;
  // A blob that can't be locked, has another tag or is larger than the limit is left out and the
  // save goes on without it. Only a failed write makes the result false.
  if (bytes) {
    plat::ByteReader held(bytes, have);
    const std::uint32_t tag = held.U32();
    const std::uint32_t size = held.U32();
    const std::uint8_t* data = size <= SAVE_SEAT_BLOB_MAX ? held.Bytes(size) : nullptr;
    if (data && tag == SAVE_SEAT_BLOB_TAG) ok = WriteChunk(w, tag, data, size);
  }
  GAME_BlockUnlock(blob);
  return ok;
}

std::uint8_t SavedKind(const GameState* state, int seat) {
  const std::uint8_t kind = state->seats[seat].kind;
  // The addresses belong to the live host state, so the test is on the pointer: a copy of that
  // state, such as a snapshot, keeps the kind it holds.
  if (state != &host_game_state || kind != SEAT_KIND_HUMAN) return kind;
  // A person at another machine comes back as a computer player.
  PeerAddress address;
  NET_GetSeatAddress(static_cast<std::uint8_t>(seat), &address);
  return address.IsEmpty() ? kind : 3;
}

bool IsSeatOf(const GameState& g, int seat) { return seat >= 0 && seat < g.seat_count; }

// Every card of the deck once, its jail card out exactly while a seat holds it.
bool WholeDeck(const CardDeck& deck, int d) {
  const int first = d == 0 ? CARD_DECK0_FIRST : CARD_DECK1_FIRST;
  const int jail = d == 0 ? CARD_DECK0_JAIL : CARD_DECK1_JAIL;
  const bool held = deck.jail_card_holder != SEAT_NONE;
  // The exact count together with the ban on repeats proves the deck complete: as many different
  // cards as there are places leaves none missing. While the jail card is held the count must be
  // one less, and that card may not turn up in the loop.
  if (deck.count != GAME_DECK_CARDS - (held ? 1 : 0)) return false;
  bool seen[GAME_DECK_CARDS] = {};
  for (int i = 0; i < deck.count; ++i) {
    const int card = deck.cards[i];
    // The deck test comes first because it keeps card - first inside the seen array.
    if (CARD_DeckOfCard(card) != d || seen[card - first] || (held && card == jail)) return false;
    seen[card - first] = true;
  }
  return true;
}

// Buildings stand only on whole colour groups of one seat with no lot of the
// group mortgaged, evenly where the rules build evenly, and within the
// bank's stock (houses may pass it only while a hotel is being broken up).
bool BuildingsStandWhereTheyMay(const GameState& g) {
  constexpr int kColourGroups = 8;
  for (int group = 0; group < kColourGroups; ++group) {
    int owner = -1;
    bool one_owner = true;
    bool mortgaged = false;
    int lowest = INT32_MAX;
    int highest = 0;
    for (int q = 0; q < GAME_SQUARES; ++q) {
      // Kinds 0 to 7 are the colour groups; squares without a lot bit are passed over.
      if (lot_bit_table[q] == 0 || lot_info_table[q].kind != group) continue;
      const LotState& lot = g.lots[q];
      if (owner < 0) owner = lot.owner;
      one_owner = one_owner && lot.owner == owner;
      mortgaged = mortgaged || lot.mortgaged != 0;
      lowest = std::min<int>(lowest, lot.level);
      highest = std::max<int>(highest, lot.level);
    }
    // A group without buildings may be split between owners or mortgaged, so the remaining group
    // rules apply only from level 1 up.
    if (highest == 0) continue;
    if (!one_owner || mortgaged || !IsSeatOf(g, owner)) return false;
    // With even building on, levels 3, 2, 2 pass (difference 1) and 3, 1, 2 are refused
    // (difference 2).
    if (g.rules.even_building && highest - lowest > 1) return false;
  }
  bool breaking_up = false;
  // The hotel break-up may lie under other entries, so the whole stack is searched. Consistent has
  // bounded pending_depth before it calls this.
  for (int k = 0; k < g.pending_depth; ++k) breaking_up = breaking_up || g.pending[k].type == PENDING_HOTEL_BREAKUP;
  int houses_left = 0;
  int hotels_left = 0;
  RULE_BankStock(&g, &houses_left, &hotels_left);
  return hotels_left >= 0 && (houses_left >= 0 || breaking_up);
}

// What the rest of the game relies on of a loaded state.
bool Consistent(const GameState& g) {
  // The two counts are tested first because the loops below use them as bounds for the seat and
  // pending arrays.
  if (g.seat_count > GAME_MAX_SEATS) return false;
  if (g.pending_depth < 1 || g.pending_depth > GAME_PENDING) return false;
  for (int k = 0; k < g.pending_depth; ++k) {
    const PendingState& e = g.pending[k];
    if (e.type < 0 || e.type > kLastPendingType) return false;
    if (e.type == PENDING_DEBT && (e.argument < 0 || e.argument > kMostMoney)) return false;
  }
  // Only the top entry decides whether play has begun. This rests on the pending types up to
  // PENDING_ORDER_ROLL being the ones that come before play.
  const bool before_play = g.pending[g.pending_depth - 1].type <= PENDING_ORDER_ROLL;
  // The lobby, the rules' agreement and the order roll come before a game,
  // never above any other entry.
  for (int k = 0; k + 1 < g.pending_depth; ++k)
    if (g.pending[k].type <= PENDING_ORDER_ROLL) return false;
  if (!before_play && g.seat_count < 2) return false;
  // Nobody's turn before the play and once the game is over.
  bool over = false;
  // The game-over entry counts wherever it lies in the stack, not just at the top.
  for (int k = 0; k < g.pending_depth; ++k) over = over || g.pending[k].type == PENDING_GAME_OVER;
  if (!IsSeatOf(g, g.current_seat) && !((before_play || over) && g.current_seat == SEAT_NONE)) return false;
  for (int s = 0; s < g.seat_count; ++s) {
    const SeatRecord& seat = g.seats[s];
    if (seat.token < 0 || seat.token > kLastToken || seat.colour < 0 || seat.colour > kLastColour) return false;
    if (seat.kind > kLastKind || seat.square < 0 || seat.square > SQUARE_OUT) return false;
    // Two amounts at the limit add up to 2,000,000,000, which still fits below the 32-bit maximum
    // of 2,147,483,647.
    if (seat.cash < 0 || seat.cash > kMostMoney) return false;
  }
  for (int q = 0; q < GAME_SQUARES; ++q) {
    const LotState& lot = g.lots[q];
    const bool ownable = lot_bit_table[q] != 0 && lot_info_table[q].kind < SQUARE_DECK2_CARD;
    if (!ownable) {
      if (lot.owner != SEAT_NONE || lot.level != 0 || lot.mortgaged != 0) return false;
      continue;
    }
    // A lot belongs to a seat, the host or nobody, or is being handed over. In the last case the
    // receiver must be a seat, which ReadForm has to work out before this check runs.
    if (!IsSeatOf(g, lot.owner) && lot.owner != SEAT_HOST && lot.owner != SEAT_NONE &&
        !(lot.owner == OWNER_HANDOVER && IsSeatOf(g, lot.receiver)))
      return false;
    if (lot.mortgaged != 0 && lot.mortgaged != 1) return false;
    // Buildings need a colour-group lot owned by a seat. The limit comes from the loaded rules, so
    // these must be read and clamped first.
    if (lot.level > 0 && (lot_info_table[q].kind > 7 || !IsSeatOf(g, lot.owner) || lot.level > g.rules.hotel_level))
      return false;
  }
  if (!BuildingsStandWhereTheyMay(g)) return false;
  for (const CardDeck& deck : g.decks)
    if (!IsSeatOf(g, deck.jail_card_holder) && deck.jail_card_holder != SEAT_NONE) return false;
  for (int d = 0; d < GAME_DECKS; ++d)
    if (!WholeDeck(g.decks[d], d)) return false;
  for (const DealRecord& deal : g.deals) {
    // SEAT_NONE as receiver marks a free record, whose other fields are not examined.
    if (deal.receiver == SEAT_NONE) continue;
    if (!IsSeatOf(g, deal.receiver) || !IsSeatOf(g, deal.grantor)) return false;
    if (deal.deal_kind != DEAL_IMMUNITY && deal.deal_kind != DEAL_FUTURE_RENT) return false;
    if (deal.uses < 0 || deal.uses > 127) return false;
  }
  return true;
}

// Layout: deck number, jail card holder, card count, then one byte per card. A count of 15
// therefore needs at least 18 bytes. A chunk under 4 bytes is refused, so an empty deck can't be
// loaded.
bool ReadCard(plat::RiffReader& r, const plat::RiffChunk& c, GameState* g) {
  std::uint8_t b[3 + GAME_DECK_CARDS + 1] = {};
  const std::size_t n = r.Read(c, 0, b, sizeof b);
  if (n < 4) return false;
  const int deck = b[0];
  const int count = b[2];
  if (deck >= GAME_DECKS || count > GAME_DECK_CARDS || static_cast<std::size_t>(count) + 3 > n) return false;
  CardDeck& d = g->decks[deck];
  d.jail_card_holder = b[1];
  d.count = static_cast<std::uint8_t>(count);
  std::memset(d.cards, 0, sizeof d.cards);
  for (int i = 0; i < count; ++i) {
    if (CARD_DeckOfCard(b[3 + i]) != deck) return false;
    d.cards[i] = b[3 + i];
  }
  // The receiver of a jail card isn't saved, so it starts out as nobody.
  d.jail_card_receiver = SEAT_NONE;
  return true;
}

// The machines take the seats of a loaded game back by their names: a seat
// without one, or with another seat's, could never be taken and the game
// would wait for it for ever.
bool SeatsNamedApart(const GameState& g) {
  for (int s = 0; s < g.seat_count && s < GAME_MAX_SEATS; ++s) {
    if (g.seats[s].name[0] == 0) return false;
    // Comparing only with earlier seats meets each pair once.
    for (int t = 0; t < s; ++t)
      if (plat::WStrCompare(g.seats[s].name, g.seats[t].name) == 0) return false;
  }
  return true;
}

// The index is the form's position among the seat forms, and the record must name the same seat,
// so seat forms have to be stored in seat order. Chunks inside the form may come in another order.
// A form without a seat record fails; one without a name is refused later by SeatsNamedApart.
bool ReadSeatForm(plat::RiffReader& r, const plat::RiffChunk& form, int index, GameState* g, MemBlock* blobs) {
  bool have_seat = false;
  SeatRecord& seat = g->seats[index];
  plat::RiffChunk c;
  for (bool more = r.NextChunk(form, nullptr, &c); more; more = r.NextChunk(form, &c, &c)) {
    if (c.id == kSeat) {
      plat::ByteReader d = r.Data(c);
      const std::int32_t cash = d.I32();
      const std::uint8_t seat_index = d.U8();
      const std::uint8_t token = d.U8();
      const std::uint8_t colour = d.U8();
      const std::uint8_t square = d.U8();
      const std::uint8_t has_moved = d.U8();
      const std::uint8_t jail_turns = d.U8();
      const std::uint8_t kind = d.U8();
      // The record is 12 bytes: 4 of cash, 7 single bytes and 1 unused. Skipping the last one also
      // fails for a record that is too short.
      if (!d.Skip(1) || seat_index != index) return false;
      seat.cash = cash;
      seat.token = token;
      seat.colour = colour;
      seat.square = square;
      seat.has_moved = has_moved;
      seat.jail_turns = jail_turns;
      seat.kind = kind;
      have_seat = true;
    } else if (c.id == kName) {
      plat::ByteReader d = r.Data(c);
      std::memset(seat.name, 0, sizeof seat.name);
      // Stopping one short of the capacity leaves the last character at the zero set above, so a
      // name that is too long is cut but still terminated.
      for (std::size_t i = 0; d.remaining() >= 2 && i + 1 < GAME_NAME_CHARS; ++i) {
        seat.name[i] = d.U16();
        if (seat.name[i] == 0) break;
      }
    } else if (c.id == SAVE_SEAT_BLOB_TAG && blobs && !blobs[index]) {
      // Only the first blob of a seat is taken. The tag and size are put back in front of the
      // data, the layout WriteSeatBlob expects: a chunk of 100 bytes becomes a block of 108. Once
      // stored in blobs, the block is released or handed on by RULE_ReadSavedGame, even if a later
      // chunk fails.
      if (c.size > SAVE_SEAT_BLOB_MAX) return false;
      MemBlock block = GAME_BlockAlloc(std::size_t{c.size} + 8);
      auto* to = static_cast<std::uint8_t*>(GAME_BlockLock(block));
      if (!to) {
        GAME_BlockFree(block);
        return false;
      }
      plat::PutLE32(to, SAVE_SEAT_BLOB_TAG);
      plat::PutLE32(to + 4, c.size);
      r.Read(c, 0, to + 8, c.size);
      GAME_BlockUnlock(block);
      blobs[index] = block;
    }
  }
  return have_seat;
}

bool ReadSquareForm(plat::RiffReader& r, const plat::RiffChunk& form, GameState* g) {
  plat::RiffChunk c;
  // A square form without its record is accepted and leaves the lot as it was reset, unowned and
  // unbuilt. The name stored beside the record is not read.
  if (!r.FindChunk(form, kSquare, &c)) return true;
  plat::ByteReader d = r.Data(c);
  const std::uint8_t square = d.U8();
  const std::uint8_t owner = d.U8();
  const std::uint8_t level = d.U8();
  const std::uint8_t mortgaged = d.U8();
  if (!d.ok() || square >= GAME_SQUARES) return false;
  LotState& lot = g->lots[square];
  lot.owner = owner;
  lot.level = level;
  lot.mortgaged = mortgaged;
  return true;
}

// Fills the state in whatever order the chunks come and judges it at the end. A false result
// leaves the state partly filled and may leave blocks in blobs.
bool ReadForm(plat::RiffReader& r, const plat::RiffChunk& form, GameState* g, MemBlock* blobs) {
  bool have_game = false;
  int seats_read = 0;
  int deals_read = 0;
  std::uint64_t entries_read = 0;  // bit k: entry k of the stack was in the block
  static_assert(GAME_PENDING <= 64);
  plat::RiffChunk c;
  for (bool more = r.NextChunk(form, nullptr, &c); more; more = r.NextChunk(form, &c, &c)) {
    if (c.id == kGame) {
      plat::ByteReader d = r.Data(c);
      if (d.remaining() < 16) return false;
      g->game_clock = d.U32();
      // The four saved bytes of dice and next_dice are passed over and both pairs start at zero;
      // only the utility dice are restored.
      d.Skip(4);
      g->dice[0] = g->dice[1] = 0;
      g->next_dice[0] = g->next_dice[1] = 0;
      g->utility_dice[0] = d.U8();
      g->utility_dice[1] = d.U8();
      g->seat_count = d.U8();
      g->current_seat = d.U8();
      g->doubles_count = d.U8();
      g->rolled_in_jail = d.U8();
      g->card_in_effect = d.U8();
      g->pending_depth = d.U8();
      have_game = true;
    } else if (c.id == kEntry) {
      plat::ByteReader d = r.Data(c);
      const std::int32_t argument = d.I32();
      const std::uint8_t entry = d.U8();
      const std::uint8_t type = d.U8();
      const std::uint8_t seat = d.U8();
      const std::uint8_t second_seat = d.U8();
      if (!d.ok() || entry >= GAME_PENDING) return false;
      g->pending[entry] = PendingState{type, seat, second_seat, argument};
      // The entry number was checked against GAME_PENDING, at most 64, so the shift stays within
      // the 64 bits.
      entries_read |= std::uint64_t{1} << entry;
    } else if (c.id == kDeal) {
      // Deals beyond the array are ignored, not refused. Those read are packed from the first
      // record on, so a deal may come back at another position than it was saved from.
      if (deals_read >= GAME_DEALS) continue;
      plat::ByteReader d = r.Data(c);
      const std::int32_t lot_mask = d.I32();
      const std::uint8_t grantor = d.U8();
      const std::uint8_t receiver = d.U8();
      const std::uint8_t deal_kind = d.U8();
      const std::uint8_t uses = d.U8();
      if (!d.ok()) return false;
      g->deals[deals_read++] = DealRecord{lot_mask, grantor, receiver, deal_kind, 0, uses};
    } else if (c.id == kCard) {
      if (!ReadCard(r, c, g)) return false;
    } else if (c.id == plat::kRiffId && c.form_type == OPTS_FORM_TYPE) {
      // The added 8 bytes are the chunk's own id and size, because the rules reader is given the
      // whole form and not just its contents.
      if (!OPTS_ReadRules(r.ChunkBytes(c), std::size_t{c.size} + 8, &g->rules)) return false;
      // Nothing of the codec's name is kept after its end.
      bool ended = false;
      for (char16_t& ch : g->rules.voice_codec) {
        ended = ended || ch == 0;
        if (ended) ch = 0;
      }
    } else if (c.id == plat::kRiffId && c.form_type == kSeatForm) {
      // Surplus seat forms are ignored; fewer forms than seat_count make the load fail below.
      if (seats_read >= GAME_MAX_SEATS) continue;
      if (!ReadSeatForm(r, c, seats_read, g, blobs)) return false;
      ++seats_read;
    } else if (c.id == plat::kRiffId && c.form_type == kSquareForm) {
      if (!ReadSquareForm(r, c, g)) return false;
    }
  }
  // Rules that were never in the block still hold in their ranges.
  OPTS_ClampRules(&g->rules);
  // A lot saved while being handed over goes to the seat its hand-over
  // names; the receiver itself is not in the block.
  for (int q = 0; q < GAME_SQUARES; ++q) {
    LotState& lot = g->lots[q];
    if (lot.owner != OWNER_HANDOVER) continue;
    // Both bounds are needed because pending_depth has not been checked yet. The first entry from
    // the bottom whose lot mask holds this lot gives the receiver. If none does, the receiver
    // stays SEAT_NONE and Consistent refuses the state.
    for (int k = 0; k < g->pending_depth && k < GAME_PENDING && lot.receiver == SEAT_NONE; ++k) {
      const PendingState& e = g->pending[k];
      if (e.type == PENDING_HAND_OVER_LOTS && (e.argument & lot_bit_table[q])) lot.receiver = e.second_seat;
    }
  }
  // Every entry of the stack is in the block: one missing would read as the
  // lobby, and the loaded game would wait there for ever.
  const bool whole_stack = g->pending_depth <= GAME_PENDING &&
                           (entries_read & ((std::uint64_t{1} << g->pending_depth) - 1)) ==
                               (std::uint64_t{1} << g->pending_depth) - 1;
  // With a depth of 3 the mask is binary 111; if only entries 0 and 2 were read the bits are 101
  // and the load fails. A depth of 0 passes the mask test but is refused by Consistent.
  if (!have_game || seats_read < g->seat_count || r.broken() || !whole_stack || !Consistent(*g) || !SeatsNamedApart(*g))
    return false;
  // What lies beyond the stack and the seats, and free deal records, hold nothing.
  for (int k = g->pending_depth; k < GAME_PENDING; ++k) g->pending[k] = PendingState{};
  // Seat forms read beyond seat_count are wiped here; their blobs are freed by RULE_ReadSavedGame.
  for (int s = g->seat_count; s < GAME_MAX_SEATS; ++s) g->seats[s] = SeatRecord{};
  for (DealRecord& deal : g->deals) {
    if (deal.receiver != SEAT_NONE) continue;
    deal = DealRecord{};
    // The receiver has to be set again after the clearing, since it is what marks the record as
    // free.
    deal.receiver = SEAT_NONE;
  }
  return true;
}

}  // namespace

// Returns the length of the form, or 0 on failure. The writer may already have chunks open, so
// their number is kept and a failure closes only those opened here. Bytes written before a failure
// are not taken back, so the caller must discard them.
std::uint32_t RULE_WriteSavedGameForm(const GameState* state, const MemBlock* seat_blobs, plat::RiffWriter* w) {
  if (!state || !w) return 0;
  const GameState& g = *state;
  const int open = w->open_chunks();
  bool ok = w->CreateForm(SAVE_FORM_TYPE);
  for (int d = 0; ok && d < GAME_DECKS; ++d) {
    const CardDeck& deck = g.decks[d];
    // The count is capped so that the copy stays inside both card arrays.
    const int count = deck.count < GAME_DECK_CARDS ? deck.count : GAME_DECK_CARDS;
    std::uint8_t b[3 + GAME_DECK_CARDS];
    b[0] = static_cast<std::uint8_t>(d);
    b[1] = deck.jail_card_holder;
    b[2] = static_cast<std::uint8_t>(count);
    std::memcpy(b + 3, deck.cards, static_cast<std::size_t>(count));
    ok = WriteChunk(w, kCard, b, 3 + static_cast<std::size_t>(count));
  }
  const int depth = g.pending_depth < GAME_PENDING ? g.pending_depth : GAME_PENDING;
  for (int k = 0; ok && k < depth; ++k) {
    const PendingState& e = g.pending[k];
    std::uint8_t b[8];
    plat::PutLE32(b, static_cast<std::uint32_t>(e.argument));
    b[4] = static_cast<std::uint8_t>(k);
    b[5] = static_cast<std::uint8_t>(e.type);
    b[6] = e.seat;
    b[7] = e.second_seat;
    ok = WriteChunk(w, kEntry, b, sizeof b);
  }
  for (int j = 0; ok && j < GAME_DEALS; ++j) {
    const DealRecord& deal = g.deals[j];
    // Free records and deals still pending are not saved, which is why the reader sets is_pending
    // to 0.
    if (deal.receiver == SEAT_NONE || deal.is_pending) continue;
    std::uint8_t b[8];
    plat::PutLE32(b, static_cast<std::uint32_t>(deal.lot_mask));
    b[4] = static_cast<std::uint8_t>(deal.grantor);
    b[5] = static_cast<std::uint8_t>(deal.receiver);
    b[6] = static_cast<std::uint8_t>(deal.deal_kind);
    b[7] = static_cast<std::uint8_t>(deal.uses);
    ok = WriteChunk(w, kDeal, b, sizeof b);
  }
  ok = ok && OPTS_WriteRulesForm(&g.rules, w) > kLeastBlock;
  const int seats = g.seat_count < GAME_MAX_SEATS ? g.seat_count : GAME_MAX_SEATS;
  for (int s = 0; ok && s < seats; ++s) {
    const SeatRecord& seat = g.seats[s];
    ok = w->CreateForm(kSeatForm);
    // The blob is optional: a null array or a null element just leaves it out.
    if (ok && seat_blobs && seat_blobs[s]) ok = WriteSeatBlob(w, seat_blobs[s]);
    ok = ok && WriteName(w, seat.name, GAME_NAME_CHARS);
    // The last byte stays zero and is the one the reader skips.
    std::uint8_t b[12] = {};
    plat::PutLE32(b, static_cast<std::uint32_t>(seat.cash));
    b[4] = static_cast<std::uint8_t>(s);
    b[5] = static_cast<std::uint8_t>(seat.token);
    b[6] = static_cast<std::uint8_t>(seat.colour);
    b[7] = static_cast<std::uint8_t>(seat.square);
    b[8] = seat.has_moved;
    b[9] = seat.jail_turns;
    b[10] = SavedKind(state, s);
    ok = ok && WriteChunk(w, kSeat, b, sizeof b) && w->Close() != 0;
  }
  // All 40 squares are written, owned or not, each with its number, so reading doesn't depend on
  // their order.
  for (int q = 0; ok && q < 40; ++q) {
    const LotState& lot = g.lots[q];
    ok = w->CreateForm(kSquareForm) && WriteName(w, lot_info_table[q].name, 256);
    std::uint8_t b[4] = {static_cast<std::uint8_t>(q), lot.owner, lot.level, static_cast<std::uint8_t>(lot.mortgaged)};
    ok = ok && WriteChunk(w, kSquare, b, sizeof b) && w->Close() != 0;
  }
  if (ok) {
    std::uint8_t b[16];
    // The reader takes these 16 bytes in the same order, so a change here must be matched in
    // ReadForm.
    plat::PutLE32(b, g.game_clock);
    b[4] = g.dice[0];
    b[5] = g.dice[1];
    b[6] = g.next_dice[0];
    b[7] = g.next_dice[1];
    b[8] = g.utility_dice[0];
    b[9] = g.utility_dice[1];
    b[10] = g.seat_count;
    b[11] = g.current_seat;
    b[12] = g.doubles_count;
    b[13] = static_cast<std::uint8_t>(g.rolled_in_jail);
    b[14] = static_cast<std::uint8_t>(g.card_in_effect);
    b[15] = g.pending_depth;
    ok = WriteChunk(w, kGame, b, sizeof b);
  }
  if (!ok) {
    while (w->open_chunks() > open) w->Close();
    return 0;
  }
  return w->Close();
}

// Returns 1 with the block handed to the message, or 0 with the message unchanged. A message that
// already has a blob is refused, so its block is never overwritten and lost.
int RULE_BuildSavedGame(const GameState* state, const MemBlock* seat_blobs, GameMessage* message) {
  if (!state || !message || message->blob) return 0;
  std::vector<std::uint8_t> bytes;
  plat::RiffWriter writer(&bytes);
  const std::uint32_t length = RULE_WriteSavedGameForm(state, seat_blobs, &writer);
  // The writer starts on an empty vector, so the form's length must equal all the bytes produced;
  // a difference counts as failure.
  if (length <= kLeastBlock || length != bytes.size()) return 0;
  MemBlock block = GAME_BlockAlloc(length);
  void* data = GAME_BlockLock(block);
  if (!data) {
    GAME_BlockFree(block);
    return 0;
  }
  std::memcpy(data, bytes.data(), length);
  GAME_BlockUnlock(block);
  message->blob = block;
  message->blob_offset = 0;
  message->blob_size = length;
  message->blob_data = nullptr;
  return 1;
}

// Returns 1 on success and 0 on failure. The state is overwritten in both cases once the arguments
// are accepted, so pass one whose contents may be lost.
int RULE_ReadSavedGame(const void* block, std::size_t size, GameState* state, MemBlock* seat_blobs) {
  if (!block || !state) return 0;
  GameState& g = *state;
  g = GameState{};
  // Zero is a valid seat number, so nobody has to be written as SEAT_NONE; a lot left at zero
  // would belong to seat 0.
  for (LotState& lot : g.lots) lot.owner = lot.receiver = SEAT_NONE;
  for (DealRecord& deal : g.deals) deal.receiver = SEAT_NONE;
  for (CardDeck& deck : g.decks) deck.jail_card_holder = deck.jail_card_receiver = SEAT_NONE;
  MemBlock read_blobs[GAME_MAX_SEATS] = {};
  plat::RiffReader reader(block, size);
  plat::RiffChunk form;
  const bool ok = reader.FindForm(SAVE_FORM_TYPE, &form) &&
                  ReadForm(reader, form, &g, seat_blobs ? read_blobs : nullptr);
  for (int s = 0; s < GAME_MAX_SEATS; ++s) {
    if (!read_blobs[s]) continue;
    // A block passes to the caller only after a full success, for a seat in the game whose slot is
    // empty; otherwise it is freed here. With a null seat_blobs no blobs are read, so this line is
    // not reached.
    if (ok && s < g.seat_count && !seat_blobs[s]) {
      seat_blobs[s] = read_blobs[s];
    } else {
      GAME_BlockFree(read_blobs[s]);
    }
  }
  return ok ? 1 : 0;
}
