// Where the trade screen shows a deed, found through its own hit test.
#pragma once
#include "game/screens/UDTRADE.h"
#include "game/screens/UDTRADEInput.h"

// A point on the deed of the square in the area; false when none shows it.
inline bool TradeDeedPoint(int area, int square, int* x, int* y) {
  const int ox = trade_area_origin[area][0], oy = trade_area_origin[area][1];
  for (int py = oy; py < oy + TRADE_AREA_H; ++py)
    for (int px = ox; px < ox + TRADE_AREA_W; ++px)
      if (UDTRADE_HitTestDeedStacks(px, py) == area * 100 + square) {
        *x = px;
        *y = py;
        return true;
      }
  return false;
}
