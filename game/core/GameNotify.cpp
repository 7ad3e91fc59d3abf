/*
 * Routes the host's messages to this machine's mirror, screens and roster. GAME_HandleNotification
 * updates the mirror before anything else, then picks the info bar or another screen by message
 * code, so the screens read the new state. The roster lists the names entered on this machine: a
 * name is added without a seat, asks the host for one, and is tied to it when a seat message
 * carrying the same name comes back. Entries below roster_count are in use, and the per-seat flags
 * have to change together with the seats those entries hold.
 */
#include "game/core/GameNotify.h"

#include <cstdio>
#include <cstring>

#include "game/core/AILink.h"
#include "game/core/Game.h"
#include "game/core/GameSave.h"
#include "game/core/Lang.h"
#include "game/core/MessageCodes.h"
#include "game/core/Net.h"
#include "game/core/Options.h"
#include "game/rules/RuleNewGame.h"
#include "game/rules/Rules.h"
#include "game/scene/UDBOARD.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSOUND.h"
#include "game/screens/UDAUCTION.h"
#include "game/screens/UDCHAT.h"
#include "game/screens/UDFRONT.h"
#include "game/screens/UDIBAR.h"
#include "game/screens/UDSTATUS.h"
#include "game/screens/UDTRADE.h"
#include "platform/files.h"
#include "platform/wstr.h"

std::int32_t roster_count = 0;
char16_t roster_names[GAME_ROSTER_SIZE][GAME_NAME_CHARS] = {};
// Filled with SEAT_NONE because a zero would claim seat 0.
std::uint8_t roster_seats[GAME_ROSTER_SIZE] = {SEAT_NONE, SEAT_NONE, SEAT_NONE, SEAT_NONE, SEAT_NONE,
                                               SEAT_NONE, SEAT_NONE, SEAT_NONE, SEAT_NONE};
// For a seat tied to a roster name this is 1, and so is exactly one of the two arrays below,
// depending on whether a human or a computer plays it.
std::int32_t seat_is_local[GAME_MAX_SEATS] = {};
std::int32_t local_human_seats[GAME_MAX_SEATS] = {};
std::int32_t computer_seats[GAME_MAX_SEATS] = {};
// Either a seat flagged in local_human_seats when it was selected, or SEAT_NONE.
std::uint8_t local_player = SEAT_NONE;

