// The five save slots of the in-game menu: each one file "game<n>.esv" in the
// folder "savegame\" beside the program, n = slot + 1, holding the saved game
// and its slot record together: the game's bytes, the 476-byte record, the
// game's size (LE32) and the tag "SLOT".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/GameMessage.h"
#include "platform/files.h"

struct SaveSlotRecord;

constexpr std::size_t SAVE_SLOT_RECORD_BYTES = 476;
// What the person is told when a save was not written: for a full disk, a
// save folder that cannot be written to, anything else.
constexpr int GAME_TEXT_SAVE_DISK_FULL = 52, GAME_TEXT_SAVE_FOLDER_LOCKED = 53, GAME_TEXT_SAVE_FAILED = 50;
// The largest slot file read back (far above any saved game).
constexpr std::size_t SAVE_SLOT_FILE_MAX_BYTES = 4u << 20;

// Called between the steps of writing the save files (tests stop a save there).
extern plat::ReplaceStepHook save_write_step;
extern void* save_write_step_user;

// The save folder ("savegame\" in the program's folder, the home folder).
std::string GAME_SaveFolder();
// The file of the slot, "game<n>.esv".
std::string GAME_SaveFileName(int slot);
// Writes the saved game of NOTIFY_SAVED_GAME (or a rules block of
// NOTIFY_RULES_BLOB) with its slot record into the slot save_slot. The file
// is replaced whole: a save that fails or stops leaves the slot holding the
// game and record it held before, or the new ones, never one of each. 1 when
// the file was written; a save that was not is logged with its reason and
// told in the chat panel (a full disk, a folder that cannot be written to).
int GAME_WriteSaveFiles(const GameMessage* message);
// Asks the host for the saved game on behalf of a seat of this machine; the
// game it sends back goes into the slot. 1 when the request was posted.
int GAME_AskSavedGame(std::uint8_t seat, int slot);
// A saved game that arrived: written (into the slot asked for) only when it
// answers this machine's request for that seat; anything else is ignored.
// 1 when it was written.
int GAME_ReceiveSavedGame(const GameMessage* message);
// Forgets the seat's request (the host turned it down).
void GAME_ForgetSaveRequest(std::uint8_t seat);
// Deletes the half-written files that saves stopped part-way left beside the
// slots in the save folder.
void GAME_RemoveStaleSaveFiles();
// The slot record's file form and back; false for a record of another size.
void GAME_WriteSlotRecord(const SaveSlotRecord& record, std::uint8_t out[SAVE_SLOT_RECORD_BYTES]);
[[nodiscard]] bool GAME_ReadSlotRecord(const std::uint8_t* bytes, std::size_t size, SaveSlotRecord* out);
// Reads the slot's game and the record written with it; false when the file
// is missing, cannot be read or does not hold both.
[[nodiscard]] bool GAME_ReadSlot(int slot, std::vector<std::uint8_t>* game, SaveSlotRecord* record);
// The game's position in this machine's copy, for the log: each seat's square
// and cash, then each owned lot's owner, buildings and mortgage.
std::string GAME_DescribePosition();
// After the menu posted a saved game to the host: the board of the slot
// record and the client side of the game set up as for a new game.
void GAME_StartLoadedGame();
