// The roster of the players on this machine, the seats this machine plays,
// and the one writer of the mirror. The notification router that calls them
// is the shell's (game/shell/GameNotify.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"

constexpr int GAME_ROSTER_SIZE = 9;

extern std::int32_t roster_count;
extern char16_t roster_names[GAME_ROSTER_SIZE][GAME_NAME_CHARS];
extern std::uint8_t roster_seats[GAME_ROSTER_SIZE];  // SEAT_NONE while the name holds no seat
extern std::int32_t seat_is_local[GAME_MAX_SEATS];
extern std::int32_t local_human_seats[GAME_MAX_SEATS];
extern std::int32_t computer_seats[GAME_MAX_SEATS];
extern std::uint8_t local_player;  // the seat local input acts for; SEAT_NONE when none

// The mirror has had its first set-up (a seat count arrived).
extern std::int32_t mirror_set_up;

// The one writer of mirror_game_state: seat count and the new-game clear,
// seat records, current seat, dice, squares, cash, owners, mortgages,
// buildings, jail cards, the board snapshot, the rules, the payment prompts
// still open, the trade flag, marks and items, deals and the pot.
void GAME_UpdateMirror(const GameMessage* message);
// One record of the mirror's deal table (its identity: receiver, lot mask,
// kind, pending); 0 uses frees it, more than 99 are stored as 99. With every
// record in use a new deal is refused (and said on stderr).
void GAME_UpdateDealRecord(std::int32_t grantor, std::int32_t receiver, std::int32_t kind, std::int32_t uses,
                           std::int32_t mask, std::int32_t pending);
// The roster side of NOTIFY_TEXT, NOTIFY_SEAT_INFO, NOTIFY_SEAT_NAME and NOTIFY_SEAT_REMOVED.
void GAME_HandleRosterMessage(const GameMessage* message);
// A local player asks for a seat (take_over: prefer a computer seat, the one
// of the name first).
void GAME_AddRosterPlayer(const char16_t* name, int token, int colour, int seat_kind, int take_over);
// The name the command line gave this machine's person (-playername), which
// the front end's name entry starts with; empty when none.
void GAME_SetCommandLineName(const std::u16string& name);
const std::u16string& GAME_CommandLineName();
void GAME_LeaveSeat(int seat);
void GAME_RemoveRosterName(const char16_t* name);
// Nobody of this machine holds a seat any more; the roster is empty.
void GAME_ResetRoster();
void GAME_SelectLocalPlayerInMask(std::uint32_t seat_mask);
int GAME_SelectLocalPlayer(int seat);
int GAME_FirstLocalSeat();
void GAME_ApplyBoardSnapshot(const GameMessage* message);
// The rent totals of the slot whose load the host accepted: they replace the
// mirror's when the board of the loaded game arrives, and are dropped by a
// game started afresh. Null forgets them.
void GAME_KeepLoadedRentTotals(const std::int32_t totals[GAME_SQUARES]);
// NOTIFY_RULES: the rules of the game into the mirror, and the board table
// (rent columns, lot names) for them.
void GAME_ReceiveRules(const GameMessage* message);
void GAME_ClearTradeMarks();
void GAME_DropPendingDeals();
// NOTIFY_ACK_REQUEST: every local seat of the request's seat mask
// acknowledges it to the host.
void GAME_AcknowledgeNotice(const GameMessage* message);

// The bytes of a message's block, checked against the block; null when it has none.
const std::uint8_t* GAME_MessageBlobBytes(const GameMessage* message, std::size_t* size);
