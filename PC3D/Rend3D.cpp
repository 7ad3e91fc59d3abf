/*
 * Ties the sequencer's 3D elements to a view drawn by a Direct3D-style device into a surface's
 * memory. Setup builds the device, depth buffer, scene and view and then registers the renderer;
 * from then on elements get a record in their renderer_data slot, and a mesh element is also
 * placed in the view. In a frame, PrepareFrame first catches up with the surface and the camera
 * and tells the other renderers what changed, then DrawFrame draws the invalid part, adds outlines
 * and may present the result. The functions taking a renderer number look it up in one fixed
 * table, and most of them refuse one that is not set up.
 */
#include "PC3D/Rend3D.h"

#include <cmath>
#include <cstring>
#include <new>

#include "PC3D/MeshItems.h"
#include "PC3D/PC3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Seqncr.h"

// A renderer's number is its index here. The objects live as long as the program; Setup and
// Release fill and empty them, so a slot can be used again.
LI_REND3D_RendererClass rend3d_renderers[LE_REND_RENDERER_COUNT];
// Read when quality is applied: a change reaches existing devices through LI_REND3D_ApplyQuality
// and new ones through Setup.
int rend3d_dithering = 0;

namespace {

// 45 degrees in radians.
constexpr float kDefaultFov = 0.785398163f;

// SetCamera receives its floats as raw bits: 0x3F800000 becomes 1.0. Copying the bytes avoids the
// undefined behaviour of a pointer cast.
float FloatOf(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

Matrix4 ToMatrix4(const LE_MATH_Matrix3D& m) {
  Matrix4 out;
  std::memcpy(out.e, m.m, sizeof out.e);
  return out;
}

// Transforms a point, translation included. To get a direction, the caller subtracts the
// transformed origin.
Vector3 Transformed(const LE_MATH_Matrix3D& m, float x, float y, float z) {
  const LE_MATH_Vector3D in{x, y, z};
  LE_MATH_Vector3D out;
  LE_MATH_TransformPoint3D(&in, &m, &out);
  return {out.x, out.y, out.z};
}

// The render target's format for the software device; false for one it cannot draw.

// Calls f on each element of the subtree drawn by the renderer, pre-order.
template <typename F>
void Walk(LE_SEQNCR_ElementRecord* e, std::uint8_t mask, F&& f) {
  for (; e; e = e->next_sibling) {
    // An element the renderer does not draw hides its whole subtree, even children whose own mask
    // would match.
    if (!(e->renderer_mask & mask)) continue;
    f(e);
    Walk(e->first_child, mask, f);
  }
}

// The target and Z buffer of the device over the surface's memory as it stands.
bool BindTarget(plat::D3DDevice& device, const LE_REND_Surface& s, std::vector<std::uint8_t>& depth) {
  plat::RasterFormat format;
  if (!s.pixels || !LI_REND3D_RasterFormatOf(s.format, format)) return false;
  const plat::RasterTarget target{s.pixels, s.width, s.height, s.pitch, format};
  // The depth rows are packed at 4 bytes a pixel. The caller must have sized the buffer to at
  // least width * height * 4 before calling.
  const plat::DepthTarget z{depth.data(), s.width, s.height, s.width * 4, plat::DepthFormat::kZ32F};
  return device.SetRenderTarget(target, &z);
}

// Fills the rectangle, cut to the surface, with the low bytes of the pixel
// value (16, 24 and 32 bits; nothing for another depth).
void FillRect(const LE_REND_Surface& s, const plat::Rect& rect, std::uint32_t pixel) {
  // Whole bytes a pixel: 16 bits give 2, while 15 give 1 and are turned away below.
  const int bytes = static_cast<int>(s.format.bitCount) / 8;
  if (!s.pixels || (bytes != 2 && bytes != 3 && bytes != 4)) return;
  const plat::Rect r = plat::RectIntersection(rect, plat::Rect{0, 0, s.width, s.height});
  if (plat::RectIsEmpty(r)) return;
  std::uint8_t one[4];
  // Lowest byte first. 0xFF000000 becomes 00 00 00 FF, so a 16-bit surface takes 00 00 and a
  // 32-bit one black with its top byte set.
  for (int i = 0; i < 4; ++i) one[i] = static_cast<std::uint8_t>(pixel >> (8 * i));
  for (int y = r.top; y < r.bottom; ++y) {
    // The pitch is in bytes. The row is widened before the product so that it cannot overflow an
    // int on a 64-bit build.
    std::uint8_t* p = static_cast<std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch + r.left * bytes;
    for (int x = r.left; x < r.right; ++x, p += bytes) std::memcpy(p, one, static_cast<std::size_t>(bytes));
  }
}

void ApplyQualityTo(plat::D3DDevice& device) {
  device.SetRenderState(plat::D3DRenderState::kDitherEnable, rend3d_dithering ? 1 : 0);
  device.SetTextureStageState(0, plat::D3DTextureStageState::kMagFilter, textureFilter[1]);
  device.SetTextureStageState(0, plat::D3DTextureStageState::kMinFilter, textureFilter[0]);
}

// The check behind most of the numbered interface: callers go on to use r->view without testing
// it.
LI_REND3D_RendererClass* Renderer(int number) {
  if (number < 0 || number >= LE_REND_RENDERER_COUNT) return nullptr;
  LI_REND3D_RendererClass* r = &rend3d_renderers[number];
  return r->IsSetUp() ? r : nullptr;
}

}  // namespace

// The masks must match exactly: a 16-bit surface with 5 bits of green is refused. On false, out is
// left as it was.
bool LI_REND3D_RasterFormatOf(const plat::PixelFormat& f, plat::RasterFormat& out) {
  if (f.bitCount == 16 && f.rMask == 0xF800 && f.gMask == 0x07E0 && f.bMask == 0x001F) {
    out = plat::RasterFormat::kRgb565;
    return true;
  }
  if (f.bitCount == 32 && f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF) {
    out = plat::RasterFormat::kXrgb8888;
    return true;
  }
  return false;
}

LI_REND3D_RendererClass::~LI_REND3D_RendererClass() { Unregister(); }

// Gives up what the renderer holds but not its memory, since the objects are entries of the static
// table.
LI_REND_RendererClass* LI_REND3D_RendererClass::Destroy(std::uint32_t) {
  Unregister();
  return this;
}

// Null for an element this renderer holds nothing for. Removing, changing and measuring elements
// all rest on that answer.
LI_REND3D_ElementDataRecord* LI_REND3D_RendererClass::Record(const LE_SEQNCR_ElementRecord* e) const {
  if (!e || number >= LE_REND_RENDERER_COUNT) return nullptr;
  return static_cast<LI_REND3D_ElementDataRecord*>(e->renderer_data[number]);
}

int LI_REND3D_RendererClass::CanRender(std::uint8_t type, std::uint8_t dimension) {
  if (type == LE_SEQNCR_TYPE_GROUPING || type == LE_SEQNCR_TYPE_INDIRECT) return dimension == 0 || dimension == 3;
  if (type == LE_SEQNCR_TYPE_CAMERA || type == LE_SEQNCR_TYPE_3DMESH) return dimension == 3;
  return 0;
}

int LI_REND3D_RendererClass::AddElement(LE_SEQNCR_ElementRecord* e) {
  // An element of another dimension counts as accepted but gets no record, so RemoveElement later
  // passes over it and ChangeElement returns 0.
  if (e->dimension != 3) return 1;
  if (!view) return 0;
  auto* record = new (std::nothrow) LI_REND3D_ElementDataRecord;
  if (!record) return 0;
  if (e->type == LE_SEQNCR_TYPE_3DMESH) {
    // The lock taken here is held as long as the record exists and is given back in RemoveElement.
    Mesh* mesh = PC3DMeshOfItem(LE_DATA_UseAndLock(e->content_data_id));
    if (!mesh) {
      // The item may exist without being a mesh, so its lock must be returned before giving up.
      // For LED_EI there is none to return.
      if (e->content_data_id != LED_EI) LE_DATA_Unlock(e->content_data_id);
      delete record;
      return 0;
    }
    record->mesh = mesh;
    // An element without a 3D position goes in at the identity, unmorphed.
    const LE_SEQNCR_Position3DRecord* p = LE_SEQNCR_Position3D(e);
    if (p)
      mesh->Morph(static_cast<std::int16_t>(p->key_frame_a), static_cast<std::int16_t>(p->key_frame_b), p->key_blend);
    record->item = view->AddMesh(mesh, p ? ToMatrix4(p->world_matrix) : identityMatrix);
  }
  // The slot is filled last, so a failure above leaves the element without a half-made record.
  e->renderer_data[number] = record;
  return 1;
}

void LI_REND3D_RendererClass::RemoveElement(LE_SEQNCR_ElementRecord* e) {
  LI_REND3D_ElementDataRecord* record = Record(e);
  if (!record) return;
  // Groupings and cameras have a record without a mesh: nothing to take from the view and no lock
  // to return.
  if (record->mesh) {
    // Removing the mesh from the view invalidates where it was drawn.
    view->RemoveMesh(record->item);
    // Unlocked after the view has let go of the mesh, as the lock is what keeps the data in use.
    // The element must still carry the id it was added with.
    LE_DATA_Unlock(e->content_data_id);
  }
  delete record;
  e->renderer_data[number] = nullptr;
}

int LI_REND3D_RendererClass::ChangeElement(LE_SEQNCR_ElementRecord* e) {
  LI_REND3D_ElementDataRecord* record = Record(e);
  if (!record) return 0;
  // Only meshes have state in the view; other types need no update here.
  if (e->type != LE_SEQNCR_TYPE_3DMESH) return 1;
  if (!record->mesh) return 0;
  const LE_SEQNCR_Position3DRecord* p = LE_SEQNCR_Position3D(e);
  if (p)
    record->mesh->Morph(static_cast<std::int16_t>(p->key_frame_a), static_cast<std::int16_t>(p->key_frame_b),
                        p->key_blend);
  view->MoveMesh(record->item, p ? ToMatrix4(p->world_matrix) : identityMatrix);
  return 1;
}

// Takes the camera from the sequencer element in notify slot cameraMode. With no 3D element or no
// position there, the last camera stays in force.
void LI_REND3D_RendererClass::FollowCameraElement() {
  if (cameraMode >= LE_SEQNCR_NOTIFY_SLOTS) return;
  const LE_SEQNCR_ElementRecord* e = seqncr_notify_elements[cameraMode];
  const LE_SEQNCR_Position3DRecord* p = e && e->dimension == 3 ? LE_SEQNCR_Position3D(e) : nullptr;
  if (!p) return;
  // These values serve when the followed element is not a camera, since an element of another type
  // can be followed for its position alone. A camera always replaces the angle, and its planes
  // when it has a type record.
  float fov = kDefaultFov, near_plane = 1.0f, far_plane = 5000.0f;
  if (e->type == LE_SEQNCR_TYPE_CAMERA) {
    fov = LE_SEQNCR_GetSettingsFloat(e);
    if (const auto* c = static_cast<const LE_SEQNCR_Camera3DRecord*>(e->type_record)) {
      near_plane = c->near_plane;
      far_plane = c->far_plane;
    }
  }
  // Compares the bytes with the last camera applied and stops when both agree, so a still camera
  // does not set the view up again each frame. SetCamera clears followed to force the next pass
  // through.
  if (followed && std::memcmp(&fov, &followedFov, sizeof fov) == 0 &&
      std::memcmp(&p->world_matrix, &followedMatrix, sizeof followedMatrix) == 0)
    return;
  followed = true;
  followedFov = fov;
  followedMatrix = p->world_matrix;
  // The position is where the matrix sends the origin, and the axes are where it sends unit Z and
  // Y, less that position. Normalising removes scale: with a scale of 2 and a shift of (5,0,0),
  // unit Z lands on (5,0,2), less (5,0,0) is (0,0,2), giving (0,0,1).
  const Vector3 position = Transformed(p->world_matrix, 0, 0, 0);
  const Vector3 direction = (Transformed(p->world_matrix, 0, 0, 1) - position).Normalize();
  const Vector3 up = (Transformed(p->world_matrix, 0, 1, 0) - position).Normalize();
  view->SetClipPlanes(near_plane, far_plane, fov);
  SetCameraVectors(position, direction, up);
}

void LI_REND3D_RendererClass::FollowTarget() {
  // The surface may come to point at other memory between frames; the pointer last bound tells
  // whether the device has to be bound again.
  if (!device || !renderSurface || renderSurface->pixels == targetPixels) return;
  // The depth buffer keeps its size from Setup, so a larger surface is not bound. targetPixels
  // then stays as it was, and the next call tries again.
  if (renderSurface->width * renderSurface->height * 4 > static_cast<int>(depth.size()) ||
      !BindTarget(*device, *renderSurface, depth))
    return;
  targetPixels = renderSurface->pixels;
  // The memory holds another picture: all of the view is drawn again.
  plat::Region all;
  all.SetRect(screenRect);
  view->InvalidateRegion(all);
}

void LI_REND3D_RendererClass::PrepareFrame(LE_SEQNCR_ElementRecord*) {
  if (!view) return;
  // The target and camera are settled before view->PrepareFrame() is asked for the changed area,
  // so their changes are in place when it answers.
  FollowTarget();
  if (cameraMode != 0) FollowCameraElement();
  // What the view gave up is cleared as the view clears, before any renderer
  // draws, and drawn again by the renderers that show it.
  if (!givenUp.Empty()) {
    // Black fill, and only when the view clears its target; otherwise the pixels are left for the
    // other renderers to draw over.
    if (view->ClearsTarget() && renderSurface)
      for (const plat::Rect& r : givenUp.Rects()) FillRect(*renderSurface, r, 0xFF000000u);
    LE_REND_NotifyRegion(notifyMask, givenUp, primarySurface);
    // Kept for DrawFrame, which still has to present this area, while givenUp is emptied so that
    // it is reported once.
    givenUpShown.Union(givenUp);
    givenUp.Clear();
  }
  LE_REND_NotifyRegion(notifyMask, view->PrepareFrame(), primarySurface);
}

void LI_REND3D_RendererClass::DrawOutlines(LE_SEQNCR_ElementRecord* root) {
  const LE_REND_Surface& s = *renderSurface;
  const int bytes = static_cast<int>(s.format.bitCount) / 8;
  if (!s.pixels || (bytes != 2 && bytes != 3 && bytes != 4)) return;
  const auto fill = [&](const plat::Rect& bar) { FillRect(s, bar, 0xFFFFFFFFu); };
  // Starts at the root's children: the root itself gets no outline.
  Walk(root ? root->first_child : nullptr, mask, [&](LE_SEQNCR_ElementRecord* e) {
    plat::Rect r;
    if (!(e->flags & LE_SEQNCR_FLAG_OUTLINE) || !GetElementBounds(e, &r) || r.left >= r.right) return;
    // Four bars one pixel thick inside the bounds. Right and bottom are exclusive, so a rectangle
    // from 10 to 20 is drawn on columns 10 and 19.
    fill({r.left, r.top, r.left + 1, r.bottom});
    fill({r.left, r.bottom - 1, r.right, r.bottom});
    fill({r.right - 1, r.top, r.right, r.bottom});
    fill({r.left, r.top, r.right, r.top + 1});
  });
}

void LI_REND3D_RendererClass::DrawFrame(LE_SEQNCR_ElementRecord* root) {
  if (!view) return;
  // Taken over even when the view has nothing to redraw, because the area it gave up must still
  // reach the screen.
  plat::Region region = givenUpShown;
  givenUpShown.Clear();
  if (!view->Invalid().Empty()) {
    // Added before the draw, so what is presented does not depend on what drawing leaves in
    // Invalid().
    region.Union(view->Invalid());
    FollowTarget();
    view->DrawFrame();
    // After the view, so that the outlines lie on top of the meshes.
    DrawOutlines(root);
  }
  // The highest-numbered renderer of the chain shows what the chain drew.
  if (!region.Empty() && mask >= notifyMask && !LE_REND_SameSurface(primarySurface, renderSurface))
    LE_GRAFIX_PresentRegion(&region);
}

void LI_REND3D_RendererClass::InvalidateRegion(const plat::Region* region, const LE_REND_Surface* surface) {
  if (!view || !region) return;
  // A null surface stands for any. A named one must be this renderer's primary or render surface,
  // otherwise the call does not concern it.
  if (surface && !LE_REND_SameSurface(surface, primarySurface) && !LE_REND_SameSurface(surface, renderSurface)) return;
  view->InvalidateRegion(*region);
}

// The caller owns the region returned. It is null only when it could not be allocated; a null
// element or a foreign surface gives an empty one.
plat::Region* LI_REND3D_RendererClass::GetSubtreeRegion(LE_SEQNCR_ElementRecord* e, const LE_REND_Surface* surface) {
  auto* out = new (std::nothrow) plat::Region;
  if (!out || !e) return out;
  if (surface && !LE_REND_SameSurface(surface, primarySurface) && !LE_REND_SameSurface(surface, renderSurface))
    return out;
  const auto add = [&](LE_SEQNCR_ElementRecord* x) {
    plat::Rect r;
    if (GetElementBounds(x, &r)) {
      r = plat::RectIntersection(r, screenRect);
      if (!plat::RectIsEmpty(r)) out->Union(r);
    }
  };
  // The element is added by itself and the walk starts at its children, because Walk on the
  // element would go on to its siblings too.
  if (e->renderer_mask & mask) {
    add(e);
    Walk(e->first_child, mask, add);
  }
  return out;
}

int LI_REND3D_RendererClass::IsElementInsideRect(LE_SEQNCR_ElementRecord* e, const plat::Rect* rect) {
  plat::Rect r;
  if (!rect || !GetElementBounds(e, &r)) return 0;
  const auto inside = [](const plat::Rect& a, const plat::Rect& b) {
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
  };
  // The rectangle's shape picks the question. With left < right, the element must lie inside it;
  // otherwise it must lie inside the element, which makes a hit test: {5,5,5,5} is inside bounds
  // {0,0,10,10}.
  return rect->left < rect->right ? inside(r, *rect) : inside(*rect, r);
}

// A mesh is measured by the view; other elements report the rectangle kept in their record.
// Without a record the result is 0 and out is untouched.
int LI_REND3D_RendererClass::GetElementBounds(LE_SEQNCR_ElementRecord* e, plat::Rect* out) {
  LI_REND3D_ElementDataRecord* record = Record(e);
  if (!record || !out) return 0;
  *out = record->mesh ? view->MeshRect(record->item) : record->rect;
  return 1;
}

int LI_REND3D_RendererClass::MapPoints(std::uint32_t, const plat::Point* a, const plat::Point* b,
                                       LE_MATH_Vector3D* out) {
  if (!a || !b || !out) return 0;
  const Vector3 up = cameraUp.Normalize();
  const Vector3 side = Cross(cameraDirection, cameraUp).Normalize();
  // One pixel counts as one world unit at any depth, as no projection is undone. Only the
  // difference between the points matters, so equal points give the zero vector.
  const Vector3 v = static_cast<float>(b->y - a->y) * up + static_cast<float>(b->x - a->x) * side;
  *out = LE_MATH_Vector3D{v.x, v.y, v.z};
  return 1;
}

int LI_REND3D_RendererClass::SetViewport(const plat::Rect* rect) {
  if (!view || !rect) return 0;
  // The old rectangle must be added before screenRect is replaced. Shrinking from 0..100 to 0..60
  // across gives up 60..100, and repeated calls add up until PrepareFrame reports them.
  givenUp.Union(screenRect);
  givenUp.Subtract(*rect);
  screenRect = *rect;
  view->SetViewport(*rect);
  return 1;
}

// The vectors are stored even without a view, for the getters at the end. The view itself takes a
// target point, hence position + direction.
void LI_REND3D_RendererClass::SetCameraVectors(const Vector3& position, const Vector3& direction, const Vector3& up) {
  cameraPosition = position;
  cameraDirection = direction;
  cameraUp = up;
  if (view) view->SetCamera(position, position + direction, up);
}

int LI_REND3D_RendererClass::SetCamera(std::uint8_t mode, const LE_MATH_Vector3D* position,
                                       const LE_MATH_Vector3D* direction, const LE_MATH_Vector3D* up, std::uint32_t fov,
                                       std::uint32_t near_plane, std::uint32_t far_plane) {
  cameraMode = mode;
  // Makes FollowCameraElement apply its element afresh, even if that has not moved since it was
  // last followed.
  followed = false;
  // With another mode the vectors are not read; the camera comes from the element in that slot at
  // the next PrepareFrame.
  if (mode != 0) return 1;
  if (!view || !position || !direction || !up) return 0;
  view->SetClipPlanes(FloatOf(near_plane), FloatOf(far_plane), FloatOf(fov));
  SetCameraVectors({position->x, position->y, position->z}, {direction->x, direction->y, direction->z},
                   {up->x, up->y, up->z});
  return 1;
}

int LI_REND3D_RendererClass::Setup(std::uint8_t n, const plat::Rect& rect, LE_REND_Surface* render_surface,
                                   LE_REND_Surface* primary_surface, std::uint8_t notify_mask) {
  plat::RasterFormat format;
  // Checked before anything is built, so a refused surface leaves the renderer as it was.
  if (!render_surface || !render_surface->pixels || !LI_REND3D_RasterFormatOf(render_surface->format, format)) return 0;
  device = std::make_unique<plat::D3DDevice>();
  const int w = render_surface->width, h = render_surface->height;
  // One 32-bit float a pixel: 640 x 480 needs 1,228,800 bytes.
  depth.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  if (!BindTarget(*device, *render_surface, depth)) {
    Release();
    return 0;
  }
  targetPixels = render_surface->pixels;
  ApplyQualityTo(*device);
  device->SetRenderState(plat::D3DRenderState::kShadeMode, 2);
  device->SetRenderState(plat::D3DRenderState::kTexturePerspective, 1);
  device->SetRenderState(plat::D3DRenderState::kZEnable, 1);
  device->SetRenderState(plat::D3DRenderState::kZWriteEnable, 1);
  renderSurface = render_surface;
  primarySurface = primary_surface;
  cameraMode = 0;
  followed = false;
  // A renderer does not notify itself: a mask of 0x07 for renderer 1 becomes 0x05.
  notifyMask = static_cast<std::uint8_t>(notify_mask & ~(1u << n));
  // The scene is built on the device and the view on both, which fixes the order here and the
  // reverse order in Release.
  scene = std::make_unique<LI_REND3D_SceneClass>(*device);
  view = std::make_unique<Render3D>(*device, rect, *scene);
  cameraFrame = std::make_unique<Frame>();
  cameraRig.currentFrame = cameraFrame.get();
  scene->SetCameraFrame(cameraRig);
  // What earlier renderers drew stays under the view until LE_REND3D_SetClearTarget asks for
  // clearing.
  view->SetClearTarget(false);
  view->SetClipPlanes(1.0f, 5000.0f, kDefaultFov);
  // Needs the view made above, or the camera would be stored without reaching it. The eye stands
  // 320 units before the origin and looks along +Z.
  SetCameraVectors({0, 0, -320}, {0, 0, 1}, {0, 1, 0});
  // Set ahead of SetViewport, so the old and new rectangles are equal and nothing counts as given
  // up.
  screenRect = rect;
  givenUp.Clear();
  givenUpShown.Clear();
  SetViewport(&rect);
  // Registered last, when the view that AddElement asks for exists. A failure takes down all that
  // was built.
  if (!LE_REND_RegisterRenderer(this, n)) {
    Release();
    return 0;
  }
  return 1;
}

void LI_REND3D_RendererClass::Release() {
  // The rig's pointer is cleared before its frame is deleted. The view then goes before the scene
  // and the scene before the device, since each was built on the next.
  cameraRig.currentFrame = nullptr;
  cameraFrame.reset();
  view.reset();
  scene.reset();
  device.reset();
  depth.clear();
  depth.shrink_to_fit();
  targetPixels = nullptr;
  renderSurface = primarySurface = nullptr;
  givenUp.Clear();
  givenUpShown.Clear();
}

int LI_REND3D_RendererClass::Unregister() {
  // The base detaches this renderer's elements while it still draws them.
  const int result = LE_REND_UnregisterRenderer(this);
  Release();
  return result;
}

// ---------------------------------------------------------------- the interface

void LI_REND3D_ApplyQuality() {
  // Renderers without a device are passed over; they read the same settings in Setup.
  for (LI_REND3D_RendererClass& r : rend3d_renderers)
    if (r.device) {
      ApplyQualityTo(*r.device);
      if (r.view) r.view->DeviceStateChanged();
    }
}

int LI_REND3D_InitSystem() {
  PC3DInstallMeshItems();
  return 1;
}

int LI_REND3D_RemoveSystem() {
  for (LI_REND3D_RendererClass& r : rend3d_renderers) r.Unregister();
  return 1;
}

int LE_REND3D_InitRenderer(int number, int left, int top, int right, int bottom, LE_REND_Surface* render_surface,
                           LE_REND_Surface* primary_surface, std::uint8_t notify_mask) {
  // A number already in the registry is refused; its renderer has to be unregistered first.
  if (number < 0 || number >= LE_REND_RENDERER_COUNT || rend_registry[number]) return 0;
  if (!render_surface || !primary_surface || !pCurrentDriver) return 0;
  return rend3d_renderers[number].Setup(static_cast<std::uint8_t>(number), plat::Rect{left, top, right, bottom},
                                        render_surface, primary_surface, notify_mask);
}

int LE_REND3D_SetViewport(int number, const plat::Rect* rect) {
  LI_REND3D_RendererClass* r = Renderer(number);
  return r ? r->SetViewport(rect) : 0;
}

int LE_REND3D_SetClipPlanes(int number, float near_plane, float far_plane) {
  LI_REND3D_RendererClass* r = Renderer(number);
  if (!r) return 0;
  // The view takes planes and angle together, so the scene's present field of view is passed back
  // unchanged.
  r->view->SetClipPlanes(near_plane, far_plane, r->scene->fieldOfView);
  return 1;
}

void LE_REND3D_SetClearTarget(int number, int clear) {
  if (LI_REND3D_RendererClass* r = Renderer(number)) r->view->SetClearTarget(clear != 0);
}

int LE_REND3D_SetBackground(int number, Surface* surface, int) {
  LI_REND3D_RendererClass* r = Renderer(number);
  if (!r) return 0;
  // No surface is no error: the call succeeds and the present background stays.
  if (!surface) return 1;
  const plat::FrameBuffer m = surface->Memory();
  if (!m.pixels || m.width <= 0 || m.height <= 0) return 0;
  Background b;
  b.width = m.width;
  b.height = m.height;
  // The copy is packed, without the surface's pitch, at one 16-bit value a pixel.
  b.pixels.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height));
  for (int y = 0; y < m.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(m.pixels) + static_cast<std::ptrdiff_t>(y) * m.pitch;
    for (int x = 0; x < m.width; ++x) {
      std::uint16_t c;
      if (m.format.bitCount == 16) {
        std::memcpy(&c, row + 2 * x, 2);
      } else if (m.format.bitCount == 32) {
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 gives 0xF800 | 0x0400 |
        // 0x0008 = 0xFC08.
        c = static_cast<std::uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
      } else {
        // Another depth ends the call before the view is touched, so the old background remains.
        return 0;
      }
      b.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(x)] = c;
    }
  }
  r->view->View().SetBackground(std::move(b));
  r->view->LightsChanged();  // the whole view shows the new picture
  return 1;
}

