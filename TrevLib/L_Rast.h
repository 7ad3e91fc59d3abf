// RAST: the processor test that the rasteriser reads.
#pragma once

extern int rast_have_mmx;
void LI_RAST_InitSystem();
int LI_RAST_DetectMMX();
int LE_RAST_HaveMMX();
