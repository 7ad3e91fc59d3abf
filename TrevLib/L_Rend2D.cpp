// The 2D renderers: views, element quadrilaterals, invalid regions shared
// between the renderers of one screen, sound placement and presenting.
#include "TrevLib/L_Rend2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Sound.h"

// These objects are static, not from new, so Destroy must not get bit 0 for them. A slot is used
// again after Unregister has freed its number, with LE_REND2D_InitRenderer filling in the new view
// and surfaces.
LI_REND2D_RendererClass rend2d_renderers[LE_REND_RENDERER_COUNT];
int grafix_slow_blit = 0;

namespace {

// One pool serves all the renderers: an element placed by two of them holds two records. When no
// record is left, AddElement returns 0.
LI_REND2D_QuadRecord rend2d_quad_pool[LE_REND2D_QUAD_POOL_SIZE];
LI_REND2D_QuadRecord* rend2d_free_quads = nullptr;

// The corners are zeroed so that an element not yet transformed has a box without area, and its
// first ChangeElement invalidates no old place.
LI_REND2D_QuadRecord* TakeQuad() {
  LI_REND2D_QuadRecord* q = rend2d_free_quads;
  if (q) {
    rend2d_free_quads = q->next_free;
    q->next_free = nullptr;
    std::memset(q->corner, 0, sizeof q->corner);
  }
  return q;
}

// Nothing checks for a record given back twice, so the caller must clear the element's pointer
// first, as RemoveElement does.
void GiveQuad(LI_REND2D_QuadRecord* q) {
  q->next_free = rend2d_free_quads;
  rend2d_free_quads = q;
}

bool Drawable(const LE_SEQNCR_ElementRecord* e) { return LI_REND2D_IsDrawable(e); }
plat::Rect BoundingBox(const LI_REND2D_QuadRecord& q) { return LI_REND2D_BoundingBox(q); }

// The comparison has no tolerance: unchanged view values give the same matrix again, so any
// difference counts as a moved view.
bool SameMatrix(const LE_MATH_Matrix2D& a, const LE_MATH_Matrix2D& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (a.m[i][j] != b.m[i][j]) return false;
  return true;
}

LE_MATH_Point2D Map(const LE_MATH_Matrix2D& m, std::int32_t x, std::int32_t y) {
  const LE_MATH_Point2D in{x, y};
  LE_MATH_Point2D out{};
  LE_MATH_TransformPoint2D(&in, &m, &out);
  return out;
}

// The stream of a sound element, or null.
LE_SOUND_StreamRecord* StreamOf(const LE_SEQNCR_ElementRecord* e) {
  const auto* wave = static_cast<const LE_SOUND_WaveRecord*>(e->type_record);
  return wave ? wave->stream : nullptr;
}

}  // namespace

bool LI_REND2D_IsDrawable(const LE_SEQNCR_ElementRecord* e) {
  return e->type == LE_SEQNCR_TYPE_2DBITMAP || e->type == LE_SEQNCR_TYPE_VIDEO ||
         (e->flags & LE_SEQNCR_FLAG_OUTLINE) != 0;
}

plat::Rect LI_REND2D_BoundingBox(const LI_REND2D_QuadRecord& q) {
  plat::Rect r{q.corner[0].x, q.corner[0].y, q.corner[0].x, q.corner[0].y};
  for (int i = 1; i < 4; ++i) {
    r.left = std::min(r.left, q.corner[i].x);
    r.top = std::min(r.top, q.corner[i].y);
    r.right = std::max(r.right, q.corner[i].x);
    r.bottom = std::max(r.bottom, q.corner[i].y);
  }
  return r;
}

// ---- Set-up ------------------------------------------------------------------

void LI_REND2D_InitSystem() {
  // The list is rebuilt without regard to records still held by elements, so this must run before
  // the first AddElement. Pushing from the last record down leaves record 0 at the head.
  rend2d_free_quads = nullptr;
  for (int i = LE_REND2D_QUAD_POOL_SIZE - 1; i >= 0; --i) GiveQuad(&rend2d_quad_pool[i]);
}

