#include "PC3D/Render3D.h"

#include <algorithm>
#include <cmath>

namespace {

struct V4 {
  float x, y, z, w;
};
V4 Transform(const Matrix4& m, float x, float y, float z) {
  return {x * m.e[0] + y * m.e[4] + z * m.e[8] + m.e[12], x * m.e[1] + y * m.e[5] + z * m.e[9] + m.e[13],
          x * m.e[2] + y * m.e[6] + z * m.e[10] + m.e[14], x * m.e[3] + y * m.e[7] + z * m.e[11] + m.e[15]};
}

}  // namespace

plat::Rect ProjectBoundingBox(const MeshBounds& b, const Matrix4& world_view, const Matrix4& projection,
                              const Matrix4& screen, const plat::Rect& screen_rect, float near_z) {
  V4 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = Transform(world_view, (i & 1) ? b.maxX : b.minX, (i & 2) ? b.maxY : b.minY,
                           (i & 4) ? b.maxZ : b.minZ);
  std::vector<V4> kept;
  for (const V4& c : corners)
    if (c.z >= near_z) kept.push_back(c);
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int j = i | bit;
      if (j == i) continue;
      const V4 &a = corners[i], &c = corners[j];
      if ((a.z < near_z) == (c.z < near_z)) continue;
      const float t = (near_z - a.z) / (c.z - a.z);
      kept.push_back({a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, near_z, 1});
    }
  if (kept.empty()) return {};
  float lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  for (const V4& v : kept) {
    const V4 p = Transform(projection, v.x, v.y, v.z);
    if (!(p.w > 0)) continue;
    const float sx = p.x / p.w * screen.e[0] + screen.e[12];
    const float sy = p.y / p.w * screen.e[5] + screen.e[13];
    lo_x = std::min(lo_x, sx), hi_x = std::max(hi_x, sx);
    lo_y = std::min(lo_y, sy), hi_y = std::max(hi_y, sy);
  }
  if (!(lo_x <= hi_x) || !(lo_y <= hi_y)) return {};
  const auto clamp = [](float v) { return static_cast<std::int32_t>(std::clamp(v, -1e9f, 1e9f)); };
  const plat::Rect r{clamp(lo_x) - 1, clamp(lo_y) - 1, clamp(hi_x) + 2, clamp(hi_y) + 2};
  return plat::RectIntersection(r, screen_rect);
}

Render3D::Render3D(plat::D3DDevice& device, const plat::Rect& screen, Scene& scene)
    : device_(device), scene_(scene), screen_(screen) {
  viewport_ = std::make_unique<Viewport>(device_, screen.left, screen.top, screen.right - screen.left,
                                         screen.bottom - screen.top);
  scene_.SetViewport(viewport_.get());
  SetViewport(screen);
}

Render3D::~Render3D() {
  for (auto& light : lights_) light.reset();
  items_.clear();
  scene_.viewport = nullptr;
}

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
  order_.push_back(id);
  return id;
}

void Render3D::MoveMesh(int id, const Matrix4& world) {
  if (id < 0 || static_cast<std::size_t>(id) >= items_.size() || !items_[id]) return;
  items_[id]->frame->SetMatrix(world);
  items_[id]->changed = true;
}

void Render3D::RemoveMesh(int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= items_.size() || !items_[id]) return;
  Dirty(items_[id]->rect);
  items_[id].reset();
  free_ids_.push_back(id);
  order_.erase(std::find(order_.begin(), order_.end(), id));
}

plat::Rect Render3D::MeshRect(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= items_.size() || !items_[id]) return {};
  return items_[id]->rect;
}

void Render3D::SetCamera(Vector3 eye, Vector3 target, Vector3 up) {
  eye_ = eye, target_ = target, up_ = up;
  camera_changed_ = true;
}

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
  screen_matrix_.e[5] = h == 0 ? 0.0f : static_cast<float>(-h / 2) * static_cast<float>(w) / static_cast<float>(h);
  screen_matrix_.e[12] = static_cast<float>(r.left + w / 2);
  screen_matrix_.e[13] = static_cast<float>(r.top + h / 2);
  viewport_->SetRect(r.left, r.top, r.right, r.bottom);
  camera_changed_ = true;
}

void Render3D::SetAmbientLight(float r, float g, float b) {
  const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  ambient_ = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
  lighting_changed_ = true;
}

Light* Render3D::CreateLight(int slot) {
  if (slot < 0 || slot >= static_cast<int>(lights_.size()) || lights_[slot]) return nullptr;
  lights_[slot] = std::make_unique<Light>();
  lights_[slot]->Description().direction = {0, 0, 1};
  viewport_->AddLight(lights_[slot].get());
  lighting_changed_ = true;
  return lights_[slot].get();
}

void Render3D::DeleteLight(int slot) {
  if (slot < 0 || slot >= static_cast<int>(lights_.size())) return;
  lights_[slot].reset();
  lighting_changed_ = true;
}

void Render3D::Dirty(const plat::Rect& r) {
  const plat::Rect cut = plat::RectIntersection(r, screen_);
  if (!plat::RectIsEmpty(cut)) invalid_.Union(cut);
}

void Render3D::InvalidateRegion(const plat::Region& region) {
  for (const plat::Rect& r : region.Rects()) Dirty(r);
}

plat::Rect Render3D::Project(const Item& item) const {
  if (item.mesh->Vertices().empty()) return {};
  const Matrix4 world_view = Product(item.frame->World(), view_);
  return ProjectBoundingBox(item.mesh->Bounds(), world_view, projection_, screen_matrix_, screen_, scene_.nearPlane);
}

const plat::Region& Render3D::PrepareFrame() {
  const bool all = camera_changed_;
  if (camera_changed_) {
    view_ = ViewMatrix(eye_, target_, up_);
    projection_ = ProjectionMatrix(scene_.nearPlane, scene_.farPlane, scene_.fieldOfView);
    viewport_->SetViewMatrix(view_);
    scene_.SetProjection(&projection_, 0);
  }
  if (camera_changed_ || lighting_changed_) Dirty(screen_);
  for (const int id : order_) {
    const auto& item = items_[static_cast<std::size_t>(id)];
    if (!all && !item->changed) continue;
    Dirty(item->rect);
    item->frame->UpdateWorldMatrix();
    item->rect = Project(*item);
    Dirty(item->rect);
    item->changed = false;
  }
  camera_changed_ = false;
  return invalid_;
}

void Render3D::DrawFrame() {
  if (invalid_.Empty()) return;
  device_.SetLightState(plat::D3DLightState::kAmbient, ambient_);
  for (auto& light : lights_)
    if (light) light->Commit();
  lighting_changed_ = false;
  if (viewport_->Apply() && viewport_->ClearRegion(&invalid_, 1.0f, scene_.clearZ != 0, clear_target_, 0xFF000000) &&
      device_.BeginScene()) {
    const auto& rects = invalid_.Rects();
    device_.SetScissorRects(rects.data(), rects.size());
    for (const int id : order_) {
      const auto& item = items_[static_cast<std::size_t>(id)];
      if (plat::RectIsEmpty(item->rect) || !invalid_.Intersects(item->rect)) continue;
      device_.SetTransform(plat::D3DTransformState::kWorld, ToDevice(item->frame->World()));
      item->mesh->Draw(device_);
    }
    device_.ClearScissorRects();
    if (!device_.EndScene()) scene_.OnDeviceLost();
  }
  invalid_.Clear();
}
