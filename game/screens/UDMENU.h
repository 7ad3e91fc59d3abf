// UDMENU: the in-game menu: save, load, options, help, custom boards.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/Presentation.h"

// One save slot as the save page lists it.
struct SaveSlotRecord {
  char16_t title[100] = {};
  std::int32_t board = 0;
  std::int32_t currency = 0;
  std::int32_t rent_collected[42] = {};
  char custom_folder[100] = {};
};
constexpr int UDMENU_SAVE_SLOTS = 5;

extern std::int32_t save_slot;  // 0-4
extern SaveSlotRecord save_slot_records[UDMENU_SAVE_SLOTS];

void UDMENU_Init();
void UDMENU_Shutdown();
void UDMENU_Update();
void UDMENU_HandleEvent(const LE_QUEUE_MessageRecord* message);
