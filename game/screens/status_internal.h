// What the status panel's frame and its pages share inside the library.
#pragma once
#include "TrevLib/L_Types.h"

// Forgets every page record (start-up).
void StatusResetPages();
// The deed card and the value labels; freed at shut-down.
void StatusCreateBitmaps();
void StatusFreeBitmaps();
// The next empty players page beeps again.
void StatusForgetEmptyBeep();
// The deed picture the hovered card shows.
LE_DATA_DataId StatusDeedPictureOf(int square);
