// RAST: the textured quadrilateral rasteriser. A whole source image (8-bit
// palette indices or screen-format pixels) is mapped onto a four-cornered
// figure in a buffer of the screen format, affine per span, with texture
// coordinates in 16.16 fixed point.
#pragma once
#include <cstdint>

#include "TrevLib/L_Blit.h"
#include "platform/types.h"

// The processor test that the rasteriser reads (1 = use the MMX forms; this
// build has none, so it answers 0).
extern int rast_have_mmx;
void LI_RAST_InitSystem();
int LI_RAST_DetectMMX();
int LE_RAST_HaveMMX();

constexpr int RASTER_MAX_ROWS = 2048;

// One row of an edge: x in whole pixels, u and v the texture column and row
// in 16.16.
struct LI_RAST_EdgeEntry {
  std::int32_t x, u, v;
};
// One chain of edges, indexed by destination row. Only the rows from
// first_row to last_row have been written since the driver reset them.
struct LI_RAST_EdgeTable {
  LI_RAST_EdgeEntry rows[RASTER_MAX_ROWS];
  std::int32_t first_row, last_row;
};
// Writes the rows of one edge from start to end corner, with its texture
// coordinates, for rows 0 to clip_height (at most RASTER_MAX_ROWS - 1).
void LI_RAST_BuildEdge(LI_RAST_EdgeTable* table, plat::Point start, plat::Point end, plat::Point texture_start,
                       plat::Point texture_end, std::uint16_t clip_height);

// Draws the source image onto the figure with corners x0,y0 (image top-left),
// x1,y1 (bottom-left), x2,y2 (bottom-right), x3,y3 (top-right), relative to
// dest, inside clip_width x clip_height. The figure must be convex with its
// corners in order; others draw nothing.
void LE_RAST_QuadPalette16(const std::uint8_t* source, std::uint16_t source_pitch, int source_width, int source_height,
                           const LE_BLT_PaletteEntry* palette, int palette_count, std::uint16_t translucent_count,
                           void* dest, std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                           std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::int32_t x3, std::int32_t y3);
void LE_RAST_QuadPalette24(const std::uint8_t* source, std::uint16_t source_pitch, int source_width, int source_height,
                           const LE_BLT_PaletteEntry* palette, int palette_count, std::uint16_t translucent_count,
                           void* dest, std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                           std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::int32_t x3, std::int32_t y3);
void LE_RAST_QuadPalette32(const std::uint8_t* source, std::uint16_t source_pitch, int source_width, int source_height,
                           const LE_BLT_PaletteEntry* palette, int palette_count, std::uint16_t translucent_count,
                           void* dest, std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                           std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::int32_t x3, std::int32_t y3);
void LE_RAST_QuadNative16(const void* source, std::uint16_t source_pitch, int source_width, int source_height,
                          void* dest, std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                          std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2, std::int32_t x3, std::int32_t y3);
void LE_RAST_QuadNative24(const void* source, std::uint16_t source_pitch, int source_width, int source_height,
                          void* dest, std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                          std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2, std::int32_t x3, std::int32_t y3);
void LE_RAST_QuadNative32(const void* source, std::uint16_t source_pitch, int source_width, int source_height,
                          void* dest, std::uint16_t dest_pitch, std::uint16_t clip_width, std::uint16_t clip_height,
                          std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2, std::int32_t x3, std::int32_t y3);
