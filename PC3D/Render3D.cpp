/*
 * Draws meshes into one rectangle of a device's render target, redrawing only what changed.
 * Setters store new values and raise flags; PrepareFrame turns these into invalid_, the region to
 * redraw, and stale_, the region where the still scene's kept copy no longer holds; DrawFrame then
 * clears, draws or copies inside invalid_ and empties it. The still scene is the first
 * still_count_ places of the draw order, whose colour and Z are saved to be put back without
 * drawing. PrepareFrame has to run before DrawFrame, because it works out the view and the meshes'
 * screen rectangles.
 */
#include "PC3D/Render3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Frames a mesh stays unchanged before it may join the still scene.
constexpr int kStillFrames = 8;

struct V4 {
  float x, y, z, w;
};
// Row vector times matrix, with the point's w taken as 1, so the translation sits in e[12] to
// e[14].
V4 Transform(const Matrix4& m, float x, float y, float z) {
  return {x * m.e[0] + y * m.e[4] + z * m.e[8] + m.e[12], x * m.e[1] + y * m.e[5] + z * m.e[9] + m.e[13],
          x * m.e[2] + y * m.e[6] + z * m.e[10] + m.e[14], x * m.e[3] + y * m.e[7] + z * m.e[11] + m.e[15]};
}

bool Active(const plat::D3DLight2& l) { return (l.flags & plat::d3d::kLightActive) != 0; }

// A world box holding every point the point or spot light reaches (within
// its range, and for a spot inside its outer cone), with a margin for the
// device's rounding.
MeshBounds LightReach(const plat::D3DLight2& l) {
  const float range = l.range * 1.01f + 1.0f;
  const float p[3] = {l.position.x, l.position.y, l.position.z};
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) lo[k] = p[k] - range, hi[k] = p[k] + range;
  // The cone's half angle in radians, widened by 0.02 as slack. A cone of about a half sphere or
  // more, or a light without a direction, keeps the plain box of its range.
  const float half = l.phi * 0.5f + 0.02f;
  const float len = std::sqrt(l.direction.x * l.direction.x + l.direction.y * l.direction.y +
                              l.direction.z * l.direction.z);
  if (l.type == plat::D3DLightType::kSpot && half < 1.5f && len > 0) {
    // The cone's directions along each axis reach at most cos(max(0, angle to the axis - half)).
    const float d[3] = {l.direction.x / len, l.direction.y / len, l.direction.z / len};
    // Takes the cosine between the light's direction and an axis, and gives the share of the range
    // the cone covers along it. For a light along +z with half = 0.5: +z gives 1, x gives
    // cos(1.571 - 0.5) = 0.48, and -z gives a negative value that the caller raises to 0, leaving
    // only the margin of 1.
    const auto reach = [half](float c) {
      const float angle = std::acos(std::clamp(c, -1.0f, 1.0f));
      return angle <= half ? 1.0f : std::cos(angle - half);
    };
    for (int k = 0; k < 3; ++k) {
      hi[k] = p[k] + range * std::max(0.0f, reach(d[k])) + 1.0f;
      lo[k] = p[k] - range * std::max(0.0f, reach(-d[k])) - 1.0f;
    }
  }
  return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

bool Inside(const MeshBounds& b, float x, float y, float z) {
  return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY && z >= b.minZ && z <= b.maxZ;
}

bool Meet(const MeshBounds& a, const MeshBounds& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY && a.minZ <= b.maxZ &&
         b.minZ <= a.maxZ;
}

// Bits 0, 1 and 2 of i pick the maximum of x, y and z, so i = 5 is the corner maxX, minY, maxZ.
// All eight are needed because a rotation can make any of them the outermost; the result may be
// larger than the mesh but not smaller.
MeshBounds WorldBounds(const MeshBounds& b, const Matrix4& m) {
  MeshBounds out{INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 8; ++i) {
    const V4 c = Transform(m, (i & 1) ? b.maxX : b.minX, (i & 2) ? b.maxY : b.minY, (i & 4) ? b.maxZ : b.minZ);
    out.minX = std::min(out.minX, c.x), out.maxX = std::max(out.maxX, c.x);
    out.minY = std::min(out.minY, c.y), out.maxY = std::max(out.maxY, c.y);
    out.minZ = std::min(out.minZ, c.z), out.maxZ = std::max(out.maxZ, c.z);
  }
  return out;
}

}  // namespace

