// The 3D view's drawing core: meshes placed in frames under a camera, the
// screen rectangles their changes cover, and redrawing only those.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "PC3D/Frame.h"
#include "PC3D/Mesh.h"
#include "PC3D/Scene.h"
#include "PC3D/Viewport.h"
#include "platform/region.h"

// The smallest screen rectangle holding a box's projection, widened by one
// pixel and cut to the screen; the part behind the near plane is cut away
// first (its crossings of the plane kept). Empty when nothing is in front.
plat::Rect ProjectBoundingBox(const MeshBounds& box, const Matrix4& world_view, const Matrix4& projection,
                              const Matrix4& screen, const plat::Rect& screen_rect, float near_z);

// The scene (on the same device) keeps the projection and the clear-Z flag
// and is handed the view's viewport; it outlives the view.
class Render3D {
 public:
  Render3D(plat::D3DDevice& device, const plat::Rect& screen, Scene& scene);
  ~Render3D();

  // A mesh drawn at a world matrix; the mesh stays the caller's.
  int AddMesh(Mesh* mesh, const Matrix4& world);
  void MoveMesh(int id, const Matrix4& world);
  void RemoveMesh(int id);
  plat::Rect MeshRect(int id) const;

  void SetCamera(Vector3 eye, Vector3 target, Vector3 up);
  // The device takes the new projection at once; the camera is marked
  // changed too, so the covered rectangles follow the new planes.
  void SetClipPlanes(float near_z, float far_z, float fov);
  float NearPlane() const { return scene_.nearPlane; }
  float FarPlane() const { return scene_.farPlane; }
  float FieldOfView() const { return scene_.fieldOfView; }
  const plat::Rect& Screen() const { return screen_; }
  void SetViewport(const plat::Rect& rect);
  void SetAmbientLight(float r, float g, float b);
  // Slots 0-3: null for another number or a slot in use.
  Light* CreateLight(int slot);
  void DeleteLight(int slot);
  Light* GetLight(int slot) const {
    return slot >= 0 && slot < static_cast<int>(lights_.size()) ? lights_[slot].get() : nullptr;
  }
  void LightsChanged() { lighting_changed_ = true; }
  void SetClearTarget(bool on) { clear_target_ = on; }
  bool ClearsTarget() const { return clear_target_; }
  Viewport& View() { return *viewport_; }

  void InvalidateRegion(const plat::Region& region);
  // Works out what changed; the returned region is what DrawFrame redraws.
  const plat::Region& PrepareFrame();
  const plat::Region& Invalid() const { return invalid_; }
  // Clears and redraws the invalid region (drawing cut to it), then empties it.
  void DrawFrame();

 private:
  struct Item {
    std::unique_ptr<Frame> frame;
    Mesh* mesh;
    plat::Rect rect{};
    bool changed = true;
  };
  void Dirty(const plat::Rect& r);
  plat::Rect Project(const Item& item) const;

  plat::D3DDevice& device_;
  Scene& scene_;
  plat::Rect screen_;
  std::unique_ptr<Viewport> viewport_;
  std::vector<std::unique_ptr<Item>> items_;  // null where removed
  std::vector<int> free_ids_;                 // the removed places, taken first
  std::vector<int> order_;                    // the meshes there are, in the order they came
  std::array<std::unique_ptr<Light>, 4> lights_;
  Vector3 eye_{0, 0, -320}, target_{0, 0, -319}, up_{0, 1, 0};
  Matrix4 view_ = identityMatrix, projection_ = identityMatrix, screen_matrix_ = identityMatrix;
  std::uint32_t ambient_ = 0xFFFFFFFF;
  bool camera_changed_ = true, lighting_changed_ = true, clear_target_ = true;
  plat::Region invalid_;
};
