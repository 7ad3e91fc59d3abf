// The board view's ambient and directional lights on a 3D renderer, for the
// tests that draw the board as the game lights it.
#pragma once
#include <gtest/gtest.h>

#include "PC3D/Rend3D.h"

inline void LightAsTheBoardView(int renderer) {
  const float ambient[3] = {0.53f, 0.53f, 0.53f};
  LE_REND3D_SetAmbientLight(renderer, ambient);
  const float colours[2][4] = {{0.2625f, 0.301f, 0.2695f, 0}, {0.28f, 0.28f, 0.28f, 0}};
  const Vector3 directions[2] = {{0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(LE_REND3D_CreateLight(renderer, i), 1);
    LE_REND3D_SetLightColour(renderer, i, colours[i]);
    LE_REND3D_SetLightDirection(renderer, i, &directions[i]);
    LE_REND3D_SetLightFlags(renderer, i, 1);
  }
}
