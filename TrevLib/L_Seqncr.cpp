#include "TrevLib/L_Seqncr.h"

#include "TrevLib/L_Grafix.h"

int seqncr_paused = 0;

void LI_SEQNCR_InitSystem() { seqncr_paused = 0; }
void LI_SEQNCR_RemoveSystem() {}
void LE_SEQNCR_SetPause(int pause) { seqncr_paused = pause != 0; }

// Until elements are played, a frame only shows the render surface.
void LE_SEQNCR_UpdateClock() {
  if (!seqncr_paused) LE_GRAFIX_Present();
}
