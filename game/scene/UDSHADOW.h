// The token shadows: the shadow models' textures turned into alpha textures
// that darken the board under a blend, made again whenever the display resumes.
#pragma once
#include <cstdint>

class Surface;

// The shadow models: items 180-190 of data group 8.
constexpr std::uint16_t kShadowFirstItem = 180;
constexpr std::uint16_t kShadowLastItem = 190;

// The alpha of a shadow texel of grey level g (0 black .. 1 white).
float UDUTILS_ShadowAlpha(float grey);
// Replaces the surface's picture by a black alpha texture of its grey levels
// (ARGB 4444 when the device has it, else ARGB 8888). 0 when neither format
// is there, the surface cannot be locked or has a colour channel without
// bits; 1 otherwise, also when the surface already holds an alpha texture.
int UDUTILS_MakeShadowTexture(Surface* model);
// Loads the eleven shadow models again with their drawing state and shadow textures.
void UDUTILS_RebuildShadows();
// The display's pause callback: on resume the shadows are made again.
void UDUTILS_OnDeviceRestore(int paused, std::uint32_t user_data);
