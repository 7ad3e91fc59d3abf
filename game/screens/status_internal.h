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

// The calculator's buttons and bitmaps (start-up) and their freeing.
void StatusSetUpCalculator();
void StatusFreeCalculator();
// The calculator's hot spots (kinds 1, 2, 3 and 7), -1 for none.
int StatusCalcHit(int kind, int x, int y);
// Hides the deed picture shown for a hovered cell of the calculator's grid.
void StatusHideGridDeed();
// The square of lot number 0-27, -1 for another number.
int StatusLotSquare(int lot);
// The bank tab's bitmaps (start-up) and their freeing.
void StatusSetUpBank();
void StatusFreeBank();
// The history arrows (kind 10) and the deals popup's arrows (kind 13), -1 for none.
int StatusArrowHit(int kind, int x, int y);
// Stops the bank page's background (leaving the bank tab).
void StatusHideBankBackground();
