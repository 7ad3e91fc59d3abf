// The five save slots of the in-game menu: each a saved game ("game<n>.esv")
// and its slot record ("game<n>.sgd") in the folder "savegame\" beside the
// program, n = slot + 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/GameMessage.h"
#include "platform/files.h"

struct SaveSlotRecord;

constexpr std::size_t SAVE_SLOT_RECORD_BYTES = 476;

// Called between the steps of writing the save files (tests stop a save there).
extern plat::ReplaceStepHook save_write_step;
extern void* save_write_step_user;

// The save folder ("savegame\" in the program's folder, the home folder).
std::string GAME_SaveFolder();
// The file of the slot: "game<n>.esv" (the game) or "game<n>.sgd" (the record).
std::string GAME_SaveFileName(int slot, bool record);
// Writes the saved game of NOTIFY_SAVED_GAME (or a rules block of
// NOTIFY_RULES_BLOB) into the slot save_slot, then its slot record. Each file
// is replaced whole, the game first: a save that fails or stops leaves the
// slot loading the game it held before. 1 when both files were written.
int GAME_WriteSaveFiles(const GameMessage* message);
// The slot record's file form and back; false for a record of another size.
void GAME_WriteSlotRecord(const SaveSlotRecord& record, std::uint8_t out[SAVE_SLOT_RECORD_BYTES]);
bool GAME_ReadSlotRecord(const std::uint8_t* bytes, std::size_t size, SaveSlotRecord* out);
// Reads the slot's files; false when the file is missing or cannot be read.
bool GAME_ReadSlotFile(int slot, bool record, std::vector<std::uint8_t>* bytes);
// After the menu posted a saved game to the host: the board of the slot
// record and the client side of the game set up as for a new game.
void GAME_StartLoadedGame();
