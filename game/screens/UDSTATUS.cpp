// The status panel shows nothing yet.
#include "game/screens/UDSTATUS.h"

void UDSTATUS_Init() {}
void UDSTATUS_Shutdown() {}
void UDSTATUS_Update() {}
void UDSTATUS_HandleEvent(const LE_QUEUE_MessageRecord*) {}
void UDSTATUS_ShowPlayersTab() {}
void UDSTATUS_ShowPropertiesTab() {}
void UDSTATUS_ShowBankTab() {}
void UDSTATUS_HidePlayerAssets() {}
void UDSTATUS_HideNamePlates() {}
void UDSTATUS_ShowPlayerAssets() {}
void UDSTATUS_ShowNamePlates() {}
void UDSTATUS_SortPlayersBySeat() {}
void UDSTATUS_SortPlayersByWorth() {}
void UDSTATUS_SortPlayersByRentRoll() {}
void UDSTATUS_SortPlayersByCash() {}
void UDSTATUS_HideLotGrid() {}
void UDSTATUS_ShowLotGrid() {}
void UDSTATUS_SortLotsByPrice() {}
void UDSTATUS_SortLotsByOwner() {}
void UDSTATUS_SortLotsByRent() {}
void UDSTATUS_SortLotsByCollected() {}
void UDSTATUS_ShowBuildingsPage() {}
void UDSTATUS_ShowDeedsPage() {}
void UDSTATUS_ShowBankTotalsPage() {}
void UDSTATUS_ShowHistoryPage() {}
void UDSTATUS_HideBankPage(int) {}