void LI_REND2D_RemoveSystem() {
  for (LI_REND2D_RendererClass& r : rend2d_renderers) r.Unregister();
}

int LI_REND2D_FreeQuadCount() {
  int n = 0;
  for (const LI_REND2D_QuadRecord* q = rend2d_free_quads; q; q = q->next_free) ++n;
  return n;
}

int LE_REND2D_InitRenderer(int number, int centre_x, int centre_y, float rotation, float scale, int left, int top,
                           int right, int bottom, int sound_fade_distance, std::uint8_t camera_notify_code,
                           LE_REND_Surface* draw_surface, LE_REND_Surface* present_surface, std::uint8_t notify_mask) {
  // All refusals come before the first write, so a failed call leaves a renderer already living
  // under the number untouched. The scale test is written as a negation so that it also refuses
  // NaN.
  if (number < 0 || number >= LE_REND_RENDERER_COUNT || rend_registry[number] != nullptr) return 0;
  if (draw_surface == nullptr || present_surface == nullptr || !(scale > 0.0f)) return 0;
  LI_REND2D_RendererClass& r = rend2d_renderers[number];
  r.rect = plat::Rect{left, top, right, bottom};
  r.draw_surface = draw_surface;
  r.present_surface = present_surface;
  r.pixels = nullptr;
  delete r.invalid_region;
  r.invalid_region = nullptr;
  r.camera_notify_code = camera_notify_code;
  // The renderer's own bit is dropped: number 2 with mask 7 keeps 3. DrawFrame relies on this too
  // when it compares the bit with the mask to decide who presents.
  r.notify_mask = static_cast<std::uint8_t>(notify_mask & ~(1u << number));
  r.view_centre_x = centre_x;
  r.view_centre_y = centre_y;
  r.rotation = rotation;
  r.scale = scale;
  r.sound_fade_distance = sound_fade_distance;
  r.ComputeTransform();
  // With both matrices equal, the first PrepareFrame neither scrolls nor redraws everything unless
  // the view was changed in between.
  r.previous_transform = r.transform;
  if (!LE_REND_RegisterRenderer(&r, static_cast<std::uint8_t>(number))) {
    r.Unregister();
    return 0;
  }
  return 1;
}

// Only the values are stored. Until PrepareFrame computes the transform, points are still mapped
// through the old view, and a followed element then replaces the centre given here.
int LE_REND2D_SetView(int number, int centre_x, int centre_y, float scale) {
  if (number < 0 || number >= LE_REND_RENDERER_COUNT) return 0;
  LI_REND2D_RendererClass& r = rend2d_renderers[number];
  r.view_centre_x = centre_x;
  r.view_centre_y = centre_y;
  r.scale = scale;
  return 1;
}

int LE_REND2D_MapScreenPoint(int number, LE_MATH_Point2D* point) {
  if (number < 0 || number >= LE_REND_RENDERER_COUNT || point == nullptr) return 0;
  LI_REND2D_RendererClass& r = rend2d_renderers[number];
  // The number may be held by a renderer of another kind, while the 2D object of that number keeps
  // an old matrix; only the registry tells them apart.
  if (rend_registry[number] != &r) return 0;
  *point = Map(r.inverse_transform, point->x, point->y);
  return 1;
}

int LI_REND2D_RendererClass::Unregister() {
  // The base body comes first because RemoveElement needs the number and present surface, and can
  // create an invalid region. Deleting the region afterwards catches that one as well.
  const int result = LE_REND_UnregisterRenderer(this);
  draw_surface = present_surface = nullptr;
  pixels = nullptr;
  delete invalid_region;
  invalid_region = nullptr;
  return result;
}

// ---- View --------------------------------------------------------------------

