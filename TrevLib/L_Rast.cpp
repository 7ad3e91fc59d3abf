#include "TrevLib/L_Rast.h"

int rast_have_mmx = 0;

void LI_RAST_InitSystem() { rast_have_mmx = LI_RAST_DetectMMX(); }

// Every x86-64 processor has MMX; other processors use the plain rasteriser.
int LI_RAST_DetectMMX() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("mmx") ? 1 : 0;
#else
  return 0;
#endif
}

int LE_RAST_HaveMMX() { return rast_have_mmx; }
