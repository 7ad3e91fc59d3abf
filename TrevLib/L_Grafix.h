// GRAFIX: the screen: display set-up, the primary and render surfaces,
// invalid areas and presenting a frame.
#pragma once
#include <cstdint>

#include "platform/display.h"
#include "platform/region.h"
#include "platform/types.h"
#include "platform/window.h"

// The 3D layer's entry points that the engine calls; the program installs
// them before the engine starts, so the engine links without the 3D layer.
struct LE_GRAFIX_DisplayHooks {
  int (*initialise)(plat::Window window, int width, int height, int bits, int zbuffer, int multithreaded,
                    int window_mode) = nullptr;
  int (*shut_down)() = nullptr;
  plat::DisplaySurface* (*render_surface)() = nullptr;
  plat::DisplaySurface* (*primary_surface)() = nullptr;
  int (*windowed)() = nullptr;
  plat::LResult (*window_proc)(plat::Window, std::uint32_t, plat::WParam, plat::LParam) = nullptr;
  int (*init_rend3d)() = nullptr;
  int (*remove_rend3d)() = nullptr;
  // The display object that made the surfaces (null: the engine makes its own).
  plat::DisplayObject* (*direct_draw)() = nullptr;
};
extern LE_GRAFIX_DisplayHooks grafix_display_hooks;
void LE_GRAFIX_InstallDisplayHooks(const LE_GRAFIX_DisplayHooks& hooks);

extern int grafix_screen_depth;
extern int grafix_screen_width;  // the primary surface's size
extern int grafix_screen_height;
extern int grafix_render_width;
extern int grafix_render_height;
extern plat::Rect grafix_virtual_screen_rect;
extern plat::FrameBuffer grafix_render_surface;
extern plat::FrameBuffer grafix_primary_surface;
extern int grafix_windowed;
extern int grafix_frame_invalid;  // some part of the render surface awaits presenting
extern int grafix_present_failed;
extern plat::DisplayObject* grafix_direct_draw;
extern plat::DisplaySurface* grafix_primary_dd;
extern plat::DisplaySurface* grafix_render_dd;

int LE_GRAFIX_InitSystem(int width, int height, int unused1, int unused2, int depth_code, int unused3,
                         int fatal_on_failure, int window_mode);
void LI_GRAFIX_RemoveSystem();
// Stops every sequence, removes the renderers, frees the screen bitmaps and
// unloaded items and lets go of the screen's surfaces.
void LI_GRAFIX_StopEverything();
// Clears the window's part of the screen black and times 60 copies of it
// onto itself by the clock (milliseconds): over a second sets
// grafix_slow_blit, and the 2D views then redraw instead of scrolling.
void LI_GRAFIX_ClearScreenAndTestBlit(std::uint32_t (*clock)());
// Marks part of the window (all of it for null) as needing to be shown again.
void LE_GRAFIX_InvalidateRect(const plat::Rect* rect);
// Maps a window point onto the virtual screen; (0, 0) for an empty window.
void LE_GRAFIX_WindowToScreenPoint(plat::Point* point);
void LE_GRAFIX_WindowToScreenRect(plat::Rect* rect);
// Copies a region of the render surface (virtual coordinates) to the primary,
// stretched when their sizes differ. A lost surface is restored and the whole
// screen invalidated; that counts as done. 0 on any other failure, after which
// the next success invalidates the whole screen.
int LE_GRAFIX_PresentRegion(const plat::Region* region);
// Presents that copied pixels, and the rectangles they copied, since start-up.
extern std::uint32_t grafix_present_count;
extern std::uint32_t grafix_presented_rect_count;
// Presents the parts of the render surface invalidated since the last present.
void LE_GRAFIX_Present();

#include "TrevLib/L_Types.h"

// Bitmap objects: a 16-byte header (width, height, x and y offset, flags,
// palette count, alpha) and rows of screen-format pixels.
constexpr std::uint32_t LE_GRAFIX_OBJECT_OPAQUE = 0x1;
constexpr std::uint32_t LE_GRAFIX_OBJECT_TRANSLUCENT = 0x2;
constexpr std::uint32_t LE_GRAFIX_OBJECT_PALETTE_CONVERTED = 0x4;
constexpr std::uint32_t LE_GRAFIX_OBJECT_HEADER_SIZE = 16;
struct LE_GRAFIX_ObjectHeaderRecord {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t x_offset;
  std::uint16_t y_offset;
  std::uint32_t flags;
  std::uint16_t palette_count;
  std::uint16_t alpha;  // objects: 0-255; UAP images: translucent entry count
};
static_assert(sizeof(LE_GRAFIX_ObjectHeaderRecord) == LE_GRAFIX_OBJECT_HEADER_SIZE);
// Names no item and is not the screen (id 0): what a bitmap object of no
// pixels is made as, so drawing into or from it does nothing.
constexpr LE_DATA_DataId LE_GRAFIX_NO_OBJECT = 0x0000FFFFu;
// A new bitmap object at the screen depth, filled black when opaque is 1,
// else with the transparent pure green; LE_GRAFIX_NO_OBJECT for a width or
// height below 1, LED_EI when it cannot be made.
LE_DATA_DataId LE_GRAFIX_ObjectCreate(std::int16_t width, std::int16_t height, std::int16_t opaque);
LE_DATA_DataId LE_GRAFIX_ObjectCreateWithAlpha(std::int16_t width, std::int16_t height, std::int16_t opaque,
                                               std::uint16_t alpha);
