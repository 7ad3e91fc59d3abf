// SEQNCR: the sequencer that plays trees of elements through the renderers.
#pragma once
#include <cstdint>

void LI_SEQNCR_InitSystem();
void LI_SEQNCR_RemoveSystem();
void LE_SEQNCR_SetPause(int pause);
// Advances the sequencer from the engine clock and draws the frame.
void LE_SEQNCR_UpdateClock();
extern int seqncr_paused;
