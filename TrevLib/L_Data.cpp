#include "TrevLib/L_Data.h"

void LI_DATA_InitSystem() {}
void LI_DATA_RemoveSystem() {}
