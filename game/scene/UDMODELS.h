// The scene's models, loaded once in their texture sets so that later
// element starts find them ready.
#pragma once

// Loads and locks the board mesh (set 0, when the 3D board is on), the token
// and scene models with the shadows (set 1), the buildings and markers
// (set 2) and items 227-232 (set 3); later loads use set 4.
void UDSCENE_LoadModels();
