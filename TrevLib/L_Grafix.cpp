// The screen: the display set up through the 3D layer, the render surface
// that all drawing goes to, and presenting it when part of it changed.
#include "TrevLib/L_Grafix.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Error.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/L_Seqncr.h"
#include "platform/frame_scaler.h"
#include "platform/timer.h"

// Runs the screen from set-up to shutdown: the installed hooks create a render and a primary
// surface, drawing goes to the first, and changed parts are copied to the second. InvalidateRect
// turns window areas into virtual coordinates and collects them in one invalid region, unless 2D
// renderers are running, which then do the redrawing. Present empties that region through
// PresentRegion and puts it back when the copy fails. InitSystem must succeed before anything can
// be shown, and both it and RemoveSystem begin with StopEverything. Surfaces, sizes and the window
// rectangle are globals shared by all these steps.
int grafix_screen_depth = 0;
int grafix_screen_width = 800;
int grafix_screen_height = 600;
int grafix_present_failed = 0;
// These three pointers own a reference each while they are set, so whatever replaces or clears one
// must release it first.
plat::DisplayObject* grafix_direct_draw = nullptr;
plat::DisplaySurface* grafix_render_dd = nullptr;
plat::DisplaySurface* grafix_primary_dd = nullptr;
LE_DATA_DataId grafix_primary_bitmap = LED_EI;
LE_DATA_DataId grafix_render_bitmap = LED_EI;
int grafix_render_width = 0;
int grafix_render_height = 0;
// The render surface's full size with its origin at 0, 0. Invalid areas are kept in these
// coordinates, whatever the size of the window or the primary.
plat::Rect grafix_virtual_screen_rect;
plat::FrameBuffer grafix_render_surface;
plat::FrameBuffer grafix_primary_surface;
int grafix_windowed = 1;
// Follows whether grafix_invalid_region holds anything, so code that changes the region must
// update this too.
int grafix_frame_invalid = 0;
std::uint32_t grafix_present_count = 0;
std::uint32_t grafix_presented_rect_count = 0;
LE_GRAFIX_DisplayHooks grafix_display_hooks;

namespace {
// The parts of the render surface (virtual coordinates) not yet presented.
plat::Region grafix_invalid_region;

// A renderer counts as present when its registry slot points to the 2D renderer of the same
// number. Without a sequencer root the answer is false whatever the registry holds, because
// nothing would run the redraw.
bool LI_GRAFIX_RenderersPresent() {
  if (seqncr_root == nullptr) return false;
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n)
    if (rend_registry[n] == &rend2d_renderers[n]) return true;
  return false;
}

// Setting both ids back to LED_EI makes a second call do nothing, which matters because set-up and
// removal both come through here.
void LI_GRAFIX_FreeScreenBitmaps() {
  if (grafix_primary_bitmap != LED_EI) LE_DATA_FreeItem(grafix_primary_bitmap);
  if (grafix_render_bitmap != LED_EI) LE_DATA_FreeItem(grafix_render_bitmap);
  grafix_primary_bitmap = grafix_render_bitmap = LED_EI;
}

// The window class's background: the stock gray brush, in the surface's format.
void LI_GRAFIX_ClearGray(plat::DisplaySurface* surface) {
  plat::PixelFormat f;
  surface->GetPixelFormat(f);
  plat::BltFx fx;
  // At 16 bits the half-bright channels are packed 5-6-5: 16, 32 and 16 give 0x8410. Other depths
  // take one byte of 0x80 per channel.
  fx.fillColor = f.bitCount == 16 ? (16u << 11) | (32u << 5) | 16u : 0x808080u;
  surface->Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
}
}  // namespace

