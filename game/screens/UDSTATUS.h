// UDSTATUS: the status panel with the odds calculator, the bank page and the
// account history.
#pragma once
#include <cstdint>

#include "TrevLib/L_Queue.h"
#include "game/core/GameState.h"

// The bank page shows count x 50 and count x 200.

void UDSTATUS_Init();
void UDSTATUS_Shutdown();
void UDSTATUS_Update();
void UDSTATUS_HandleEvent(const LE_QUEUE_MessageRecord* message);

// The pages the tab bars switch between.
void UDSTATUS_ShowPlayersTab();
void UDSTATUS_ShowPropertiesTab();
void UDSTATUS_ShowBankTab();
void UDSTATUS_HidePlayerAssets();
void UDSTATUS_HideNamePlates();
void UDSTATUS_ShowPlayerAssets();
void UDSTATUS_ShowNamePlates();
void UDSTATUS_SortPlayersBySeat();
void UDSTATUS_SortPlayersByWorth();
void UDSTATUS_SortPlayersByRentRoll();
void UDSTATUS_SortPlayersByCash();
void UDSTATUS_HideLotGrid();
void UDSTATUS_ShowLotGrid();
void UDSTATUS_SortLotsByPrice();
void UDSTATUS_SortLotsByOwner();
void UDSTATUS_SortLotsByRent();
void UDSTATUS_SortLotsByCollected();
void UDSTATUS_HideBankPage(int sub_page);
void UDSTATUS_ShowBuildingsPage();
void UDSTATUS_ShowDeedsPage();
void UDSTATUS_ShowBankTotalsPage();
void UDSTATUS_ShowHistoryPage();