namespace {

constexpr int kHostLineSeatToComputer = 96;
constexpr int kHostLineGameOver = 101;
constexpr int kHostLineMode = 3;
// Notices with text numbers 1 to 3 make GAME_HandleRosterMessage drop the named player if still
// waiting for a seat.
constexpr int kRefusedSeatRequestFirst = 1;
constexpr int kRefusedSeatRequestLast = 3;

// A name from a message's text field (bounded by the field).
struct MessageName {
  char16_t text[GAME_MESSAGE_TEXT_CHARS + 1];
  explicit MessageName(const GameMessage& m) { GAME_GetMessageText(m, text, sizeof text / sizeof text[0]); }
};

int MirrorSeatCount() {
  return mirror_game_state.seat_count < GAME_MAX_SEATS ? mirror_game_state.seat_count : GAME_MAX_SEATS;
}

bool IsSeat(int seat) { return seat >= 0 && seat < GAME_MAX_SEATS; }

void ClearSeatFlags(int seat) {
  // Callers pass the seat of a roster entry, which may be SEAT_NONE; such a value changes nothing.
  if (!IsSeat(seat)) return;
  seat_is_local[seat] = 0;
  local_human_seats[seat] = 0;
  computer_seats[seat] = 0;
}

// Kind, token and colour of the seat each roster entry holds.
struct RosterSeatInfo {
  std::int32_t kind = -1, token = -1, colour = -1;
  bool operator==(const RosterSeatInfo&) const = default;
};
RosterSeatInfo roster_seat_info[GAME_ROSTER_SIZE];

int FindRosterName(const char16_t* name) {
  for (int e = 0; e < roster_count; ++e)
    if (plat::WStrCompare(roster_names[e], name) == 0) return e;
  return -1;
}

// Removes roster entry e; the last entry moves into its place.
void RemoveRosterEntry(int e) {
  // The flags go first, while the entry still says which seat it held.
  ClearSeatFlags(roster_seats[e]);
  int last = roster_count - 1;
  // Removal changes the order: taking A out of A, B, C leaves C, B. A loop that removes entries
  // must therefore look at the same index again.
  if (e != last) {
    std::memcpy(roster_names[e], roster_names[last], sizeof roster_names[e]);
    roster_seats[e] = roster_seats[last];
    roster_seat_info[e] = roster_seat_info[last];
  }
  // The vacated last place is blanked in both cases, so nothing stale lies beyond the count.
  std::memset(roster_names[last], 0, sizeof roster_names[last]);
  roster_seats[last] = SEAT_NONE;
  roster_seat_info[last] = RosterSeatInfo{};
  --roster_count;
}

void AppendRosterName(const char16_t* name) {
  // A full roster drops the name without telling the caller.
  if (roster_count >= GAME_ROSTER_SIZE) return;
  plat::WStrCopy(roster_names[roster_count], GAME_NAME_CHARS, name);
  roster_seats[roster_count] = SEAT_NONE;
  roster_seat_info[roster_count] = RosterSeatInfo{};
  ++roster_count;
}

// The name stays in the roster and waits for a seat again, unlike in RemoveRosterEntry. The seat's
// flags are left to the caller.
void ReleaseSeatInRoster(int seat) {
  for (int e = 0; e < roster_count; ++e)
    if (roster_seats[e] == seat) {
      roster_seats[e] = SEAT_NONE;
      roster_seat_info[e] = RosterSeatInfo{};
    }
}

// Sends the request from the seat itself and without a name, whereas GAME_AddRosterPlayer sends
// the same action from SEAT_UNSEATED with one. The seat indexes the mirror unchecked, so callers
// must pass one in range.
void PostGiveUpSeat(int seat) {
  const SeatRecord& record = mirror_game_state.seats[seat];
  NET_PostMessage(ACTION_SET_SEAT, static_cast<std::uint8_t>(seat), SEAT_HOST, seat, record.kind, record.token,
                  record.colour, nullptr, 0, nullptr);
}

void HandleSeatInfo(const GameMessage* m, const char16_t* name) {
  int s = m->i0;
  if (!IsSeat(s)) return;
  int e = FindRosterName(name);
  if (e < 0) {
    // The name is not from this machine, so the seat is now played elsewhere: a roster entry that
    // held it waits again and its flags drop.
    ReleaseSeatInRoster(s);
    ClearSeatFlags(s);
    return;
  }
  // The seat as its roster entry last took it (the mirror holds the new record already).
  const RosterSeatInfo info{m->i3, m->i1, m->i2};
  const bool unchanged = roster_seat_info[e] == info;
  // The seat this name held until now, or SEAT_NONE. When a player moves from seat 2 to seat 4,
  // both are released in the roster and seat 2 loses its flags before seat 4 is marked.
  int h = roster_seats[e];
  if (seat_is_local[s] && h == s && unchanged) return;
  roster_seat_info[e] = info;
  ReleaseSeatInRoster(s);
  ReleaseSeatInRoster(h);
  // Must come before the flags of s are set, because h and s can be the same seat.
  ClearSeatFlags(h);
  seat_is_local[s] = 1;
  roster_seats[e] = static_cast<std::uint8_t>(s);
  if (m->i3 != SEAT_KIND_HUMAN) {
    computer_seats[s] = 1;
    local_human_seats[s] = 0;
    // A computer seat without its strategy cannot be played here, so the name leaves the roster,
    // which also clears the flags, and the seat goes back to the host. The request takes its
    // values from the mirror, so it does not need the removed entry.
    if (!GAME_LoadComputerStrategy(s, m->i1, m->i3)) {
      GAME_RemoveRosterName(name);
      PostGiveUpSeat(s);
    }
  } else {
    local_human_seats[s] = 1;
    computer_seats[s] = 0;
  }
}

void HandleSeatName(const GameMessage* m, const char16_t* name) {
  int s = m->i0;
  if (!IsSeat(s)) return;
  // The name is taken out wherever it stands, and the loop below removes whoever held the seat, so
  // appending it cannot make a duplicate.
  GAME_RemoveRosterName(name);
  for (int e = 0; e < roster_count;) {
    if (roster_seats[e] == s) {
      RemoveRosterEntry(e);
      // The last entry has moved into the gap, so the search starts over rather than skip it.
      e = 0;
    } else {
      ++e;
    }
  }
  // Only the host's machine takes the name in; it has no seat until a seat-info message brings
  // one.
  if (is_host && roster_count < GAME_ROSTER_SIZE) AppendRosterName(name);
}

void StartNewGameOnScreens() {
  GAME_UpdateVoiceCapture();
  UDFRONT_RegisterPlayerRecords();
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  UDIBAR_EmptyTurnHook(-1);
  ibar_follows_game = 1;
  GAME_ResetClientGame();
  int seats = MirrorSeatCount();
  // Seats are stored in reverse: with three seats the slots hold 2, 1, 0 and the rest SEAT_NONE.
  for (int i = 0; i < GAME_MAX_SEATS; ++i)
    scene_slots[i] = i < seats ? static_cast<std::uint8_t>(seats - 1 - i) : SEAT_NONE;
  ibar_player_remote = seat_is_local[0] == 0;
}

void EndGameOnScreens(const GameMessage* m) {
  // A repeated game-over message stops here, so a win is not recorded twice.
  if (!game_running) return;
  game_running = 0;
  // With all mask bits set this picks the lowest local human seat, or SEAT_NONE on a machine that
  // has none.
  GAME_SelectLocalPlayerInMask(0xFF);
  UDSOUND_PlayHostLine(kHostLineGameOver, kHostLineMode);
  UDIBAR_SetIbarState(IBAR_GAME_OVER, m->i0);
  UDBOARD_SetScreenMode(SCREEN_BOARD);
  // A winner out of range is recorded with an empty name as a human, without indexing the mirror.
  const bool seat = IsSeat(m->i0);
  UDFRONT_RecordPlayerWin(seat ? mirror_game_state.seats[m->i0].name : u"", m->i1,
                          seat ? mirror_game_state.seats[m->i0].kind : std::uint8_t{SEAT_KIND_HUMAN});
}

// Chat and voice reach this machine when they are for everybody or a local seat.
bool ForThisMachine(std::int32_t target) { return target > 5 || (target >= 0 && seat_is_local[target]); }

void AddChatLine(const GameMessage* m) {
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  char16_t line[UDCHAT_LINE_CHARS];
  std::size_t n = 0;
  // Stops at a zero character, at the end of the line buffer less its terminator, or when fewer
  // than two bytes remain: 5 bytes give two characters and the odd one is ignored. Without usable
  // bytes the line is empty.
  for (; bytes && n + 1 < UDCHAT_LINE_CHARS && 2 * n + 1 < size; ++n) {
    auto c = static_cast<char16_t>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
    if (!c) break;
    line[n] = c;
  }
  line[n] = 0;
  UDCHAT_AddLine(line, m->i2, m->i1, m->i0);
}

bool IsGameEvent(int code) {
  // The ranges rely on the numeric order of the message codes. A code added inside one of them
  // goes to the info bar and never reaches the switch in GAME_HandleNotification.
  return code == ACTION_LAND || (code >= NOTIFY_PROMPT_END_TURN && code <= NOTIFY_PROMPT_BUY) ||
         (code >= NOTIFY_BUILDING_SHORTAGE && code <= NOTIFY_PROMPT_INCOME_TAX) ||
         (code >= NOTIFY_PROMPT_RAISE_CASH && code <= NOTIFY_PROMPT_PLACE_BUILDING) || code == NOTIFY_RENT_DEAL ||
         code == NOTIFY_PARKING_POT;
}

}  // namespace

