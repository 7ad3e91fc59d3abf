// The saved game: one RIFF form "ETSV" holding a whole game but what belongs
// to a single moment of play (auctions, the trade under way, the pot, the
// snapshots, activity stamps), and each computer seat's saved data.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "game/core/MemBlock.h"
#include "platform/riff.h"

constexpr std::uint32_t SAVE_FORM_TYPE = plat::FourCC("ETSV");
constexpr std::uint32_t SAVE_SEAT_BLOB_TAG = plat::FourCC("AISV");
// A seat's saved data is never larger than this.
constexpr std::uint32_t SAVE_SEAT_BLOB_MAX = 0x10000;

// Attaches the saved game of the state (and the seats' blobs, which may be
// null) to a message without a block; 1 when attached.
int RULE_BuildSavedGame(const GameState* state, const MemBlock* seat_blobs, GameMessage* message);
// Writes the ETSV form; the form's size + 8, 0 on failure.
std::uint32_t RULE_WriteSavedGameForm(const GameState* state, const MemBlock* seat_blobs, plat::RiffWriter* writer);
// Fills the state (and, with a table, the seats' blobs) from a saved game.
// 1 on success. Every value is checked: a block that is broken, short, out
// of order or names a seat, square, owner, level, card, deck or entry that
// cannot be is refused as a whole (blobs read for it are freed again).
[[nodiscard]] int RULE_ReadSavedGame(const void* block, std::size_t size, GameState* state, MemBlock* seat_blobs);