// Takes the box's corners to view space, cuts the box at the near plane, and bounds the projected
// points in pixels. The result is empty when the box lies wholly in front of the near plane or
// outside screen_rect.
plat::Rect ProjectBoundingBox(const MeshBounds& b, const Matrix4& world_view, const Matrix4& projection,
                              const Matrix4& screen, const plat::Rect& screen_rect, float near_z) {
  V4 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = Transform(world_view, (i & 1) ? b.maxX : b.minX, (i & 2) ? b.maxY : b.minY, (i & 4) ? b.maxZ : b.minZ);
  std::vector<V4> kept;
  for (const V4& c : corners)
    if (c.z >= near_z) kept.push_back(c);
  // Setting one clear bit of i leads to a neighbouring corner, so each of the twelve edges is
  // visited once. Where an edge crosses the near plane the crossing point stands in for the corner
  // cut off; without it the rectangle would come out too small.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int j = i | bit;
      if (j == i) continue;
      const V4 &a = corners[i], &c = corners[j];
      if ((a.z < near_z) == (c.z < near_z)) continue;
      // The ends lie on different sides of the plane, so the divisor cannot be zero. With a.z = 2,
      // c.z = 10 and near_z = 4, t is 0.25.
      const float t = (near_z - a.z) / (c.z - a.z);
      kept.push_back({a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, near_z, 1});
    }
  if (kept.empty()) return {};
  float lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  for (const V4& v : kept) {
    const V4 p = Transform(projection, v.x, v.y, v.z);
    // Dividing by a w of zero or less would give infinite or mirrored coordinates.
    if (!(p.w > 0)) continue;
    const float sx = p.x / p.w * screen.e[0] + screen.e[12];
    const float sy = p.y / p.w * screen.e[5] + screen.e[13];
    lo_x = std::min(lo_x, sx), hi_x = std::max(hi_x, sx);
    lo_y = std::min(lo_y, sy), hi_y = std::max(hi_y, sy);
  }
  // Still inverted when no point was projected: lo is then +infinity and hi -infinity.
  if (!(lo_x <= hi_x) || !(lo_y <= hi_y)) return {};
  // Converting a float beyond the integer's range is undefined, and 1e9 leaves room for the margin
  // added below.
  const auto clamp = [](float v) { return static_cast<std::int32_t>(std::clamp(v, -1e9f, 1e9f)); };
  // The cast drops the fraction, so the margins keep partly covered pixels inside: 10.7 to 20.3
  // becomes 9 to 22, with the right edge exclusive.
  const plat::Rect r{clamp(lo_x) - 1, clamp(lo_y) - 1, clamp(hi_x) + 2, clamp(hi_y) + 2};
  return plat::RectIntersection(r, screen_rect);
}

// The viewport has to exist before SetViewport passes it the rectangle. The scene is held by
// reference and written to again by the destructor, so it must outlive this object.
Render3D::Render3D(plat::D3DDevice& device, const plat::Rect& screen, Scene& scene)
    : device_(device), scene_(scene), screen_(screen) {
  viewport_ = std::make_unique<Viewport>(device_, screen.left, screen.top, screen.right - screen.left,
                                         screen.bottom - screen.top);
  scene_.SetViewport(viewport_.get());
  SetViewport(screen);
}

Render3D::~Render3D() {
  // The lights go first, while the viewport they were added to still exists.
  for (auto& light : lights_) light.reset();
  items_.clear();
  scene_.viewport = nullptr;
}

// Returns the id for the other mesh calls. The mesh stays the caller's and is read at each
// projection and draw, so it must live until RemoveMesh.
int Render3D::AddMesh(Mesh* mesh, const Matrix4& world) {
  auto item = std::make_unique<Item>();
  item->frame = std::make_unique<Frame>();
  item->frame->SetMatrix(world);
  item->frame->AddVisual(mesh);
  item->mesh = mesh;
  // A removed mesh's place is taken again, so meshes that come and go every
  // frame do not lengthen the list; they are drawn in the order they came.
  int id;
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
    items_[static_cast<std::size_t>(id)] = std::move(item);
  } else {
    id = static_cast<int>(items_.size());
    items_.push_back(std::move(item));
  }
  // Draw order is kept apart from the ids: after adding 0, 1 and 2, removing 1 and adding another
  // mesh, the new one has id 1 but the order is 0, 2, 1.
  order_.push_back(id);
  return id;
}

// Only notes the move; the next PrepareFrame invalidates the old rectangle and works out the new
// one. An id that is out of range or removed is ignored.
void Render3D::MoveMesh(int id, const Matrix4& world) {
  if (id < 0 || static_cast<std::size_t>(id) >= items_.size() || !items_[id]) return;
  items_[id]->frame->SetMatrix(world);
  items_[id]->changed = true;
}