// The size pointer must not be null; it receives 0 whenever the result is null.
const std::uint8_t* GAME_MessageBlobBytes(const GameMessage* m, std::size_t* size) {
  *size = 0;
  if (!m || !m->blob || m->blob_offset < 0) return nullptr;
  std::size_t block_size = GAME_BlockSize(m->blob);
  auto offset = static_cast<std::size_t>(m->blob_offset);
  // Comparing with the room left avoids a sum that could wrap: in a block of 100 bytes, offset 90
  // leaves 10, so a size of 20 is refused.
  if (offset > block_size || m->blob_size > block_size - offset) return nullptr;
  auto* base = static_cast<const std::uint8_t*>(GAME_BlockLock(m->blob));
  GAME_BlockUnlock(m->blob);
  if (!base) return nullptr;
  *size = m->blob_size;
  return base + offset;
}

void GAME_ResetClientGame() {
  account_history_last_seat = -1;
  account_history_turns = 0;
  account_history_count = 0;
  // Opening for writing empties the history file, to match the counters set to zero above; if it
  // cannot be opened, the reset goes on.
  if (std::FILE* f = plat::OpenFile(UDIBAR_ACCOUNT_HISTORY_FILE, "wb")) std::fclose(f);
  bank_card_50_count = 0;
  bank_card_200_count = 0;
  scene_placement_flags[0] = 0;
  scene_placement_flags[1] = 1;
  music_allowed = 1;
}