// Can be called repeatedly, even before the first set-up, since each pointer and id is tested and
// then reset. It leaves the display object and the hooks in place, so InitSystem can go on from
// here.
void LI_GRAFIX_StopEverything() {
  if (seqncr_root != nullptr) {
    LE_SEQNCR_StopAll(255, 0);
    LE_SEQNCR_RunFrame(0);  // the stops take effect
  }
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n) LE_REND_RemoveRenderer(n);
  // The screen bitmaps were made from the two surfaces, so they are freed before the references to
  // those surfaces are dropped below.
  LI_GRAFIX_FreeScreenBitmaps();
  LE_DATA_UnloadAllUnlocked();
  if (grafix_render_dd) grafix_render_dd->Release();
  if (grafix_primary_dd) grafix_primary_dd->Release();
  grafix_render_dd = grafix_primary_dd = nullptr;
  grafix_render_surface = plat::FrameBuffer{};
  grafix_primary_surface = plat::FrameBuffer{};
}

// The clock is passed in, so the timing can be driven by something other than the system timer.
// Nothing happens without a primary surface or when the window's part of it is empty.
void LI_GRAFIX_ClearScreenAndTestBlit(std::uint32_t (*clock)()) {
  plat::DisplaySurface* s = grafix_primary_dd;
  if (!s) return;
  // The window's part of the primary.
  const plat::Rect r = plat::RectIntersection(
      plat::Rect{0, 0, grafix_primary_surface.width, grafix_primary_surface.height},
      plat::Rect{0, 0, grafix_window_rect.right - grafix_window_rect.left,
                 grafix_window_rect.bottom - grafix_window_rect.top});
  if (plat::RectIsEmpty(r)) return;
  s->HoldPresents();  // the black screen is shown once, at the end
  plat::BltFx black;
  black.fillColor = 0;
  bool ok = s->Blt(&r, nullptr, nullptr, plat::BLT_COLORFILL | plat::BLT_WAIT, &black) == plat::DD_OK;
  // Clears the inner columns again one pixel wide, from left + 1 to right - 2. The first failed
  // fill ends the loop and also skips the timing test.
  for (int x = r.left + 1; ok && x < r.right - 1; ++x) {
    const plat::Rect column{x, r.top, x + 1, r.bottom};
    ok = s->Blt(&column, nullptr, nullptr, plat::BLT_COLORFILL | plat::BLT_WAIT, &black) == plat::DD_OK;
  }
  // The copy moves the picture seven pixels to the left, the way a scroll would, so a window of
  // seven pixels or fewer leaves nothing to copy and keeps the earlier setting.
  if (ok && r.right - r.left > 7) {
    const std::uint32_t start = clock();
    const plat::Rect from{r.left + 7, r.top, r.right, r.bottom};
    int copies = 0;
    for (; copies < 60; ++copies) {
      if (s->BltFast(r.left, r.top, s, &from, plat::BLTFAST_WAIT) != plat::DD_OK) break;
      // The unsigned difference stays right when the millisecond counter wraps round to zero. The
      // check follows each copy, so a slow display stops the test early instead of making all 60
      // copies.
      if (clock() - start > 1000) {
        grafix_slow_blit = 1;
        break;
      }
    }
    // Reached with 60 only when no copy failed and none went over the limit. A failed copy leaves
    // grafix_slow_blit as it was.
    if (copies == 60) grafix_slow_blit = 0;
  }
  s->ReleasePresents();
}

// Keeps a copy of the record, so the caller's own one need not outlive the call.
void LE_GRAFIX_InstallDisplayHooks(const LE_GRAFIX_DisplayHooks& hooks) { grafix_display_hooks = hooks; }

