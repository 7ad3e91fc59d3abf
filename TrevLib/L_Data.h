// DATA: packed data files, the data cache and the item interface.
#pragma once
#include "TrevLib/L_Types.h"

void LI_DATA_InitSystem();
void LI_DATA_RemoveSystem();
