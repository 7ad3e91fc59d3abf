// REND2D: the 2D renderers. Each draws the sequencer's two-dimensional
// elements (bitmaps, video frames, debug outlines) through a view (centre,
// scale, rotation) into a draw surface, keeps the region of the screen that
// must be redrawn, redraws only that region from back to front and presents
// it; it also places sound elements by their horizontal position.
//
// Sharing a screen (how the 2D and 3D renderers keep one invalid area):
// - Every renderer keeps its own invalid region in render-surface pixels.
// - A renderer that invalidates part of the screen for itself hands the same
//   area to the renderers of its notify mask with
//   InvalidateRegion(region, its present surface) (LE_REND_NotifyRegion in
//   L_Rend.h); a renderer takes such a region when the surface is null or
//   names its own present surface (LE_REND_SameSurface).
// - PrepareFrame runs for every renderer before any DrawFrame, so each one
//   draws with every other's invalid areas already merged into its own.
// - In DrawFrame a renderer redraws its elements inside its region; only the
//   highest-numbered renderer of the chain (its mask bit not below its notify
//   mask) presents the region to the window (LE_GRAFIX_PresentRegion).
// - GetSubtreeRegion(tree, surface) answers the area that a renderer's
//   elements of a subtree cover, so another renderer can redraw under and
//   over them (used when a view scrolls).
#pragma once
#include <cstdint>

#include "TrevLib/L_Math.h"
#include "TrevLib/L_Rend.h"
#include "platform/region.h"
#include "platform/types.h"

struct LE_SEQNCR_ElementRecord;

// The screen quadrilateral of an element in one 2D renderer: the images of its
// rectangle's top-left, top-right, bottom-right and bottom-left corners.
struct LI_REND2D_QuadRecord {
  LE_MATH_Point2D corner[4];
  LI_REND2D_QuadRecord* next_free;
};
constexpr int LE_REND2D_QUAD_POOL_SIZE = 2000;
// The smallest rectangle holding the four corners.
plat::Rect LI_REND2D_BoundingBox(const LI_REND2D_QuadRecord& quad);
// Bitmaps, videos and elements with the outline flag.
bool LI_REND2D_IsDrawable(const LE_SEQNCR_ElementRecord* element);

class LI_REND2D_RendererClass : public LI_REND_RendererClass {
 public:
  int AddElement(LE_SEQNCR_ElementRecord* element) override;
  void RemoveElement(LE_SEQNCR_ElementRecord* element) override;
  int ChangeElement(LE_SEQNCR_ElementRecord* element) override;
  int CanRender(std::uint8_t element_type, std::uint8_t dimension) override;
  void PrepareFrame(LE_SEQNCR_ElementRecord* root) override;
  void DrawFrame(LE_SEQNCR_ElementRecord* root) override;
  void InvalidateRegion(const plat::Region* region, const LE_REND_Surface* surface) override;
  plat::Region* GetSubtreeRegion(LE_SEQNCR_ElementRecord* element, const LE_REND_Surface* surface) override;
  int IsElementInsideRect(LE_SEQNCR_ElementRecord* element, const plat::Rect* rect) override;
  int GetElementBounds(LE_SEQNCR_ElementRecord* element, plat::Rect* out) override;
  int MapPoints(std::uint32_t reserved, const plat::Point* a, const plat::Point* b, LE_MATH_Vector3D* out) override;
  std::uint8_t GetCameraMode() override { return camera_notify_code; }
  LE_REND_Surface* GetSurface() override { return draw_surface; }
  int SetViewport(const plat::Rect* rect) override;
  int SetCamera(std::uint8_t mode, const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D* target,
                const LE_MATH_Vector3D* up, std::uint32_t value1, std::uint32_t value2, std::uint32_t value3) override;
  int Unregister() override;

