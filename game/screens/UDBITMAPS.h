// Bitmap helpers the screens share.
#pragma once

#include "TrevLib/L_Grafix.h"

// A picture that can be drawn: an item, and not the mark of no object.
inline bool UDBITMAPS_Usable(LE_DATA_DataId id) { return id != LED_EI && id != LE_GRAFIX_NO_OBJECT; }