void LE_REND3D_SetAmbientLight(int number, const float* rgb) {
  if (LI_REND3D_RendererClass* r = Renderer(number); r && rgb) r->view->SetAmbientLight(rgb[0], rgb[1], rgb[2]);
}

int LE_REND3D_CreateLight(int number, int index) {
  LI_REND3D_RendererClass* r = Renderer(number);
  Light* light = r ? r->view->CreateLight(index) : nullptr;
  if (!light) return 0;
  // A new light starts as a white directional one shining along +Z, so it works before any of the
  // setters is called.
  plat::D3DLight2& d = light->Description();
  d.type = plat::D3DLightType::kDirectional;
  d.color = {1, 1, 1, 0};
  d.direction = {0, 0, 1};
  d.flags = 0;
  light->Commit();
  return 1;
}

int LE_REND3D_DeleteLight(int number, int index) {
  LI_REND3D_RendererClass* r = Renderer(number);
  // Looks first, so that an empty slot reports 0.
  if (!r || !r->view->GetLight(index)) return 0;
  r->view->DeleteLight(index);
  return 1;
}

namespace {
// Changes one part of a light's description; 0 for an empty slot.
template <typename F>
int ChangeLight(int number, int index, F&& change) {
  LI_REND3D_RendererClass* r = Renderer(number);
  Light* light = r ? r->view->GetLight(index) : nullptr;
  if (!light) return 0;
  // The caller's function edits the description in place, and the view is told afterwards so that
  // it draws with the new values.
  change(light->Description());
  r->view->LightsChanged();
  return 1;
}
plat::D3DVector ToD3D(const Vector3& v) { return {v.x, v.y, v.z}; }
}  // namespace