void GAME_HandleNotification(const GameMessage* m) {
  if (!m) return;
  // Has to stay first: the handlers below read seats, names and cash from the mirror.
  GAME_UpdateMirror(m);
  // Prompts go to the set-up screens in addition to their normal route, so there is no return
  // here.
  if (RULE_IsPromptMessage(m->code)) UDFRONT_HandleSetupMessage(m);
  const int code = m->code;
  if (IsGameEvent(code)) {
    offered_deed_sprite = 0;
    UDIBAR_HandleNotification(m);
    return;
  }
  switch (code) {
    case NOTIFY_TEXT:
      if (m->i0 == TEXT_SEAT_TO_COMPUTER) {
        // When i2 names the host instead of a player's seat, an error sound replaces the spoken
        // line.
        if (m->i2 == SEAT_HOST) {
          UDSOUND_PlayErrorSound();
        } else {
          UDSOUND_PlayHostLine(kHostLineSeatToComputer, kHostLineMode);
        }
      }
      // A refused seat request arrives as a text notice, so the roster has to see these too.
      GAME_HandleRosterMessage(m);
      GAME_ExpandNotice(m);
      break;
    case NOTIFY_BOARD_SNAPSHOT:
      GAME_UpdateVoiceCapture();
      break;
    case NOTIFY_SEAT_COUNT:
    case NOTIFY_SEAT_INFO:
    case NOTIFY_SEAT_NAME:
    case NOTIFY_RULES:
    case NOTIFY_SEAT_REMOVED:
    case NOTIFY_LOBBY:
      offered_deed_sprite = 0;
      UDFRONT_HandleSetupMessage(m);
      break;
    case NOTIFY_SAVED_GAME:
      // A rules block (NOTIFY_RULES_BLOB) is no saved game and never reaches the save slot.
      GAME_WriteSaveFiles(m);
      break;
    case NOTIFY_AUCTION_BID:
    case NOTIFY_AUCTION_STEP:
      offered_deed_sprite = 0;
      UDAUCTION_HandleAuctionMessage(m);
      break;
    case NOTIFY_TRADE_OPEN:
    case NOTIFY_TRADE_ITEM:
    case NOTIFY_TRADE_EDITOR:
    case NOTIFY_TRADE_REVIEW:
      offered_deed_sprite = 0;
      UDTRADE_HandleTradeMessage(m);
      break;
    case NOTIFY_TRADE_CLOSED:
      offered_deed_sprite = 0;
      UDTRADE_HandleTradeMessage(m);
      break;
    case NOTIFY_ACTION_RESULT:
      UDIBAR_HandleActionResult(m);
      // Results of these two actions concern the trade screen as well as the info bar.
      if (m->i0 == ACTION_RESET_GAME || m->i0 == ACTION_OPEN_TRADE) UDTRADE_HandleTradeMessage(m);
      // Only an accepted start is passed on to the set-up screens.
      if (m->i0 == ACTION_START_GAME && m->i1 != 0) UDFRONT_HandleSetupMessage(m);
      break;
    case NOTIFY_VOICE:
      // Targets above 5 mean everybody; 0 to 5 must be a local seat, and a negative target reaches
      // nobody.
      if (ForThisMachine(m->i0)) GAME_PlayVoiceData(m);
      break;
    case NOTIFY_CHAT:
      if (ForThisMachine(m->i0)) AddChatLine(m);
      break;
    case NOTIFY_GAME_OVER:
      EndGameOnScreens(m);
      break;
    case NOTIFY_GAME_STARTED:
      StartNewGameOnScreens();
      break;
    case NOTIFY_ACK_REQUEST:
      // The auction screen keeps the request for a bid to answer itself; other notices go to
      // GAME_AcknowledgeNotice at once.
      if (m->i2 == NOTIFY_AUCTION_BID) {
        UDAUCTION_SetAckRequest(m);
      } else {
        GAME_AcknowledgeNotice(m);
      }
      break;
    default:
      break;
  }
}

