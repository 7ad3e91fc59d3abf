// The models the builder makes by code, as HMD blocks: solids of flat faces,
// each wound so the device's default culling keeps it from outside.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/meshwriter/Canvas.h"
#include "tools/meshwriter/MeshWriter.h"

namespace meshwriter {

// A colour given as 0xRRGGBB in the triangles' byte order (byte 0 red).
constexpr std::uint32_t FromRgb(std::uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// The triangle with b and c swapped when needed so it faces `outward`
// (clockwise seen from that side), its flat normal set from its corners.
Triangle FacingOut(Triangle t, Vec3i outward);

// Adds the flat-shaded polygon a, b, c[, d] (convex, in either order) facing
// `outward`, in one colour (byte 0 red, 1 green, 2 blue).
void AddFace(MeshWriter& w, const std::vector<Vec3i>& corners, Vec3i outward, std::uint32_t colour);

// A textured quad a, b, c, d (convex, in either order) facing `outward`:
// corner k at texel (u[k], v[k]) of the page.
struct TexturedCorner {
  Vec3i position;
  int u, v;
};
void AddTexturedQuad(MeshWriter& w, const TexturedCorner (&corners)[4], std::uint16_t page, Vec3i outward);

// A house: a box with a pitched roof, standing on y = 0 round the origin;
// 80 units wide, for the board's scale of 0.1.
Bytes HouseModel();
// A hotel: a long block with a pitched roof, four house spots long along z,
// as the houses of a square line up at heading 0.
Bytes HotelModel();

// The eleven tokens (0 anvil, 1 lantern, 2 kite, 3 teapot, 4 compass,
// 5 acorn, 6 bicycle, 7 violin, 8 rocket, 9 owl, 10 lighthouse), standing on
// y = 0 round the origin, facing +z, in mesh units like the house.
constexpr int kTokens = 11;
// The seats' colours 0-5 (0xRRGGBB).
constexpr std::uint32_t kPlayerColours[6] = {0xFF0000, 0x0000FF, 0x309630, 0xFFFF00, 0xFF00FF, 0xFF8000};
Bytes TokenModel(int token);
// A token's shadow: one textured square on the board, a grey picture that is
// white where no shadow falls; each token's picture at a layout key of its own.
Bytes TokenShadowModel(int token);
// A die: a cube round the origin, its faces' pips in one picture; opposite
// faces add up to seven.
Bytes DieModel();
// Whether face 1-6 of the dice has a pip at spot k of its 3 x 3 grid, read
// row by row (the 3D die and the 2D faces both draw these).
bool DiePip(int face, int k);
// The 3D die's picture: face f's 64 x 64 square at 64 * ((f - 1) % 2),
// 64 * ((f - 1) / 2), its pips at 14 + 18 * column, 14 + 18 * row.
Canvas DieFaces();
// The owner's plaque beside a lot, in the owner's colour (0-5), greyed and
// barred when the lot is mortgaged; mesh units.
Bytes OwnerMarkerModel(int colour, bool mortgaged);
// The marker floating above a token, in board units (it is drawn unscaled).
Bytes TokenMarkerModel(int token);

}  // namespace meshwriter
