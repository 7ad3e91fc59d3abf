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

  // Drawn again there (the picture it shows stays the view's own: what
  // others drew under a view that clears its target does not show).
  void InvalidateRegion(const plat::Region& region);
  // The device's render or texture states changed: the whole view is drawn again.
  void DeviceStateChanged() { whole_view_changed_ = true; }
  // The still scene is kept (on by default) while camera and lights hold:
  // the target's colour and Z after the leading meshes that have not
  // changed for a while, put back where the view is redrawn, with only the
  // other meshes drawn over it. Off, every redraw clears and draws all.
  void KeepStillScene(bool on);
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
    int quiet_frames = 0;  // frames prepared since it last changed
  };
  // A copy of part of the target (colour and Z), the target's size.
  struct StillScene {
    int width = 0, height = 0;
    plat::RasterFormat format{};
    int colour_bytes = 0, depth_bytes = 0;  // per pixel
    std::vector<std::uint8_t> colour, depth;
  };
  void Dirty(const plat::Rect& r);
  plat::Rect Project(const Item& item) const;
  Item& ItemAt(std::size_t place) const { return *items_[static_cast<std::size_t>(order_[place])]; }
  // The leading meshes from `place` on leave the still scene.
  void ReleaseStill(std::size_t place);
  // Whether the still scene can stand for the cleared view with its leading
  // meshes; its buffers follow the target (all of it stale when they change).
  bool StillSceneUsable();
  void CopyStill(const plat::Region& region, bool save);
  void DrawMeshes(std::size_t from, std::size_t to, const plat::Region& region);
  // Where the lights' change since the last frame shows: false when it may
  // show anywhere (ambient or a directional light changed), else the screen
  // rectangles of the triangles a changed point or spot light reaches, as
  // it was or as it is, in *out.
  bool LightChangeRegion(plat::Region* out);
  void KeepDrawnLights();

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
  // The lights as the view was last drawn with them.
  std::array<plat::D3DLight2, 4> drawn_lights_{};
  std::array<bool, 4> drawn_light_set_{};
  std::uint32_t drawn_ambient_ = 0;
  bool drawn_lights_known_ = false;
  std::vector<Vector3> corner_world_;  // a mesh's vertices in the world
  std::vector<char> corner_lit_;       // and whether a changed light reaches them
  std::vector<plat::Rect> meeting_;    // the rectangles a mesh is drawn in
  bool camera_changed_ = true, lighting_changed_ = true, clear_target_ = true, whole_view_changed_ = false;
  plat::Region invalid_;
  bool keep_still_ = true;
  bool view_redrawn_ = true;     // the whole view changed in this frame: nothing is kept
  bool lights_moving_ = false;   // a point or spot light changed in this frame
  std::size_t still_count_ = 0;  // the leading meshes of order_ in the still scene
  plat::Region stale_;           // where the still scene does not hold them
  StillScene still_;
};