void GAME_HandleRosterMessage(const GameMessage* m) {
  if (!m) return;
  MessageName name(*m);
  switch (m->code) {
    case NOTIFY_TEXT:
      if (m->i0 < kRefusedSeatRequestFirst || m->i0 > kRefusedSeatRequestLast) break;
      for (int e = 0; e < roster_count;) {
        // Only an entry without a seat is dropped, so a player already seated under that name
        // stays. The index does not advance after a removal, because the last entry now stands
        // there.
        if (roster_seats[e] == SEAT_NONE && plat::WStrCompare(roster_names[e], name.text) == 0) {
          RemoveRosterEntry(e);
        } else {
          ++e;
        }
      }
      break;
    case NOTIFY_SEAT_INFO:
      HandleSeatInfo(m, name.text);
      break;
    case NOTIFY_SEAT_NAME:
      HandleSeatName(m, name.text);
      break;
    case NOTIFY_SEAT_REMOVED:
      GAME_RemoveRosterName(name.text);
      break;
    default:
      break;
  }
}

void GAME_ResetRoster() {
  while (roster_count > 0) RemoveRosterEntry(roster_count - 1);
  // Covers seats whose flags are set though no roster entry held them.
  for (int s = 0; s < GAME_MAX_SEATS; ++s) ClearSeatFlags(s);
}

void GAME_RemoveRosterName(const char16_t* name) {
  if (!name) return;
  // A name that is not in the roster changes nothing.
  int e = FindRosterName(name);
  if (e >= 0) RemoveRosterEntry(e);
}

