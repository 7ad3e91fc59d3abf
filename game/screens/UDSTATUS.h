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