void Render3D::RemoveMesh(int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= items_.size() || !items_[id]) return;
  // The rectangle has to be invalidated now, since the item is gone by the next PrepareFrame.
  Dirty(items_[id]->rect);
  const auto at = std::find(order_.begin(), order_.end(), id);
  // A still mesh is part of the kept picture, so its area there turns stale. Lowering the count
  // matches the shift made by the erase below: with three still meshes, removing the second leaves
  // the other two still.
  if (static_cast<std::size_t>(at - order_.begin()) < still_count_) {
    stale_.Union(items_[id]->rect);
    --still_count_;
  }
  items_[id].reset();
  free_ids_.push_back(id);
  order_.erase(at);
}

plat::Rect Render3D::MeshRect(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= items_.size() || !items_[id]) return {};
  return items_[id]->rect;
}

void Render3D::SetCamera(Vector3 eye, Vector3 target, Vector3 up) {
  eye_ = eye, target_ = target, up_ = up;
  camera_changed_ = true;
}

// The scene holds these values, and PrepareFrame builds the projection from them again whenever
// the camera has changed.
void Render3D::SetClipPlanes(float near_z, float far_z, float fov) {
  scene_.nearPlane = near_z, scene_.farPlane = far_z, scene_.fieldOfView = fov;
  projection_ = ProjectionMatrix(near_z, far_z, fov);
  scene_.SetProjection(&projection_, 0);
  camera_changed_ = true;
}

void Render3D::SetViewport(const plat::Rect& r) {
  screen_ = r;
  const int w = r.right - r.left, h = r.bottom - r.top;
  screen_matrix_ = identityMatrix;
  screen_matrix_.e[0] = static_cast<float>(w / 2);
  // This comes to about -w/2, so a unit covers as many pixels down as across, and the minus turns
  // y upwards. A 640 by 480 view at the origin gets scales 320 and -320 around the centre (320,
  // 240).
  screen_matrix_.e[5] = h == 0 ? 0.0f : static_cast<float>(-h / 2) * static_cast<float>(w) / static_cast<float>(h);
  screen_matrix_.e[12] = static_cast<float>(r.left + w / 2);
  screen_matrix_.e[13] = static_cast<float>(r.top + h / 2);
  viewport_->SetRect(r.left, r.top, r.right, r.bottom);
  camera_changed_ = true;
}

void Render3D::SetAmbientLight(float r, float g, float b) {
  // Clamping keeps a channel from spilling into its neighbour; the fraction is dropped, so 0.5
  // gives 127.
  const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  ambient_ = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
  lighting_changed_ = true;
}

// Gives null for a slot out of range or already taken. The light stays owned here, and the pointer
// holds until DeleteLight or the destructor.
Light* Render3D::CreateLight(int slot) {
  if (slot < 0 || slot >= static_cast<int>(lights_.size()) || lights_[slot]) return nullptr;
  lights_[slot] = std::make_unique<Light>();
  lights_[slot]->Description().direction = {0, 0, 1};
  viewport_->AddLight(lights_[slot].get());
  lighting_changed_ = true;
  return lights_[slot].get();
}

// The area the light leaves dark is found later from the copy made by KeepDrawnLights, so the
// light itself can go at once.
void Render3D::DeleteLight(int slot) {
  if (slot < 0 || slot >= static_cast<int>(lights_.size())) return;
  lights_[slot].reset();
  lighting_changed_ = true;
}

void Render3D::Dirty(const plat::Rect& r) {
  const plat::Rect cut = plat::RectIntersection(r, screen_);
  if (!plat::RectIsEmpty(cut)) invalid_.Union(cut);
}

// Asks for a redraw but leaves stale_ alone: the still scene's copy remains good and can be put
// back there.
void Render3D::InvalidateRegion(const plat::Region& region) {
  for (const plat::Rect& r : region.Rects()) Dirty(r);
}

// The whole copy counts as stale either way; switching off also frees its memory.
void Render3D::KeepStillScene(bool on) {
  keep_still_ = on;
  stale_.SetRect(screen_);
  if (!on) {
    still_ = StillScene{};
    still_count_ = 0;
  }
}

