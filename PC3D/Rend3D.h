// The engine's 3D renderers: the sequencer's back end for its 3D elements.
// Each draws the mesh elements of the tree into its rectangle of the render
// target, redrawing only the screen rectangles that changed, and hands those
// rectangles to the renderers of its notify mask before any of them draws.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "PC3D/Render3D.h"
#include "TrevLib/L_Rend.h"

class Surface;

// A renderer's record of one of its elements.
struct LI_REND3D_ElementDataRecord {
  plat::Rect rect{};     // last drawn screen rectangle, cut to the renderer's
  Mesh* mesh = nullptr;  // 3D mesh elements: the locked item's mesh
  int item = -1;         // its place in the view
};

class LI_REND3D_RendererClass : public LI_REND_RendererClass {
 public:
  LI_REND3D_RendererClass() = default;
  ~LI_REND3D_RendererClass() override;

  // The objects are static: Destroy releases what the renderer holds and
  // never frees the object.
  LI_REND_RendererClass* Destroy(std::uint32_t flags) override;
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
  std::uint8_t GetCameraMode() override { return cameraMode; }
  LE_REND_Surface* GetSurface() override { return renderSurface; }
  int SetViewport(const plat::Rect* rect) override;
  // Mode 0: position, direction and up, then field of view, near and far
  // (floats in the three values). Modes 1-9 follow the element last started
  // with that notify code.
  int SetCamera(std::uint8_t mode, const LE_MATH_Vector3D* position, const LE_MATH_Vector3D* direction,
                const LE_MATH_Vector3D* up, std::uint32_t fov, std::uint32_t near_plane,
                std::uint32_t far_plane) override;
  int Unregister() override;

  int Setup(std::uint8_t n, const plat::Rect& rect, LE_REND_Surface* render_surface, LE_REND_Surface* primary_surface,
            std::uint8_t notify_mask);
  bool IsSetUp() const { return view != nullptr; }
  LI_REND3D_ElementDataRecord* Record(const LE_SEQNCR_ElementRecord* element) const;
  void SetCameraVectors(const Vector3& position, const Vector3& direction, const Vector3& up);

  plat::Rect screenRect{};
  // The part of earlier rectangles the view no longer covers: cleared and
  // handed to the notify mask by the next PrepareFrame, shown by DrawFrame.
  plat::Region givenUp, givenUpShown;
  LE_REND_Surface* renderSurface = nullptr;
  LE_REND_Surface* primarySurface = nullptr;
  std::uint8_t cameraMode = 0;
  std::uint8_t notifyMask = 0;
  Vector3 cameraPosition{0, 0, -320}, cameraDirection{0, 0, 1}, cameraUp{0, 1, 0};
  std::unique_ptr<plat::D3DDevice> device;
  void* targetPixels = nullptr;     // the memory the device draws into
  std::vector<std::uint8_t> depth;  // the Z buffer, the render target's size
  // The scene holds the projection and the clear-Z flag; the view draws.
  std::unique_ptr<LI_REND3D_SceneClass> scene;
  std::unique_ptr<Render3D> view;
  // The rig's current frame is the scene's camera frame.
  std::unique_ptr<Frame> cameraFrame;
  CameraRig cameraRig;
  // The camera element's pose at the last follow: nothing is done while it holds.
  bool followed = false;
  float followedFov = 0;
  LE_MATH_Matrix3D followedMatrix{};

 private:
  void FollowCameraElement();
  // The render target's memory moves with a flip: the device follows it.
  void FollowTarget();
  // A white one-pixel frame just inside the rectangle of every mesh element
  // with the outline flag (16, 24 and 32 bits; cut to the target).
  void DrawOutlines(LE_SEQNCR_ElementRecord* root);
  void Release();
};

extern LI_REND3D_RendererClass rend3d_renderers[LE_REND_RENDERER_COUNT];

// The quality switches the renderers draw with: dithering, and stage 0's
// filters in textureFilter. A renderer set up later starts with them.
extern int rend3d_dithering;
// Gives every set-up renderer's device the current switches.
void LI_REND3D_ApplyQuality();

// The software device's target format of a surface's pixel format (RGB 565
// or 32-bit XRGB); false for any other.
bool LI_REND3D_RasterFormatOf(const plat::PixelFormat& format, plat::RasterFormat& out);

int LI_REND3D_InitSystem();
int LI_REND3D_RemoveSystem();
int LE_REND3D_InitRenderer(int number, int left, int top, int right, int bottom, LE_REND_Surface* render_surface,
                           LE_REND_Surface* primary_surface, std::uint8_t notify_mask);
int LE_REND3D_SetViewport(int number, const plat::Rect* rect);
int LE_REND3D_SetClipPlanes(int number, float near_plane, float far_plane);
void LE_REND3D_SetClearTarget(int number, int clear);
// The picture is copied into the viewport's background; the surface stays the caller's.
int LE_REND3D_SetBackground(int number, Surface* surface, int force);
void LE_REND3D_SetAmbientLight(int number, const float* rgb);
int LE_REND3D_CreateLight(int number, int index);
int LE_REND3D_DeleteLight(int number, int index);
int LE_REND3D_SetLightType(int number, int index, int type);
int LE_REND3D_SetLightColour(int number, int index, const float* rgba);
int LE_REND3D_SetLightPosition(int number, int index, const Vector3* position);
int LE_REND3D_SetLightDirection(int number, int index, const Vector3* direction);
int LE_REND3D_SetLightAttenuation(int number, int index, const Vector3* attenuation);
int LE_REND3D_SetLightRange(int number, int index, float range);
int LE_REND3D_SetLightFalloff(int number, int index, float falloff);
int LE_REND3D_SetLightPhi(int number, int index, float phi);
int LE_REND3D_SetLightTheta(int number, int index, float theta);
int LE_REND3D_SetLightFlags(int number, int index, int flags);
Vector3* LE_REND3D_GetCameraPosition(Vector3* out, int number);
Vector3* LE_REND3D_GetCameraDirection(Vector3* out, int number);
Vector3* LE_REND3D_GetCameraUp(Vector3* out, int number);
