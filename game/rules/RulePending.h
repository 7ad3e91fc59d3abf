// The rules engine's stack of pending decisions, the state snapshots that
// move with its entries, and the step that prompts the next decision.
//
// A handler that accepts an action changes host_game_state, replaces, pushes
// or pops entries and resolves: it posts ACTION_RESOLVE from SEAT_HOST to
// SEAT_HOST, and RULE_ResolvePending then looks at the new top entry.
#pragma once
#include <cstdint>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "game/core/MessageViews.h"

// Copy k belongs to the pending entry at position k and moves with it.
extern GameState host_snapshot_stack[GAME_PENDING];
// The acknowledgement of the opening notice of the current trade, auction or
// building-shortage offer has been asked for.
extern std::int32_t ack_requested;
// The outcome sent with the next NOTIFY_TRADE_OPEN / NOTIFY_TRADE_CLOSED.
extern std::int32_t trade_outcome;

// 1 pushed, 0 refused (the stack is full).
int RULE_PushPending(std::int32_t type, std::uint8_t seat, std::uint8_t second_seat, std::int32_t argument);
// 1 popped; 0 when the stack was empty (PENDING_LOBBY is then pushed).
int RULE_PopPending();
int RULE_PopPendingAndResolve();
void RULE_SetTopPending(std::int32_t type, std::uint8_t seat, std::uint8_t second_seat, std::int32_t argument);
// Stores a copy of the whole host state as the top entry's snapshot.
void RULE_TakeSnapshot();
// Records a debt on the stack without resolving.
int RULE_PushDebt(std::uint8_t payer, std::uint8_t payee, std::int32_t amount);
// Waits for every seat still playing to acknowledge the notification; resolves.
void RULE_WaitForAcknowledge(std::int32_t code);

// Posts ACTION_RESOLVE from and to SEAT_HOST.
void RULE_Resolve();
// The top entry; a cleared entry (PENDING_LOBBY) when the stack is empty.
PendingState RULE_TopPending();

// Posts a notification from SEAT_HOST to SEAT_ALL: one without values, one
// with a view's values (its code, or a code that shares the view).
void RULE_Notify(int code);
template <GameMessageCodeView V>
void RULE_Notify(const V& values) {
  NET_Post(SEAT_HOST, SEAT_ALL, values);
}
template <GameMessageView V>
void RULE_Notify(int code, const V& values) {
  NET_Post(code, SEAT_HOST, SEAT_ALL, values);
}
// Checks an action that only the current seat may send while the top entry
// is of the type (the state first, or the sender first), refusing it
// otherwise. The current seat, or SEAT_NONE when the action was refused.
std::uint8_t RULE_CheckSeatAction(const GameMessage* message, std::int32_t type, bool sender_first = false);
// Checks an action that only the top entry's seat may send while the top
// entry is of the type; false after a refusal.
bool RULE_CheckSessionSeat(const GameMessage* message, std::int32_t type);
// The decisions of a turn that the current seat answers.
bool RULE_IsTurnDecision(std::int32_t type);
// The states in which a seat on the board may act on its holdings, raise
// cash or open a trade whoever's decision is awaited.
bool RULE_SeatMayActNow(std::int32_t type);
// Posts NOTIFY_ACTION_RESULT accepting the message's action.
void RULE_AcceptAction(const GameMessage* message, std::int32_t detail = 0);

// A seat of the game: a number below the seat count.
bool RULE_IsSeat(int seat);
// A seat of the game still on the board (square 40 or below).
bool RULE_SeatPlays(int seat);
// The current seat when it is a seat of the game, else SEAT_NONE.
std::uint8_t RULE_CurrentSeat();
// Seat mask of the seats still playing.
std::uint8_t RULE_PlayingSeatsMask();