void LI_REND2D_RendererClass::ComputeTransform() {
  // The steps apply in order: centre to the origin, scale, rotate, origin to the middle of the
  // rectangle. With centre (100,50), scale 2, no rotation and a 640 by 480 rectangle at 0,0, the
  // point (110,50) becomes (10,0), then (20,0), then (340,240).
  LE_MATH_Matrix2D m, step;
  const LE_MATH_Point2D minus_centre{-view_centre_x, -view_centre_y};
  LE_MATH_Translate2D(&minus_centre, &m);
  LE_MATH_Scale2D(scale, &step);
  // The result is written over an input, so LE_MATH_Multiply2D has to allow that.
  LE_MATH_Multiply2D(&m, &step, &m);
  LE_MATH_Rotate2D(rotation, &step);
  LE_MATH_Multiply2D(&m, &step, &m);
  const LE_MATH_Point2D middle{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
  LE_MATH_Translate2D(&middle, &step);
  LE_MATH_Multiply2D(&m, &step, &transform);
  // A matrix that cannot be inverted, as with scale 0, leaves the identity, so mapping back
  // returns screen points unchanged.
  if (!LE_MATH_Invert2D(&transform, &inverse_transform)) LE_MATH_Identity2D(&inverse_transform);
}

int LI_REND2D_RendererClass::SetViewport(const plat::Rect* r) {
  if (r == nullptr) return 0;
  // Clipping uses the new rectangle at once, but the middle of the view moves only when the
  // transform is next computed.
  rect = *r;
  return 1;
}

int LI_REND2D_RendererClass::SetCamera(std::uint8_t mode, const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D*,
                                       const LE_MATH_Vector3D* up, std::uint32_t value1, std::uint32_t, std::uint32_t) {
  camera_notify_code = mode;
  // In mode 0 the arguments set the view: eye gives the centre and, in z, the sound fade distance,
  // and up.x gives the rotation. A null pointer keeps the old values, but value1 is taken
  // regardless. Other modes leave the view values alone.
  if (mode == 0) {
    if (eye) {
      view_centre_x = static_cast<std::int32_t>(eye->x);
      view_centre_y = static_cast<std::int32_t>(eye->y);
      sound_fade_distance = static_cast<std::int32_t>(eye->z);
    }
    if (up) rotation = up->x;
    float s;
    // value1 carries the bits of a float, so they are copied and not converted: 0x3F800000 gives
    // 1.0, where a cast would give 1065353216.
    std::memcpy(&s, &value1, sizeof s);
    scale = s;
  }
  return 1;
}

int LI_REND2D_RendererClass::MapPoints(std::uint32_t, const plat::Point* a, const plat::Point* b,
                                       LE_MATH_Vector3D* out) {
  if (!a || !b || !out) return 0;
  // The view's centre drops out of the difference, but scale and rotation stay: at scale 2 without
  // rotation, points 20 pixels apart give 10. Each point is brought to whole units before the
  // subtraction.
  const LE_MATH_Point2D p1 = Map(inverse_transform, a->x, a->y);
  const LE_MATH_Point2D p2 = Map(inverse_transform, b->x, b->y);
  *out = LE_MATH_Vector3D{static_cast<float>(p2.x - p1.x), static_cast<float>(p2.y - p1.y), 0.0f};
  return 1;
}

// ---- Quadrilaterals ------------------------------------------------------------

LI_REND2D_QuadRecord* LI_REND2D_RendererClass::Quad(const LE_SEQNCR_ElementRecord* e) const {
  // An unregistered renderer has number 5, which must not be used as an index.
  if (e == nullptr || number >= LE_REND_RENDERER_COUNT) return nullptr;
  return static_cast<LI_REND2D_QuadRecord*>(e->renderer_data[number]);
}

void LI_REND2D_RendererClass::TransformQuad(LE_SEQNCR_ElementRecord* e) {
  LI_REND2D_QuadRecord* q = Quad(e);
  const LE_SEQNCR_Position2DRecord* p = LE_SEQNCR_Position2D(e);
  if (q == nullptr || p == nullptr) return;
  LE_MATH_Matrix2D m;
  // World matrix and view are joined first, so each corner is brought to whole pixels once and not
  // after both steps.
  LE_MATH_Multiply2D(&p->world_matrix, &transform, &m);
  const plat::Rect& b = p->bounds;
  q->corner[0] = Map(m, b.left, b.top);
  q->corner[1] = Map(m, b.right, b.top);
  q->corner[2] = Map(m, b.right, b.bottom);
  q->corner[3] = Map(m, b.left, b.bottom);
}

void LI_REND2D_RendererClass::TransformSubtree(LE_SEQNCR_ElementRecord* e) {
  for (; e; e = e->next_sibling) {
    // An element without this renderer's bit hides its whole subtree from the walk. One of
    // dimension 0 has no corners to map, but its children are still visited.
    if (!(e->renderer_mask & mask)) continue;
    if (e->dimension == 2) TransformQuad(e);
    TransformSubtree(e->first_child);
  }
}

// Groupings must be accepted although they have no picture of their own: the tree walks stop at an
// element that lacks this renderer's bit and would miss its children.
int LI_REND2D_RendererClass::CanRender(std::uint8_t type, std::uint8_t dimension) {
  switch (type) {
    case LE_SEQNCR_TYPE_GROUPING:
    case LE_SEQNCR_TYPE_INDIRECT:
      return dimension == 0 || dimension == 2;
    case LE_SEQNCR_TYPE_2DBITMAP:
    case LE_SEQNCR_TYPE_SOUND:
    case LE_SEQNCR_TYPE_VIDEO:
    case LE_SEQNCR_TYPE_CAMERA:
      return dimension == 2;
    default:
      return 0;
  }
}

int LI_REND2D_RendererClass::AddElement(LE_SEQNCR_ElementRecord* e) {
  if (e == nullptr || number >= LE_REND_RENDERER_COUNT) return 0;
  if (e->type == LE_SEQNCR_TYPE_SOUND) {
    LE_SOUND_StreamRecord* s = StreamOf(e);
    // A sound without a stream is refused before a record is taken, so there is none to give back.
    // A frequency of 0 leaves the stream's rate as it is.
    if (s == nullptr) return 0;
    if (const std::uint16_t f = LE_SEQNCR_GetFrequency(e)) LE_SOUND_SetStreamFrequency(s, f);
  }
  LI_REND2D_QuadRecord* q = TakeQuad();
  if (q == nullptr) return 0;
  e->renderer_data[number] = q;
  return 1;
}

void LI_REND2D_RendererClass::RemoveElement(LE_SEQNCR_ElementRecord* e) {
  LI_REND2D_QuadRecord* q = Quad(e);
  if (q == nullptr) return;
  // The old box is needed here, so this precedes giving back the record. Clearing the pointer then
  // makes a second call do nothing.
  if (Drawable(e)) InvalidateQuad(q, true);
  e->renderer_data[number] = nullptr;
  GiveQuad(q);
}

int LI_REND2D_RendererClass::ChangeElement(LE_SEQNCR_ElementRecord* e) {
  if (e == nullptr || e->dimension != 2) return 1;
  LI_REND2D_QuadRecord* q = Quad(e);
  if (q == nullptr) return 0;
  // The old place must be invalidated before TransformQuad overwrites the corners. The new place
  // is added later, by InvalidateFlagged in PrepareFrame.
  if (Drawable(e)) InvalidateQuad(q, true);
  TransformQuad(e);
  if (e->type == LE_SEQNCR_TYPE_SOUND) {
    if (LE_SOUND_StreamRecord* s = StreamOf(e)) {
      int volume = std::clamp<int>(LE_SEQNCR_GetVolume(e), 0, 100);
      // The mean of the corners is the sound's position, summed in 64 bits so that four large
      // values cannot overflow. In a rectangle from 0 to 640, x = 480 gives pan 480 * 200 / 640 -
      // 100 = 50.
      const std::int64_t x =
          (static_cast<std::int64_t>(q->corner[0].x) + q->corner[1].x + q->corner[2].x + q->corner[3].x) / 4;
      const std::int64_t width = rect.right - rect.left;
      std::int64_t pan = width != 0 ? (x - rect.left) * 200 / width - 100 : 0;
      std::int64_t distance = 0;
      if (pan < -100) {
        pan = -100;
        distance = rect.left - x;
      } else if (pan > 100) {
        pan = 100;
        distance = x - rect.right;
      }
      // Beyond the edge the volume falls linearly: 160 pixels out, with fade distance 320 and
      // volume 80, it is (320 - 160) * 80 / 320 = 40. The first test also catches a fade distance
      // of 0 or less, so the division never meets zero.
      if (distance >= sound_fade_distance && distance > 0) volume = 0;
      else if (distance > 0) volume = static_cast<int>((sound_fade_distance - distance) * volume / sound_fade_distance);
      LE_SOUND_SetStreamVolume(s, volume);
      LE_SOUND_SetStreamPan(s, static_cast<int>(pan));
    }
  }
  // Visibility goes by the bounding box, so a rotated element counts as visible even when only an
  // empty corner of its box reaches the screen.
  const plat::Rect box = BoundingBox(*q);
  return !plat::RectIsEmpty(plat::RectIntersection(plat::RectIntersection(box, rect), grafix_virtual_screen_rect));
}

int LI_REND2D_RendererClass::IsElementInsideRect(LE_SEQNCR_ElementRecord* e, const plat::Rect* r) {
  const LI_REND2D_QuadRecord* q = Quad(e);
  if (q == nullptr || r == nullptr) return 0;
  const plat::Rect b = BoundingBox(*q);
  // A rectangle with positive width asks whether the box lies within it. Otherwise the question is
  // turned round: the point rectangle {50,50,50,50} is inside an element whose box runs from 0 to
  // 100 both ways.
  if (r->left < r->right) return b.left >= r->left && b.right <= r->right && b.top >= r->top && b.bottom <= r->bottom;
  return b.left <= r->left && r->right <= b.right && b.top <= r->top && r->bottom <= b.bottom;
}

int LI_REND2D_RendererClass::GetElementBounds(LE_SEQNCR_ElementRecord* e, plat::Rect* out) {
  const LI_REND2D_QuadRecord* q = Quad(e);
  // The element may be read here because Quad gives null for a null element. The box is not
  // clipped to the screen.
  if (q == nullptr || out == nullptr || e->dimension != 2) return 0;
  *out = BoundingBox(*q);
  return 1;
}

// ---- Invalid areas -------------------------------------------------------------

plat::Rect LI_REND2D_RendererClass::ClippedRect() const {
  return plat::RectIntersection(rect, grafix_virtual_screen_rect);
}

void LI_REND2D_RendererClass::AddInvalidRect(const plat::Rect& r) {
  // An empty rectangle must not create a region, since null stands for nothing invalid.
  if (plat::RectIsEmpty(r)) return;
  if (invalid_region == nullptr) invalid_region = new plat::Region();
  invalid_region->Union(r);
}

void LI_REND2D_RendererClass::NotifyRegion(const plat::Region& region) const {
  LE_REND_NotifyRegion(notify_mask, region, present_surface);
}

// Changes made outside PrepareFrame notify at once. Within it notify is false, because the
// complete region is handed on once at its end.
void LI_REND2D_RendererClass::InvalidateQuad(const LI_REND2D_QuadRecord* q, bool notify) {
  const plat::Rect r = plat::RectIntersection(BoundingBox(*q), ClippedRect());
  if (plat::RectIsEmpty(r)) return;
  AddInvalidRect(r);
  if (notify) NotifyRegion(plat::Region(r));
}

void LI_REND2D_RendererClass::InvalidateAll(bool notify) {
  const plat::Rect r = ClippedRect();
  if (plat::RectIsEmpty(r)) return;
  if (invalid_region == nullptr) invalid_region = new plat::Region();
  // The old region is replaced, not joined: the full rectangle already covers whatever part of it
  // could be drawn.
  invalid_region->SetRect(r);
  if (notify) NotifyRegion(*invalid_region);
}

void LI_REND2D_RendererClass::InvalidateRegion(const plat::Region* region, const LE_REND_Surface* surface) {
  if (region == nullptr) return;
  // A region taken here is not passed on, or two renderers that name each other would hand it back
  // and forth without end. It is copied because the caller owns it, and clipped only in
  // PrepareFrame and DrawFrame.
  if (surface != nullptr && !LE_REND_SameSurface(surface, present_surface)) return;
  if (invalid_region == nullptr) invalid_region = new plat::Region(*region);
  else invalid_region->Union(*region);
}

void LI_REND2D_RendererClass::InvalidateFlagged(LE_SEQNCR_ElementRecord* e) {
  for (; e; e = e->next_sibling) {
    // An unflagged element ends the descent, so a changed child is found only if its ancestors
    // carry the flag too.
    if (!(e->renderer_mask & mask) || !(e->flags & LE_SEQNCR_FLAG_CHANGED)) continue;
    if (Drawable(e))
      if (const LI_REND2D_QuadRecord* q = Quad(e)) InvalidateQuad(q, false);
    InvalidateFlagged(e->first_child);
  }
}

namespace {
// The boxes of an element and its subtree (with siblings: of theirs too).
void UnionBoxes(const LI_REND2D_RendererClass& r, LE_SEQNCR_ElementRecord* e, const plat::Rect& limit,
                plat::Region* out, bool siblings) {
  // At the top only the given element counts, not its siblings; the recursion below turns siblings
  // on so that all its children are covered.
  for (; e; e = siblings ? e->next_sibling : nullptr) {
    if (!(e->renderer_mask & r.mask)) continue;
    if (Drawable(e))
      if (const LI_REND2D_QuadRecord* q = r.Quad(e)) out->Union(plat::RectIntersection(BoundingBox(*q), limit));
    UnionBoxes(r, e->first_child, limit, out, true);
  }
}
}  // namespace

plat::Region* LI_REND2D_RendererClass::GetSubtreeRegion(LE_SEQNCR_ElementRecord* tree, const LE_REND_Surface* surface) {
  // A different surface gives an empty region, not null; the caller deletes it in either case.
  auto* region = new plat::Region();
  if (tree != nullptr && (surface == nullptr || LE_REND_SameSurface(surface, present_surface)))
    UnionBoxes(*this, tree, ClippedRect(), region, false);
  return region;
}

plat::Region* LI_REND2D_RendererClass::GetNotifiedSubtreeRegion(LE_SEQNCR_ElementRecord* tree) {
  if (notify_mask == 0) return nullptr;
  auto* region = new plat::Region();
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n) {
    LI_REND_RendererClass* other = rend_registry[n];
    if (!(notify_mask & (1u << n)) || other == nullptr) continue;
    // Passing this renderer's present surface makes 2D renderers of other screens answer with an
    // empty region.
    if (plat::Region* part = other->GetSubtreeRegion(tree, present_surface)) {
      part->Intersect(ClippedRect());
      region->Union(*part);
      delete part;
    }
  }
  return region;
}