// Returns 1 when the screen is ready and 0 on failure. With fatal_on_failure set, a failure is
// first reported through LE_ERROR_Fatal. The order matters: surfaces come first, then format and
// sizes read from them, then the window rectangle, and last the clearing and the bitmaps that
// depend on these.
int LE_GRAFIX_InitSystem(int width, int height, int, int, int depth_code, int, int fatal_on_failure, int window_mode) {
  LI_GRAFIX_StopEverything();  // a second set-up starts from a stopped screen
  const LE_GRAFIX_DisplayHooks& hooks = grafix_display_hooks;
  // depth_code counts bytes per pixel, so 2 asks for 16 bits. A missing initialise hook is treated
  // like one that failed.
  if (!hooks.initialise || !hooks.initialise(main_window, width, height, depth_code * 8, 1, 0, window_mode)) {
    if (fatal_on_failure) LE_ERROR_Fatal("LE_GRAFIX_InitSystem: Unable to create the 3D DirectDraw stuff.");
    return 0;
  }
  grafix_windowed = hooks.windowed ? hooks.windowed() : 1;
  grafix_render_dd = hooks.render_surface();
  grafix_primary_dd = hooks.primary_surface();
  // StopEverything releases both surfaces, so this code takes its own references to what the hooks
  // return.
  grafix_render_dd->AddRef();
  grafix_primary_dd->AddRef();
  // StopEverything does not release the display object, so one left from an earlier set-up is let
  // go here before it is replaced.
  if (grafix_direct_draw) grafix_direct_draw->Release();
  if (hooks.direct_draw && hooks.direct_draw()) {
    grafix_direct_draw = hooks.direct_draw();
    // RemoveSystem releases the pointer whichever way it was obtained, so a borrowed object needs
    // a reference of its own.
    grafix_direct_draw->AddRef();
  } else {
    grafix_direct_draw = plat::CreateDisplayObject();
  }
  grafix_render_surface = grafix_render_dd->Memory();
  grafix_primary_surface = grafix_primary_dd->Memory();
  // The screen format is the primary's.
  plat::PixelFormat format;
  grafix_primary_dd->GetPixelFormat(format);
  grafix_screen_depth = static_cast<int>(format.bitCount);
  if (format.rMask == 0 || format.gMask == 0 || format.bMask == 0)
    LE_ERROR_Fatal(
        "LI_GRAFIX_SetGlobalScreenFormatFromPrimarySurface: Color masks are all zero in the pixel format, something "
        "is wrong with your video board driver.");
  LI_BLT_SetScreenMasks(format.rMask, format.gMask, format.bMask);
  // Sizes are read from the surfaces that were really made, not from the requested width and
  // height, which may differ.
  grafix_screen_width = grafix_primary_surface.width;
  grafix_screen_height = grafix_primary_surface.height;
  grafix_render_width = grafix_render_surface.width;
  grafix_render_height = grafix_render_surface.height;
  grafix_virtual_screen_rect = plat::Rect{0, 0, grafix_render_width, grafix_render_height};
  // The window's client rectangle in screen coordinates (the window procedure
  // keeps it current on moves and resizes).
  plat::Rect client;
  // Must come before the clear and blit test, which takes the window's size from
  // grafix_window_rect. If the client rectangle cannot be read, the previous one stays in use.
  if (plat::GetClientRect(main_window, client)) {
    plat::Point top_left{client.left, client.top};
    plat::Point bottom_right{client.right, client.bottom};
    plat::ClientToScreen(main_window, top_left);
    plat::ClientToScreen(main_window, bottom_right);
    grafix_window_rect = plat::Rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  }
  LI_GRAFIX_ClearScreenAndTestBlit(plat::GetTickCount);
  LI_GRAFIX_ClearGray(grafix_render_dd);
  grafix_primary_bitmap = LI_GRAFIX_CreateScreenBitmap(grafix_primary_dd);
  grafix_render_bitmap = LI_GRAFIX_CreateScreenBitmap(grafix_render_dd);
  if (grafix_primary_bitmap == LED_EI || grafix_render_bitmap == LED_EI) {
    if (fatal_on_failure) LE_ERROR_Fatal("LE_GRAFIX_InitSystem: PostSurfaceInit has failed for some reason.\r\n");
    // Undoes the whole set-up, including the display layer's own, so a failed start leaves no
    // surfaces or references behind.
    LI_GRAFIX_RemoveSystem();
    return 0;
  }
  grafix_present_failed = 0;
  // The whole render surface starts out invalid, so the first Present shows it even if nobody has
  // invalidated anything.
  grafix_invalid_region.SetRect(grafix_virtual_screen_rect);
  grafix_frame_invalid = 1;
  return 1;
}