int LE_REND3D_SetLightType(int number, int index, int type) {
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.type = static_cast<plat::D3DLightType>(type); });
}
int LE_REND3D_SetLightColour(int number, int index, const float* c) {
  if (!c) return 0;
  // c must point at four floats, unlike the three of the ambient light.
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.color = {c[0], c[1], c[2], c[3]}; });
}
int LE_REND3D_SetLightPosition(int number, int index, const Vector3* v) {
  if (!v) return 0;
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.position = ToD3D(*v); });
}
int LE_REND3D_SetLightDirection(int number, int index, const Vector3* v) {
  if (!v) return 0;
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.direction = ToD3D(*v); });
}
int LE_REND3D_SetLightAttenuation(int number, int index, const Vector3* v) {
  if (!v) return 0;
  // The vector is just a carrier here: its parts are the three attenuation factors in order, not a
  // place or direction.
  return ChangeLight(number, index, [&](plat::D3DLight2& d) {
    d.attenuation0 = v->x;
    d.attenuation1 = v->y;
    d.attenuation2 = v->z;
  });
}
int LE_REND3D_SetLightRange(int number, int index, float v) {
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.range = v; });
}
int LE_REND3D_SetLightFalloff(int number, int index, float v) {
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.falloff = v; });
}
int LE_REND3D_SetLightPhi(int number, int index, float v) {
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.phi = v; });
}
int LE_REND3D_SetLightTheta(int number, int index, float v) {
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.theta = v; });
}
int LE_REND3D_SetLightFlags(int number, int index, int flags) {
  return ChangeLight(number, index, [&](plat::D3DLight2& d) { d.flags = static_cast<std::uint32_t>(flags); });
}

namespace {
// Reads the table directly and not through Renderer, so a renderer that was released still reports
// its last camera. A number out of range gives the zero vector, and a null out comes back as null.
Vector3* CameraVector(Vector3* out, int number, Vector3 LI_REND3D_RendererClass::*field) {
  if (!out) return out;
  *out = number >= 0 && number < LE_REND_RENDERER_COUNT ? rend3d_renderers[number].*field : Vector3{0, 0, 0};
  return out;
}
}  // namespace

Vector3* LE_REND3D_GetCameraPosition(Vector3* out, int number) {
  return CameraVector(out, number, &LI_REND3D_RendererClass::cameraPosition);
}
// Unit length after following an element, but as the caller passed it after SetCamera, which does
// not normalise.
Vector3* LE_REND3D_GetCameraDirection(Vector3* out, int number) {
  return CameraVector(out, number, &LI_REND3D_RendererClass::cameraDirection);
}
// The up vector as it was set; making it perpendicular to the direction is left to the view matrix
// and does not show here.
Vector3* LE_REND3D_GetCameraUp(Vector3* out, int number) {
  return CameraVector(out, number, &LI_REND3D_RendererClass::cameraUp);
}