void LI_REND2D_RendererClass::ScrollRegion(int dx, int dy) {
  const plat::Rect r = ClippedRect();
  if (plat::RectIsEmpty(r)) return;
  // Areas still waiting to be drawn move with the picture. This comes before the strips are added,
  // as those are already in their final place.
  if (invalid_region) invalid_region->Offset(dx, dy);
  // The strips are what the move uncovers: with dx = -8 and a right edge of 640, columns 632 to
  // 639 have no source and must be drawn.
  if (dx < 0) AddInvalidRect(plat::Rect{r.right + dx, r.top, r.right, r.bottom});
  if (dx > 0) AddInvalidRect(plat::Rect{r.left, r.top, r.left + dx, r.bottom});
  if (dy < 0) AddInvalidRect(plat::Rect{r.left, r.bottom + dy, r.right, r.bottom});
  if (dy > 0) AddInvalidRect(plat::Rect{r.left, r.top, r.right, r.top + dy});
  const plat::Rect dest = plat::RectIntersection(plat::Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, r);
  if (plat::RectIsEmpty(dest)) return;
  // The shown picture moves within the present surface; when it is shown
  // scaled into the window, the moved part is drawn again instead.
  LE_REND_Surface* s = present_surface;
  const int bytes = s ? static_cast<int>(s->format.bitCount / 8) : 0;
  const plat::Rect& v = grafix_virtual_screen_rect;
  // Rows and columns are counted from the virtual screen's corner, so the copy works only when the
  // surface has exactly that size and at least one whole byte per pixel.
  if (s == nullptr || s->pixels == nullptr || bytes == 0 || s->width != v.right - v.left ||
      s->height != v.bottom - v.top) {
    AddInvalidRect(dest);
    return;
  }
  auto* base = static_cast<std::uint8_t*>(s->pixels);
  const std::size_t row_bytes = static_cast<std::size_t>(dest.right - dest.left) * bytes;
  const auto copy_row = [&](int y) {
    std::uint8_t* d = base + static_cast<std::ptrdiff_t>(y - v.top) * s->pitch + (dest.left - v.left) * bytes;
    // The source lies against the movement: with dx = -8 and 2 bytes per pixel it is 16 bytes
    // further right. For dy = 0 source and target share a row and may overlap, hence memmove.
    const std::uint8_t* from = d - static_cast<std::ptrdiff_t>(dy) * s->pitch - dx * bytes;
    std::memmove(d, from, row_bytes);
  };
  // Moving down, rows are copied from the bottom up. With dy = 3, row 10 takes row 7, which must
  // not have been overwritten by row 4 yet.
  if (dy > 0)
    for (int y = dest.bottom - 1; y >= dest.top; --y) copy_row(y);
  else
    for (int y = dest.top; y < dest.bottom; ++y) copy_row(y);
}