// Takes the mesh at this place and all still ones after it out of the still scene, which must stay
// an unbroken start of the draw order. With five still meshes, a move at place 2 leaves two. It
// has to run before the rectangles are projected anew, as the kept picture shows the meshes at
// their old ones.
void Render3D::ReleaseStill(std::size_t place) {
  for (std::size_t k = place; k < still_count_; ++k) stale_.Union(ItemAt(k).rect);
  still_count_ = place;
}

plat::Rect Render3D::Project(const Item& item) const {
  if (item.mesh->Vertices().empty()) return {};
  const Matrix4 world_view = Product(item.frame->World(), view_);
  return ProjectBoundingBox(item.mesh->Bounds(), world_view, projection_, screen_matrix_, screen_, scene_.nearPlane);
}

// Gathers all changes since the last frame into invalid_ and returns it. The reference shows an
// empty region once DrawFrame has run.
const plat::Region& Render3D::PrepareFrame() {
  const bool all = camera_changed_;
  if (camera_changed_) {
    view_ = ViewMatrix(eye_, target_, up_);
    projection_ = ProjectionMatrix(scene_.nearPlane, scene_.farPlane, scene_.fieldOfView);
    viewport_->SetViewMatrix(view_);
    scene_.SetProjection(&projection_, 0);
  }
  // A change of point or spot lights alone redraws where they reach.
  plat::Region lit;
  // LightChangeRegion is asked only if nothing else already forces a full redraw; its false means
  // the lights do too.
  view_redrawn_ = camera_changed_ || whole_view_changed_ || (lighting_changed_ && !LightChangeRegion(&lit));
  if (view_redrawn_) {
    Dirty(screen_);
    stale_.SetRect(screen_);
  } else if (!lit.Empty()) {
    InvalidateRegion(lit);
    stale_.Union(lit);
  }
  // A light on the move is likely to move again: what it lights is not kept.
  lights_moving_ = !lit.Empty();
  // Must follow the comparison above, which needs the lights as they were last drawn.
  if (lighting_changed_) KeepDrawnLights();
  whole_view_changed_ = lighting_changed_ = false;
  for (std::size_t place = 0; place < order_.size(); ++place) {
    Item& item = ItemAt(place);
    if (item.changed) {
      // A mesh that changes in frame n counts from 0 and reaches 8 in frame n + 8, when the loop
      // below can take it in.
      item.quiet_frames = 0;
      if (place < still_count_) ReleaseStill(place);
    } else if (item.quiet_frames < kStillFrames) {
      ++item.quiet_frames;
    }
    if (!all && !item.changed) continue;
    // Both rectangles are needed: the old one to wipe the mesh from where it was, the new one to
    // draw it.
    Dirty(item.rect);
    item.frame->UpdateWorldMatrix();
    item.rect = Project(item);
    Dirty(item.rect);
    item.changed = false;
  }
  // Meshes that have held still join the still scene in their order; it
  // takes them in where it is next redrawn.
  while (still_count_ < order_.size() && ItemAt(still_count_).quiet_frames >= kStillFrames) {
    stale_.Union(ItemAt(still_count_).rect);
    ++still_count_;
  }
  camera_changed_ = false;
  return invalid_;
}

// Copies the descriptions, so a light since altered or deleted can still be compared with what was
// drawn.
void Render3D::KeepDrawnLights() {
  for (std::size_t i = 0; i < lights_.size(); ++i) {
    drawn_light_set_[i] = lights_[i] != nullptr;
    if (lights_[i]) drawn_lights_[i] = static_cast<const Light&>(*lights_[i]).Description();
  }
  drawn_ambient_ = ambient_;
  drawn_lights_known_ = true;
}

