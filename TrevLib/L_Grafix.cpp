// The screen: the display set up through the 3D layer, the render surface
// that all drawing goes to, and presenting it when part of it changed.
#include "TrevLib/L_Grafix.h"

#include "TrevLib/L_Error.h"
#include "TrevLib/L_Main.h"

int grafix_screen_depth = 0;
int grafix_render_width = 0;
int grafix_render_height = 0;
plat::Rect grafix_virtual_screen_rect;
plat::FrameBuffer grafix_render_surface;
plat::FrameBuffer grafix_primary_surface;
int grafix_windowed = 1;
int grafix_frame_invalid = 0;
LE_GRAFIX_DisplayHooks grafix_display_hooks;

namespace {
// The display's surfaces, one reference each while graphics run.
plat::DisplaySurface* grafix_render_dd = nullptr;
plat::DisplaySurface* grafix_primary_dd = nullptr;

// The window class's background: the stock gray brush, in the surface's format.
void LI_GRAFIX_ClearGray(plat::DisplaySurface* surface) {
  plat::PixelFormat f;
  surface->GetPixelFormat(f);
  plat::BltFx fx;
  fx.fillColor = f.bitCount == 16 ? (16u << 11) | (32u << 5) | 16u : 0x808080u;
  surface->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
}
}  // namespace

void LE_GRAFIX_InstallDisplayHooks(const LE_GRAFIX_DisplayHooks& hooks) { grafix_display_hooks = hooks; }

int LE_GRAFIX_InitSystem(int width, int height, int, int, int depth_code, int, int fatal_on_failure,
                         int window_mode) {
  const LE_GRAFIX_DisplayHooks& hooks = grafix_display_hooks;
  if (!hooks.initialise || !hooks.initialise(main_window, width, height, depth_code * 8, 1, 0, window_mode)) {
    if (fatal_on_failure) LE_ERROR_Fatal("LE_GRAFIX_InitSystem: Unable to create the 3D DirectDraw stuff.");
    return 0;
  }
  grafix_windowed = hooks.windowed ? hooks.windowed() : 1;
  grafix_render_dd = hooks.render_surface();
  grafix_primary_dd = hooks.primary_surface();
  grafix_render_dd->AddRef();
  grafix_primary_dd->AddRef();
  grafix_render_surface = grafix_render_dd->Memory();
  grafix_primary_surface = grafix_primary_dd->Memory();
  grafix_screen_depth = static_cast<int>(grafix_render_surface.format.bitCount);
  grafix_render_width = grafix_render_surface.width;
  grafix_render_height = grafix_render_surface.height;
  grafix_virtual_screen_rect = plat::Rect{0, 0, grafix_render_width, grafix_render_height};
  // The window's client rectangle in screen coordinates (the window procedure
  // keeps it current on moves and resizes).
  plat::Rect client;
  if (plat::GetClientRect(main_window, client)) {
    plat::Point top_left{client.left, client.top};
    plat::Point bottom_right{client.right, client.bottom};
    plat::ClientToScreen(main_window, top_left);
    plat::ClientToScreen(main_window, bottom_right);
    grafix_window_rect = plat::Rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  }
  LI_GRAFIX_ClearGray(grafix_render_dd);
  grafix_frame_invalid = 1;
  return 1;
}

void LI_GRAFIX_RemoveSystem() {
  if (grafix_render_dd) grafix_render_dd->Release();
  if (grafix_primary_dd) grafix_primary_dd->Release();
  grafix_render_dd = grafix_primary_dd = nullptr;
  if (grafix_display_hooks.shut_down) grafix_display_hooks.shut_down();
  grafix_render_surface = plat::FrameBuffer{};
  grafix_primary_surface = plat::FrameBuffer{};
  grafix_render_width = grafix_render_height = 0;
  grafix_frame_invalid = 0;
}

void LE_GRAFIX_InvalidateRect(const plat::Rect*) {
  if (grafix_render_surface.pixels) grafix_frame_invalid = 1;
}

void LE_GRAFIX_WindowToScreenPoint(plat::Point* point) {
  const int w = grafix_window_rect.right - grafix_window_rect.left;
  const int h = grafix_window_rect.bottom - grafix_window_rect.top;
  if (w <= 0 || h <= 0) {
    *point = plat::Point{0, 0};
    return;
  }
  const int vw = grafix_virtual_screen_rect.right - grafix_virtual_screen_rect.left;
  const int vh = grafix_virtual_screen_rect.bottom - grafix_virtual_screen_rect.top;
  point->x = grafix_virtual_screen_rect.left + (point->x - grafix_window_rect.left) * vw / w;
  point->y = grafix_virtual_screen_rect.top + (point->y - grafix_window_rect.top) * vh / h;
}

void LE_GRAFIX_Present() {
  if (!grafix_frame_invalid || !grafix_display_hooks.present) return;
  if (grafix_display_hooks.present()) grafix_frame_invalid = 0;
}

#include <cstring>

#include "TrevLib/L_Data.h"

namespace {
constexpr std::int32_t kBitmapObjectType = 4;
constexpr std::uint16_t kRunTimeGroup = 16;

int LI_GRAFIX_ObjectPitch(int width, int depth) {
  switch (depth) {
    case 16: return (2 * width + 3) & ~3;
    case 24: return (3 * width + 3) & ~3;
    case 32: return 4 * width;
    default: return (width + 3) & ~3;
  }
}

void LI_GRAFIX_PutLE(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

LE_DATA_DataId LE_GRAFIX_ObjectCreate(std::int16_t width, std::int16_t height, std::int16_t opaque) {
  if (width <= 0 || height <= 0) return LED_EI;
  const int depth = grafix_screen_depth ? grafix_screen_depth : 16;
  const int pitch = LI_GRAFIX_ObjectPitch(width, depth);
  const std::uint32_t size = LE_GRAFIX_OBJECT_HEADER_SIZE + static_cast<std::uint32_t>(pitch) * height;
  LE_DATA_DataId id = LE_DATA_CreateMemoryItem(size, kBitmapObjectType, kRunTimeGroup);
  if (id == LED_EI) return LED_EI;
  auto* bytes = static_cast<std::uint8_t*>(LE_DATA_UseAndLock(id));
  if (!bytes) {
    LE_DATA_FreeItem(id);
    return LED_EI;
  }
  std::memset(bytes, 0, size);
  LI_GRAFIX_PutLE(bytes, static_cast<std::uint16_t>(width), 2);
  LI_GRAFIX_PutLE(bytes + 2, static_cast<std::uint16_t>(height), 2);
  LI_GRAFIX_PutLE(bytes + 8, opaque ? LE_GRAFIX_OBJECT_OPAQUE : 0, 4);
  LI_GRAFIX_PutLE(bytes + 14, 255, 2);
  if (opaque != 1) {
    // Pure green in the screen format (5-6-5 at 16 bits, X-R-G-B above).
    const int pixel_bytes = depth / 8 ? depth / 8 : 1;
    const std::uint32_t green = depth == 16 ? 0x07E0u : depth == 8 ? 0u : 0x00FF00u;
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = bytes + LE_GRAFIX_OBJECT_HEADER_SIZE + static_cast<std::size_t>(y) * pitch;
      for (int x = 0; x < width; ++x) LI_GRAFIX_PutLE(row + x * pixel_bytes, green, pixel_bytes);
    }
  }
  return id;
}