// ---- Frames --------------------------------------------------------------------

void LI_REND2D_RendererClass::PrepareFrame(LE_SEQNCR_ElementRecord* root) {
  // Codes 1 to 9 make the view follow the element in that notify slot; with any other code, or no
  // 2D element there, the stored view stands.
  if (camera_notify_code >= 1 && camera_notify_code <= 9) {
    const LE_SEQNCR_ElementRecord* c = seqncr_notify_elements[camera_notify_code];
    if (const LE_SEQNCR_Position2DRecord* p = c && c->dimension == 2 ? LE_SEQNCR_Position2D(c) : nullptr) {
      const plat::Rect& b = p->bounds;
      const LE_MATH_Point2D pts[4] = {Map(p->world_matrix, b.left, b.top), Map(p->world_matrix, b.right, b.top),
                                      Map(p->world_matrix, b.right, b.bottom), Map(p->world_matrix, b.left, b.bottom)};
      std::int64_t sx = 0, sy = 0;
      for (const LE_MATH_Point2D& pt : pts) {
        sx += pt.x;
        sy += pt.y;
      }
      view_centre_x = static_cast<std::int32_t>(sx / 4);
      view_centre_y = static_cast<std::int32_t>(sy / 4);
      const LE_MATH_Point2D o = Map(p->world_matrix, 0, 0);
      // A point far along the x axis keeps the direction precise although mapped points are whole
      // numbers. The angle is negated so that the view turns against the element: an axis turned
      // to (0,1000000) gives minus a quarter turn. A matrix that collapses the axis gives 0.
      const LE_MATH_Point2D a = Map(p->world_matrix, 1000000, 0);
      const double dx = static_cast<double>(a.x) - o.x, dy = static_cast<double>(a.y) - o.y;
      rotation = (dx == 0 && dy == 0) ? 0.0f : static_cast<float>(-std::atan2(dy, dx));
      if (c->type == LE_SEQNCR_TYPE_CAMERA) scale = LE_SEQNCR_GetSettingsFloat(c);
    }
  }
  ComputeTransform();
  if (SameMatrix(transform, previous_transform)) {
    InvalidateFlagged(root);
  } else {
    TransformSubtree(root);
    // The origin's images give the pan in pixels. The y axis as a vector is unaffected by panning
    // but changes with scale or rotation: going from scale 1 to 2, it grows from 1000000 to
    // 2000000. This must be read before previous_transform is overwritten.
    const LE_MATH_Point2D o1 = Map(previous_transform, 0, 0), o2 = Map(transform, 0, 0);
    const LE_MATH_Point2D e1 = Map(previous_transform, 0, 1000000), e2 = Map(transform, 0, 1000000);
    const bool axis_changed = e1.x - o1.x != e2.x - o2.x || e1.y - o1.y != e2.y - o2.y;
    previous_transform = transform;
    if (grafix_slow_blit || axis_changed) {
      InvalidateAll(false);
    } else {
      // The other renderers' elements stay where they are: the scroll
      // carries a copy of them along, and the ground under them moves.
      plat::Region* others = GetNotifiedSubtreeRegion(root);
      // The others' areas are added after the scroll, which would otherwise shift them. For an
      // element at 100 to 120 and a pan of -8, both 100 to 120 and its carried copy at 92 to 112
      // are redrawn.
      ScrollRegion(o2.x - o1.x, o2.y - o1.y);
      if (others) {
        AddInvalidArea(*others);
        others->Offset(o2.x - o1.x, o2.y - o1.y);
        AddInvalidArea(*others);
        delete others;
      }
      InvalidateFlagged(root);
    }
  }
  if (invalid_region) {
    invalid_region->Intersect(ClippedRect());
    if (invalid_region->Empty()) {
      delete invalid_region;
      invalid_region = nullptr;
    } else {
      NotifyRegion(*invalid_region);
    }
  }
}

void LI_REND2D_RendererClass::AddInvalidArea(const plat::Region& region) {
  if (region.Empty()) return;
  if (invalid_region == nullptr) invalid_region = new plat::Region();
  invalid_region->Union(region);
}

void LI_REND2D_RendererClass::DrawFrame(LE_SEQNCR_ElementRecord* root) {
  // Sounds are fed before the early returns below, because they need data even in frames where
  // nothing is drawn.
  FeedSounds(root);
  if (invalid_region) {
    // Clipped again, since renderers prepared after this one may have added areas outside its
    // rectangle.
    invalid_region->Intersect(ClippedRect());
    if (invalid_region->Empty()) {
      delete invalid_region;
      invalid_region = nullptr;
    }
  }
  if (invalid_region == nullptr) return;
  if (!DrawSubtree(root)) return;  // kept for the next frame
  // As the mask is a single bit, it exceeds the notify mask only when it is above every bit in it:
  // 4 against 3 presents, 1 against 6 leaves it to a higher renderer. With one surface for both
  // roles the drawing is already in place.
  if (mask >= notify_mask && !LE_REND_SameSurface(present_surface, draw_surface))
    LE_GRAFIX_PresentRegion(invalid_region);
  delete invalid_region;
  invalid_region = nullptr;
}