LE_GRAFIX_ObjectHeaderRecord* LE_GRAFIX_SetObjectAlpha(LE_DATA_DataId id, std::uint16_t alpha);
// The pixels of a bitmap object, or for id 0 of the locked primary surface.
void* LE_GRAFIX_LockObjectBits(LE_DATA_DataId id);
void LE_GRAFIX_UnlockObjectBits(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetObjectWidth(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetObjectHeight(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetUAPWidth(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetUAPHeight(LE_DATA_DataId id);
// Any bitmap kind: the screen (id 0), a UAP image, an object, a surface bitmap.
std::uint16_t LE_GRAFIX_GetBitmapWidth(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetBitmapHeight(LE_DATA_DataId id);
// Fills a rectangle of an object (or the screen, id 0) with an RGB colour.
void LE_GRAFIX_FillRect(LE_DATA_DataId id, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                        std::uint32_t rgb);
void LE_GRAFIX_BlitUAP(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId uap);
void LE_GRAFIX_BlitUAPWithAlpha(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId uap);
void LE_GRAFIX_BlitObject(LE_DATA_DataId dest, std::int16_t x, std::int16_t y, LE_DATA_DataId object);

// Bytes of a bitmap object, a UAP image or a UAP-layout picture of this
// header, or 0 when the header's sizes do not fit in length bytes.
std::uint32_t LE_GRAFIX_UAPBytes(const void* data, std::uint32_t length);
// The same for a bitmap object's header and rows at the screen depth.
std::uint32_t LE_GRAFIX_ObjectBytes(const void* data, std::uint32_t length);

struct LE_DATA_NodeRecord;

// Surface bitmaps: pictures and textures held in display surfaces.
constexpr std::uint8_t LE_GRAFIX_SB_SCREEN_FORMAT = 0x02;
constexpr std::uint8_t LE_GRAFIX_SB_TEXTURE = 0x04;
constexpr std::uint8_t LE_GRAFIX_SB_3D_DEVICE = 0x08;
constexpr std::uint8_t LE_GRAFIX_SB_FROM_DEEP_BMP = 0x10;
constexpr std::uint8_t LE_GRAFIX_SB_FROM_8BIT_BMP = 0x20;
constexpr std::uint8_t LE_GRAFIX_SB_FROM_UAP = 0x40;
constexpr std::uint8_t LE_GRAFIX_SB_TOP_DOWN_BMP = 0x80;  // BMP rows stored top-down
struct LE_GRAFIX_SurfaceBitmapRecord {
  plat::DisplaySurface* surface;
  plat::DisplaySurface* texture;  // textures: the surface again, with its own reference
  std::uint8_t* lock_pointer;
  std::uint32_t pitch;
  std::uint8_t flags;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t bits_per_pixel;
  std::uint8_t alpha;
  std::uint32_t pixel_offset;  // of the pixel rows in the source item
};
// Fills record from a BMP or UAP-layout picture; 1 on success, else 0 with
// the record cleared.
int LE_GRAFIX_CreateSurfaceBitmap(const void* data, std::uint32_t size, int texture,
                                  LE_GRAFIX_SurfaceBitmapRecord* record);
LE_DATA_DataId LI_GRAFIX_CreateScreenBitmap(plat::DisplaySurface* surface);
int LE_GRAFIX_FreeSurfaceBitmap(LE_GRAFIX_SurfaceBitmapRecord* record);
// Restores a lost surface and reloads its picture from item id; 0 when the
// surface cannot be restored or the picture cannot be read.
int LI_GRAFIX_RestoreSurfaceBitmap(LE_GRAFIX_SurfaceBitmapRecord* record, LE_DATA_DataId id);
// The record of a loaded item, its picture shown again when the surface was
// lost (a surface that cannot be restored is made again from the item).
LE_GRAFIX_SurfaceBitmapRecord* LE_GRAFIX_ValidateSurfaceBitmap(LE_DATA_DataId id);
LE_GRAFIX_SurfaceBitmapRecord* LE_GRAFIX_LockSurfaceBitmap(LE_DATA_DataId id);
int LE_GRAFIX_UnlockSurfaceBitmap(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetSurfaceBitmapWidth(LE_DATA_DataId id);
std::uint16_t LE_GRAFIX_GetSurfaceBitmapHeight(LE_DATA_DataId id);
extern LE_DATA_DataId grafix_primary_bitmap;
extern LE_DATA_DataId grafix_render_bitmap;

// The data cache's conversions of loaded bitmap items.
void* LI_DATA_ConvertBMPAfterLoad(LE_DATA_NodeRecord* node, void* data);
void* LI_DATA_ConvertUAPAfterLoad(LE_DATA_NodeRecord* node, void* data);
void* LI_DATA_CheckObjectAfterLoad(LE_DATA_NodeRecord* node, void* data);
void* LI_DATA_ConvertGBMAfterLoad(LE_DATA_NodeRecord* node, void* data);
// A surface bitmap record names live surfaces: one stored in a file is refused.
void* LI_DATA_RefuseStoredSurfaceBitmap(LE_DATA_NodeRecord* node, void* data);
void* LI_DATA_FreeSurfaceBitmapBeforeUnload(LE_DATA_NodeRecord* node, void* data);