void GAME_AddRosterPlayer(const char16_t* name, int token, int colour, int seat_kind, int take_over) {
  std::size_t length = plat::WStrLen(name);
  // Names are refused rather than cut, because the host's reply is matched by the full name; one
  // of GAME_NAME_CHARS characters would leave no room for the terminator.
  if (roster_count >= GAME_ROSTER_SIZE || length == 0 || length >= GAME_NAME_CHARS) return;
  // The name must be in the roster before the request goes out, or the reply would count as
  // another machine's player. Asking again with the same name reuses its entry.
  if (FindRosterName(name) < 0) AppendRosterName(name);
  // Stays SEAT_NONE when no particular seat is asked for or no seat can be taken over.
  int c = SEAT_NONE;
  if (take_over) {
    const SeatRecord* seats = mirror_game_state.seats;
    for (int j = 0; j < MirrorSeatCount(); ++j) {
      // Seats not played by a human are ranked: on the board with the wanted token, then the last
      // one on the board, then one out of the game with that token, then the last one out. For
      // token 4, with seat 1 on the board (token 2), seat 2 out (token 4) and seat 3 on the board
      // (token 4), c goes to 1, stays there, then becomes 3 and the search ends.
      if (seats[j].kind == SEAT_KIND_HUMAN) continue;
      if (seats[j].square != SQUARE_OUT || c == SEAT_NONE ||
          (seats[c].square == SQUARE_OUT && seats[c].token != token))
        c = j;
      if (seats[c].square != SQUARE_OUT && seats[c].token == token) break;
    }
  }
  NET_PostMessage(ACTION_SET_SEAT, SEAT_UNSEATED, SEAT_HOST, c, seat_kind, token, colour, name, 0, nullptr);
}

void GAME_LeaveSeat(int seat) {
  if (seat < 0 || seat >= MirrorSeatCount() || roster_count == 0) return;
  // Removing the name first clears the seat's flags, so it no longer counts as local when the
  // host's answer arrives.
  GAME_RemoveRosterName(mirror_game_state.seats[seat].name);
  PostGiveUpSeat(seat);
}

void GAME_SelectLocalPlayerInMask(std::uint32_t seat_mask) {
  // Cleared before the search, so no match leaves nobody selected instead of the previous player.
  local_player = SEAT_NONE;
  for (int s = 0; s < MirrorSeatCount(); ++s) {
    // Bits above the eighth are ignored. Mask 5 names seats 0 and 2; if only seat 2 is a local
    // human, seat 2 is chosen.
    if ((seat_mask & 0xFF & (1u << s)) && local_human_seats[s]) {
      local_player = static_cast<std::uint8_t>(s);
      return;
    }
  }
}

int GAME_SelectLocalPlayer(int seat) {
  local_player = IsSeat(seat) && local_human_seats[seat] ? static_cast<std::uint8_t>(seat) : SEAT_NONE;
  // Returns the seat asked for even when it was not selected; local_player tells whether it was.
  return seat;
}

// Computer seats of this machine count too, unlike in the two selections above.
int GAME_FirstLocalSeat() {
  for (int s = 0; s < MirrorSeatCount(); ++s)
    if (seat_is_local[s]) return s;
  return SEAT_NONE;
}

void GAME_ApplyBoardSnapshot(const GameMessage* m) {
  if (!m) return;
  BoardSnapshot snapshot;
  GAME_ReadBoardSnapshot(m->text, &snapshot);
  GameState& g = mirror_game_state;
  // As with every notification from the host, a seat, square or level out of
  // range is not applied.
  auto seat_or_nobody = [](std::uint8_t v) { return v < GAME_MAX_SEATS || v == SEAT_NONE; };
  constexpr std::uint8_t kHighestLevel = 5;  // a hotel, at either hotel level the rules allow
  if (seat_or_nobody(snapshot.current_seat)) g.current_seat = snapshot.current_seat;
  // The masks name only lots that are owned or mortgaged, so everything is cleared first;
  // otherwise a lot returned to the bank would keep its old owner.
  for (LotState& lot : g.lots) {
    lot.owner = SEAT_NONE;
    lot.mortgaged = 0;
    lot.level = 0;
  }
  auto for_each_lot = [](std::int32_t mask, auto&& apply) {
    // Takes the lowest lot, applies the change and clears its bit, until the lookup gives
    // SQUARE_OUT or more. A mask of lots 1 and 3 visits 1, then 3.
    for (int s = RULE_LowestLotInMask(mask); s < SQUARE_OUT; s = RULE_LowestLotInMask(mask)) {
      apply(mirror_game_state.lots[s]);
      mask &= ~lot_bit_table[s];
    }
  };
  // If two masks claim the same lot, the higher seat ends up as its owner.
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat)
    for_each_lot(snapshot.owned_mask[seat], [seat](LotState& lot) { lot.owner = static_cast<std::uint8_t>(seat); });
  for_each_lot(snapshot.mortgaged_mask, [](LotState& lot) { lot.mortgaged = 1; });
  // A level above 5 is skipped, which leaves the lot at the 0 set above.
  for (int s = 0; s < 40; ++s)
    if (snapshot.level[s] <= kHighestLevel) g.lots[s].level = snapshot.level[s];
  // Cash is taken as sent, since any amount is a valid value; a square out of range leaves the
  // seat where it was.
  for (int seat = 0; seat < GAME_MAX_SEATS; ++seat) {
    g.seats[seat].cash = snapshot.cash[seat];
    if (snapshot.square[seat] >= 0 && snapshot.square[seat] < GAME_SQUARES) g.seats[seat].square = snapshot.square[seat];
  }
  for (int d = 0; d < GAME_DECKS; ++d)
    if (seat_or_nobody(snapshot.jail_card_holder[d])) g.decks[d].jail_card_holder = snapshot.jail_card_holder[d];
}