// Collects in out the screen rows whose shading the changed lights can alter. False means the
// whole view must be redrawn: nothing is known of the last lights, the ambient light changed, or a
// changed active light is neither point nor spot.
bool Render3D::LightChangeRegion(plat::Region* out) {
  if (!drawn_lights_known_ || drawn_ambient_ != ambient_) return false;
  std::vector<MeshBounds> reach;
  for (std::size_t i = 0; i < lights_.size(); ++i) {
    const plat::D3DLight2* now = lights_[i] ? &static_cast<const Light&>(*lights_[i]).Description() : nullptr;
    const plat::D3DLight2* was = drawn_light_set_[i] ? &drawn_lights_[i] : nullptr;
    if (!now && !was) continue;
    if (now && was && std::memcmp(now, was, sizeof *now) == 0) continue;
    // Both states count: the old reach loses the light and the new one gains it.
    for (const plat::D3DLight2* l : {was, now}) {
      if (!l || !Active(*l)) continue;
      if (l->type != plat::D3DLightType::kPoint && l->type != plat::D3DLightType::kSpot) return false;
      reach.push_back(LightReach(*l));
    }
  }
  // Only inactive lights changed, or none, so the picture stays as it is.
  if (reach.empty()) return true;
  // A triangle with a corner the light reaches takes a new shade over all of it.
  for (const int id : order_) {
    const Item& item = *items_[static_cast<std::size_t>(id)];
    const std::vector<MeshVertex>& v = item.mesh->Vertices();
    if (v.empty() || plat::RectIsEmpty(item.rect)) continue;
    const Matrix4& m = item.frame->World();
    const MeshBounds box = WorldBounds(item.mesh->Bounds(), m);
    // A cheap box test that spares most work on meshes far from the lights, before each vertex is
    // transformed.
    if (std::none_of(reach.begin(), reach.end(), [&](const MeshBounds& r) { return Meet(r, box); })) continue;
    corner_world_.resize(v.size());
    corner_lit_.resize(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
      const V4 w = Transform(m, v[k].x, v[k].y, v[k].z);
      corner_world_[k] = {w.x, w.y, w.z};
      corner_lit_[k] = std::any_of(reach.begin(), reach.end(),
                                   [&](const MeshBounds& r) { return Inside(r, w.x, w.y, w.z); });
    }
    MeshBounds shaded{INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (std::size_t p = 0; p < item.mesh->PartCount(); ++p) {
      const std::vector<std::uint16_t>& idx = item.mesh->GetPart(p)->Indices();
      for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        if (!corner_lit_[idx[t]] && !corner_lit_[idx[t + 1]] && !corner_lit_[idx[t + 2]]) continue;
        for (int c = 0; c < 3; ++c) {
          const Vector3& w = corner_world_[idx[t + c]];
          shaded.minX = std::min(shaded.minX, w.x), shaded.maxX = std::max(shaded.maxX, w.x);
          shaded.minY = std::min(shaded.minY, w.y), shaded.maxY = std::max(shaded.maxY, w.y);
          shaded.minZ = std::min(shaded.minZ, w.z), shaded.maxZ = std::max(shaded.maxZ, w.z);
        }
      }
    }
    // No triangle had a lit corner, so the box is still inverted.
    if (!(shaded.minX <= shaded.maxX)) continue;
    // Whole rows: a span's shades step from where it starts, so rows cut
    // short at a rectangle's side could differ from the whole view's.
    const plat::Rect r = ProjectBoundingBox(shaded, view_, projection_, screen_matrix_, screen_, scene_.nearPlane);
    if (!plat::RectIsEmpty(r)) out->Union(plat::Rect{screen_.left, r.top, screen_.right, r.bottom});
  }
  return true;
}

// Tells whether the kept copy may be used this frame. When the target's size or format differs
// from the copy's, it also drops the copy and marks the whole view stale; CopyStill allocates the
// new one.
bool Render3D::StillSceneUsable() {
  const plat::RasterTarget& t = device_.RenderTarget();
  const plat::DepthTarget* z = device_.DepthBuffer();
  // Uncleared colour or Z carries what was there before into the picture.
  if (!keep_still_ || !clear_target_ || (z && !scene_.clearZ) || !t.pixels) return false;
  const int colour_bytes = t.format == plat::RasterFormat::kRgb565 ? 2 : 4;
  const int depth_bytes = !z ? 0 : z->format == plat::DepthFormat::kZ16 ? 2 : 4;
  if (still_.width != t.width || still_.height != t.height || still_.format != t.format ||
      still_.colour_bytes != colour_bytes || still_.depth_bytes != depth_bytes) {
    still_ = StillScene{t.width, t.height, t.format, colour_bytes, depth_bytes, {}, {}};
    stale_.SetRect(screen_);
  }
  return true;
}

