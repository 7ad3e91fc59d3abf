// Seats and set-up on the host: seats join, change and leave the lobby, the
// house rules are agreed, turns start, a seat passes to a computer player,
// and the whole state goes to a seat that joins late.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/GameState.h"
#include "game/core/MemBlock.h"
#include "game/core/Net.h"

// The computer seats' saved data (u32 tag, u32 size, data); null when none.
extern MemBlock host_seat_blobs[GAME_MAX_SEATS];
void RULE_FreeSeatBlobs();
// Seats a load left without a machine (bit per seat): any machine may take one.
extern std::uint8_t host_unclaimed_seats;
void RULE_MarkSeatsUnclaimed();
// Seats that went to a computer player when their machine left a running
// game (bit per seat): a machine that names itself by the seat's name takes
// the seat back (under the take_over rule) at the next roll prompt.
extern std::uint8_t host_left_seats;
// Hands the seats asked back to the machines that asked, at a roll prompt.
void RULE_TakeBackLeftSeats();

// NOTIFY_SEAT_INFO of one seat to the target.
void RULE_NotifySeatInfo(std::uint8_t target, int seat);
// The whole state to one seat (a number at or above the seat count: all).
void RULE_SendFullState(std::uint8_t target, std::uint8_t reason);
// Asks the first person playing on this machine to agree to the rules again.
void RULE_ResetRulesAgreement();

constexpr std::size_t LOBBY_STATUS_BYTES = NET_LOBBY_STATUS_BYTES;
// The status record a lobby that launched the game is given.
void RULE_BuildLobbyStatus(std::uint8_t reason, std::uint8_t seat, std::uint8_t out[LOBBY_STATUS_BYTES]);
// Hands the status record to the lobby; nothing unless a lobby launched the game.
void RULE_ReportLobbyStatus(std::uint8_t reason, std::uint8_t seat);