void GAME_ReceiveRules(const GameMessage* m) {
  if (!m) return;
  std::size_t size = 0;
  const std::uint8_t* bytes = GAME_MessageBlobBytes(m, &size);
  OPTS_ReadRules(bytes, size, &mirror_game_state.rules);
  if (m->i2 <= 0) {
    mirror_game_state.rules.future_rent_deals = 0;
    mirror_game_state.rules.immunity_deals = 0;
  }
  // The board table follows the rules of the game in progress on every machine.
  RULE_LoadLotNames(mirror_game_state.rules);
}

// Voice data is heard once voice chat is built; until then the packets are dropped.
void GAME_PlayVoiceData(const GameMessage*) {}

void GAME_ClearTradeMarks() {
  GameState& g = mirror_game_state;
  for (LotState& lot : g.lots) lot.receiver = SEAT_NONE;
  // Only seats in play are cleared; the marks of seats beyond the count stay as they are.
  for (int s = 0; s < MirrorSeatCount(); ++s)
    for (std::int32_t& cash : g.seats[s].trade_cash) cash = 0;
  for (CardDeck& deck : g.decks) deck.jail_card_receiver = SEAT_NONE;
  GAME_DropPendingDeals();
}

void GAME_DropPendingDeals() {
  for (DealRecord& deal : mirror_game_state.deals) {
    // Deals already in force stay. A receiver of SEAT_NONE is what marks a record as free for
    // GAME_UpdateDealRecord.
    if (!deal.is_pending) continue;
    deal.receiver = SEAT_NONE;
    deal.is_pending = 0;
  }
}

void GAME_ExpandMessageText(const GameMessage* m, char16_t out[GAME_EXPANDED_TEXT_CHARS]) {
  if (!out) return;
  // Ends the text at once, so a null message yields an empty string instead of old buffer
  // contents.
  out[0] = 0;
  if (m) RULE_ExpandTemplate(m, LANG_GetText(m->i0), LANG_GetText, out, GAME_EXPANDED_TEXT_CHARS);
}

void GAME_NetworkNotice(int text_number, std::int32_t a, std::int32_t b, std::int32_t c, const char16_t* name) {
  // The message serves only to fill the text template on this machine; it is neither posted nor
  // passed through GAME_HandleNotification, so mirror and roster do not change.
  GameMessage m = GAME_MakeMessage(NOTIFY_TEXT, SEAT_HOST, SEAT_ALL, text_number, a, b, c);
  GAME_SetMessageText(&m, name);
  // One buffer is shared by all calls, so two calls running at the same time would mix their
  // texts.
  static char16_t text[GAME_EXPANDED_TEXT_CHARS];
  GAME_ExpandMessageText(&m, text);
  UDCHAT_AddLine(text, 0, SEAT_HOST, SEAT_ALL);
}

// The rules engine's notices are expanded where they are shown (the screens'
// message areas); the router has nothing to show them in.
void GAME_ExpandNotice(const GameMessage*) {}