// Our references to the surfaces go first, then the display layer shuts down, and the display
// object is released last.
void LI_GRAFIX_RemoveSystem() {
  LI_GRAFIX_StopEverything();
  if (grafix_display_hooks.shut_down) grafix_display_hooks.shut_down();
  if (grafix_direct_draw) grafix_direct_draw->Release();
  grafix_direct_draw = nullptr;
  grafix_invalid_region.Clear();
  grafix_render_width = grafix_render_height = 0;
  grafix_frame_invalid = 0;
}

// Takes the rectangle in the same desktop coordinates as grafix_window_rect. Before the render
// surface exists the call is ignored.
void LE_GRAFIX_InvalidateRect(const plat::Rect* rect) {
  if (!grafix_render_surface.pixels) return;
  // With 2D renderers running they redraw and present the area; without
  // them the render surface's own picture is presented as it stands.
  if (seqncr_root != nullptr) LE_SEQNCR_InvalidateRect(rect);
  if (LI_GRAFIX_RenderersPresent()) return;
  plat::Rect r = rect ? *rect : grafix_window_rect;
  LE_GRAFIX_WindowToScreenRect(&r);
  // For null the converted window rectangle is replaced by the full virtual screen, so the result
  // does not depend on bars or rounding.
  if (!rect) r = grafix_virtual_screen_rect;
  // Areas add up until the next Present. Cutting to the virtual screen drops parts that fall on
  // the bars, and an area wholly outside adds nothing.
  grafix_invalid_region.Union(plat::RectIntersection(r, grafix_virtual_screen_rect));
  grafix_frame_invalid = !grafix_invalid_region.Empty();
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
  // The picture keeps its shape in the window, with bars beside it (a point
  // on a bar lies outside the screen).
  const plat::Rect area = plat::ShownArea(vw, vh, w, h);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (aw <= 0 || ah <= 0) {
    *point = plat::Point{grafix_virtual_screen_rect.left, grafix_virtual_screen_rect.top};
    return;
  }
  // Takes off the window's origin and the bar, then scales. With an 800-wide screen shown from 200
  // to 1400 in the window, x 800 gives (800 - 200) * 800 / 1200 = 400. Multiplying before dividing
  // keeps the precision.
  point->x = grafix_virtual_screen_rect.left + (point->x - grafix_window_rect.left - area.left) * vw / aw;
  point->y = grafix_virtual_screen_rect.top + (point->y - grafix_window_rect.top - area.top) * vh / ah;
}