// Copies colour and Z between the target and the kept scene: to the copy if save is set, back to
// the target otherwise. Z has to come along so that meshes drawn afterwards are still hidden
// behind the still ones.
void Render3D::CopyStill(const plat::Region& region, bool save) {
  if (region.Empty()) return;
  const plat::RasterTarget& t = device_.RenderTarget();
  const plat::DepthTarget* z = device_.DepthBuffer();
  const auto w = static_cast<std::size_t>(still_.width), h = static_cast<std::size_t>(still_.height);
  if (still_.colour.empty()) {
    still_.colour.resize(w * h * static_cast<std::size_t>(still_.colour_bytes));
    still_.depth.resize(w * h * static_cast<std::size_t>(still_.depth_bytes));
  }
  const auto copy = [save](std::uint8_t* target, std::uint8_t* kept, std::size_t n) {
    if (save) std::memcpy(kept, target, n);
    else std::memcpy(target, kept, n);
  };
  for (const plat::Rect& rect : region.Rects()) {
    const plat::Rect r = plat::RectIntersection(rect, {0, 0, still_.width, still_.height});
    if (plat::RectIsEmpty(r)) continue;
    const auto x = static_cast<std::size_t>(r.left), n = static_cast<std::size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) {
      const auto row = static_cast<std::size_t>(y);
      const std::size_t cb = static_cast<std::size_t>(still_.colour_bytes);
      // The target's rows are pitch bytes apart while the copy's are packed. At 640 pixels of 2
      // bytes, x = 10 and y = 3 lies at (3 * 640 + 10) * 2 = 3860 in the copy.
      copy(static_cast<std::uint8_t*>(t.pixels) + static_cast<std::ptrdiff_t>(y) * t.pitch + x * cb,
           &still_.colour[(row * w + x) * cb], n * cb);
      if (!z) continue;
      const std::size_t db = static_cast<std::size_t>(still_.depth_bytes);
      copy(static_cast<std::uint8_t*>(z->pixels) + static_cast<std::ptrdiff_t>(y) * z->pitch + x * db,
           &still_.depth[(row * w + x) * db], n * db);
    }
  }
}

// Draws the places from up to but not including to, relying on the rectangles PrepareFrame
// projected.
void Render3D::DrawMeshes(std::size_t from, std::size_t to, const plat::Region& region) {
  if (from >= to || region.Empty()) return;
  // Each mesh is cut to the region's rectangles it meets, so its triangles
  // are tested against those alone.
  for (std::size_t place = from; place < to; ++place) {
    const Item& item = ItemAt(place);
    if (plat::RectIsEmpty(item.rect)) continue;
    meeting_.clear();
    for (const plat::Rect& r : region.Rects())
      if (!plat::RectIsEmpty(plat::RectIntersection(r, item.rect))) meeting_.push_back(r);
    if (meeting_.empty()) continue;
    device_.SetScissorRects(meeting_.data(), meeting_.size());
    device_.SetTransform(plat::D3DTransformState::kWorld, ToDevice(item.frame->World()));
    item.mesh->Draw(device_);
  }
  // Later drawing on the device must not stay cut to the last mesh's rectangles.
  device_.ClearScissorRects();
}

void Render3D::DrawFrame() {
  if (invalid_.Empty()) return;
  device_.SetLightState(plat::D3DLightState::kAmbient, ambient_);
  for (auto& light : lights_)
    if (light) light->Commit();
  // A change since PrepareFrame (or a view that cannot keep it) leaves
  // nothing of the still scene to use; the next frame draws all of it.
  const bool still = StillSceneUsable();
  // PrepareFrame clears this flag, so here it means a light changed after it; the next
  // PrepareFrame then redraws everything.
  if (lighting_changed_) whole_view_changed_ = true;
  if (!still || whole_view_changed_) stale_.SetRect(screen_);
  // Where the still scene is stale the view is cleared and its meshes drawn
  // (and kept, unless the whole view changed or a light moved this frame);
  // elsewhere it is put back. The other meshes are drawn over both.
  plat::Region fresh = invalid_, kept = invalid_;
  fresh.Intersect(stale_);
  kept.Subtract(stale_);
  // Without a usable copy no mesh counts as still, and the second DrawMeshes call below draws them
  // all.
  const std::size_t lead = still ? still_count_ : 0;
  if (viewport_->Apply() && viewport_->ClearRegion(&fresh, 1.0f, scene_.clearZ != 0, clear_target_, 0xFF000000) &&
      device_.BeginScene()) {
    DrawMeshes(0, lead, fresh);
    // The copy has to be saved before the other meshes are drawn, or they would be caught in the
    // still picture. When it is not saved the area stays stale and is drawn again next time.
    if (still && !view_redrawn_ && !lights_moving_) {
      CopyStill(fresh, true);
      stale_.Subtract(fresh);
    }
    if (still) CopyStill(kept, false);
    DrawMeshes(lead, order_.size(), invalid_);
    if (!device_.EndScene()) {
      // After a failed end of scene the saved pixels cannot be relied on, so the whole copy is
      // given up.
      stale_.SetRect(screen_);
      scene_.OnDeviceLost();
    }
  }
  invalid_.Clear();
}