  // The quadrilateral record of an element in this renderer, or null.
  LI_REND2D_QuadRecord* Quad(const LE_SEQNCR_ElementRecord* element) const;
  void ComputeTransform();
  // Ors a rectangle into the invalid region.
  void AddInvalidRect(const plat::Rect& rect);
  void AddInvalidArea(const plat::Region& region);
  // The quad's bounding box, cut to the rectangle and the virtual screen,
  // made invalid; with notify also handed to the renderers of the notify mask.
  void InvalidateQuad(const LI_REND2D_QuadRecord* quad, bool notify);
  void InvalidateAll(bool notify);
  void NotifyRegion(const plat::Region& region) const;
  void InvalidateFlagged(LE_SEQNCR_ElementRecord* tree);
  void TransformSubtree(LE_SEQNCR_ElementRecord* tree);
  void TransformQuad(LE_SEQNCR_ElementRecord* element);
  // The union of GetSubtreeRegion of the renderers of the notify mask, cut to
  // this renderer's rectangle and the virtual screen; null without a mask.
  plat::Region* GetNotifiedSubtreeRegion(LE_SEQNCR_ElementRecord* tree);
  void ScrollRegion(int dx, int dy);
  // The rectangle cut to the virtual screen.
  plat::Rect ClippedRect() const;
  // Draws the subtree into the locked draw surface inside the invalid region;
  // 0 when the draw surface cannot be locked.
  int DrawSubtree(LE_SEQNCR_ElementRecord* root);
  // Feeds the waves of the sound elements placed by this renderer, every
  // frame, each by the lowest-numbered 2D renderer that places it.
  void FeedSounds(LE_SEQNCR_ElementRecord* root);

  plat::Rect rect{};
  LE_REND_Surface* draw_surface = nullptr;
  std::uint16_t pitch_pixels = 0;
  std::uint16_t pitch_bytes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::uint8_t* pixels = nullptr;  // the locked draw surface, null otherwise
  LE_REND_Surface* present_surface = nullptr;
  plat::Region* invalid_region = nullptr;  // owned; null when nothing is invalid
  std::uint8_t camera_notify_code = 0;
  std::uint8_t notify_mask = 0;
  std::int32_t view_centre_x = 0;
  std::int32_t view_centre_y = 0;
  float rotation = 0.0f;
  float scale = 1.0f;
  std::int32_t sound_fade_distance = 0;
  LE_MATH_Matrix2D transform{};
  LE_MATH_Matrix2D inverse_transform{};
  LE_MATH_Matrix2D previous_transform{};
};

extern LI_REND2D_RendererClass rend2d_renderers[LE_REND_RENDERER_COUNT];
// When set, a view that only pans redraws its whole rectangle instead of
// scrolling the shown picture.
extern int grafix_slow_blit;

void LI_REND2D_InitSystem();
void LI_REND2D_RemoveSystem();
// 0 when the number is taken or 5 or more, a surface is null or the scale is
// not above 0; else the renderer is registered under the number.
int LE_REND2D_InitRenderer(int number, int centre_x, int centre_y, float rotation, float scale, int left, int top,
                           int right, int bottom, int sound_fade_distance, std::uint8_t camera_notify_code,
                           LE_REND_Surface* draw_surface, LE_REND_Surface* present_surface, std::uint8_t notify_mask);
// The view follows at the next frame; 0 for a number above 4.
int LE_REND2D_SetView(int number, int centre_x, int centre_y, float scale);
// Maps a render-surface point back through a 2D renderer's view into layout
// units; 0 (the point unchanged) when no 2D renderer holds the number.
int LE_REND2D_MapScreenPoint(int renderer, LE_MATH_Point2D* point);
// Free records of the quadrilateral pool (for tests).
int LI_REND2D_FreeQuadCount();

// Element drawing: one element, by its source kind, transparency mode and
// shape, inside each rectangle of the clip region.
void LI_REND2D_DrawElement(LE_SEQNCR_ElementRecord* element, LI_REND2D_RendererClass* renderer,
                           const LI_REND2D_QuadRecord* quad, const plat::Rect& box, const plat::Region& clip);
// How an element's quadrilateral is drawn against a bitmap of a given size.
enum class LI_REND2D_Shape { Unscaled, Stretched, Rotated };
LI_REND2D_Shape LI_REND2D_ClassifyQuad(const LI_REND2D_QuadRecord& quad, int bitmap_width, int bitmap_height);
