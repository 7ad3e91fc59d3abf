// The models the builder makes by code, as HMD blocks: solids of flat faces,
// each wound so the device's default culling keeps it from outside.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/MeshWriter.h"

namespace meshwriter {

// The triangle with b and c swapped when needed so it faces `outward`
// (clockwise seen from that side), its flat normal set from its corners.
Triangle FacingOut(Triangle t, Vec3i outward);

// Adds the flat-shaded polygon a, b, c[, d] (convex, in either order) facing
// `outward`, in one colour (byte 0 red, 1 green, 2 blue).
void AddFace(MeshWriter& w, const std::vector<Vec3i>& corners, Vec3i outward, std::uint32_t colour);

// A house: a box with a pitched roof, standing on y = 0 round the origin;
// 80 units wide, for the board's scale of 0.1.
Bytes HouseModel();
// A hotel: a long block with a pitched roof, four house spots long.
Bytes HotelModel();

}  // namespace meshwriter