// Converts the two corners separately; the right and bottom edges stay exclusive. For an empty
// window both corners become 0, 0, giving an empty rectangle.
void LE_GRAFIX_WindowToScreenRect(plat::Rect* rect) {
  plat::Point top_left{rect->left, rect->top};
  plat::Point bottom_right{rect->right, rect->bottom};
  LE_GRAFIX_WindowToScreenPoint(&top_left);
  LE_GRAFIX_WindowToScreenPoint(&bottom_right);
  *rect = plat::Rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

namespace {
bool LI_GRAFIX_SameRect(const plat::Rect& a, const plat::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Scales virtual-screen rectangles onto a target rectangle, rounding outward.
void LI_GRAFIX_ScaleRects(plat::Rect* rects, int count, const plat::Rect& target) {
  const plat::Rect& v = grafix_virtual_screen_rect;
  if (LI_GRAFIX_SameRect(v, target)) return;
  // An empty virtual screen counts as one pixel, which keeps the divisions below defined.
  const int vw = v.right - v.left > 0 ? v.right - v.left : 1;
  const int vh = v.bottom - v.top > 0 ? v.bottom - v.top : 1;
  const double sx = static_cast<double>(target.right - target.left) / vw;
  const double sy = static_cast<double>(target.bottom - target.top) / vh;
  for (int i = 0; i < count; ++i) {
    plat::Rect& r = rects[i];
    // With a scale of 1.5, columns 1 to 3 become 1.5 to 4.5 and are widened to 1 to 5, so partly
    // covered target pixels are included. Neighbouring rectangles may overlap as a result.
    r = plat::Rect{target.left + static_cast<int>(std::floor((r.left - v.left) * sx)),
                   target.top + static_cast<int>(std::floor((r.top - v.top) * sy)),
                   target.left + static_cast<int>(std::ceil((r.right - v.left) * sx)),
                   target.top + static_cast<int>(std::ceil((r.bottom - v.top) * sy))};
  }
}

// Restores every lost screen surface; the primary's loss asks for a full redraw.
void LI_GRAFIX_RestoreLostScreen() {
  for (plat::DisplaySurface* s : {grafix_primary_dd, grafix_render_dd}) {
    if (!s || s->IsLost() != plat::DDERR_SURFACELOST) continue;
    s->Restore();
    // Restoring gives back the memory but not the picture, so the whole screen has to be shown
    // again, whichever surface was lost.
    LE_GRAFIX_InvalidateRect(nullptr);
  }
}
}  // namespace

// Returns 1 also when there is nothing to do, such as a null region, missing surfaces or an area
// wholly off the target, so that the caller does not queue the area again.
int LE_GRAFIX_PresentRegion(const plat::Region* region) {
  // The primary shows the window's client area, from its own origin.
  const plat::Rect target{0, 0, grafix_screen_width, grafix_screen_height};
  if (!region || !grafix_primary_dd || !grafix_render_dd || plat::RectIsEmpty(target)) return 1;
  const bool stretched = !LI_GRAFIX_SameRect(grafix_virtual_screen_rect, target);
  std::vector<plat::Rect> rects = region->Rects();
  if (stretched) LI_GRAFIX_ScaleRects(rects.data(), static_cast<int>(rects.size()), target);
  // Scaled rectangles can overlap or reach past the edge. Joining them into a region and cutting
  // it to the target gives the parts to copy.
  plat::Region shown;
  for (const plat::Rect& r : rects) shown.Union(r);
  shown.Intersect(target);
  if (shown.Empty()) return 1;
  plat::HResult result = plat::DD_OK;
  // Counted before the copy is tried, so failed copies are included. A stretched present counts as
  // one rectangle because it copies the full screen.
  ++grafix_present_count;
  grafix_presented_rect_count += static_cast<std::uint32_t>(stretched ? 1 : shown.Rects().size());
  if (stretched) {
    // Stretching part by part would sample differently at the seams.
    result = grafix_primary_dd->Blt(&target, grafix_render_dd, &grafix_virtual_screen_rect, plat::BLT_WAIT, nullptr);
  } else {
    grafix_primary_dd->HoldPresents();  // one present for all the rectangles
    for (const plat::Rect& r : shown.Rects()) {
      // Sizes are equal here, so the same rectangle serves as source and destination. The first
      // failure ends the loop, and the holding of presents is still released below.
      result = grafix_primary_dd->Blt(&r, grafix_render_dd, &r, plat::BLT_WAIT, nullptr);
      if (result != plat::DD_OK) break;
    }
    grafix_primary_dd->ReleasePresents();
  }
  if (result == plat::DDERR_SURFACELOST) {
    LI_GRAFIX_RestoreLostScreen();
    result = plat::DD_OK;
  }
  if (result != plat::DD_OK) {
    grafix_present_failed = 1;
    return 0;
  }
  // An earlier failure may have left old pixels on the primary, so the first success afterwards
  // asks for the whole screen once more.
  if (grafix_present_failed) {
    grafix_present_failed = 0;
    LE_GRAFIX_InvalidateRect(nullptr);
  }
  return 1;
}

void LE_GRAFIX_Present() {
  if (grafix_invalid_region.Empty()) {
    grafix_frame_invalid = 0;
    return;
  }
  const plat::Region region = grafix_invalid_region;
  // Cleared before the copy, not after it: PresentRegion may itself invalidate the whole screen,
  // and clearing later would lose that request. The local copy lets a failed region be added back.
  grafix_invalid_region.Clear();
  if (!LE_GRAFIX_PresentRegion(&region)) grafix_invalid_region.Union(region);
  grafix_frame_invalid = !grafix_invalid_region.Empty();
}
