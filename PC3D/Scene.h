// What the 3D layer draws into one viewport: the viewport, the root and
// camera frames, the materials bound to the viewport and the projection.
#pragma once
#include <cstdint>

#include "PC3D/Frame.h"
#include "PC3D/PC3DBase.h"
#include "PC3D/Texture.h"
#include "PC3D/Viewport.h"

class Mesh;
class Surface;

class Scene : public PC3DObject {
 public:
  // Projection 1 to 5000 over pi/4, and a white default material.
  explicit Scene(plat::D3DDevice& device);
  virtual ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  virtual void CreateDefaultMaterial();
  // Each empties its list from the last entry, deleting what it removes;
  // ReleaseMaterials deletes the default material too.
  virtual void ReleaseLights();
  virtual void ReleaseMaterials();
  virtual void ReleaseSurfaces();
  virtual void ReleaseMeshes();
  // Binds each material, then the default one, that is not yet bound to
  // the scene's viewport.
  virtual void BindMaterials();
  virtual int OnDeviceLost() { return 0; }
  virtual int SetViewport(Viewport* viewport) = 0;
  // The device's projection transform; 1 when the device takes it.
  int SetProjection(const Matrix4* projection, int reserved);

  Viewport* viewport = nullptr;
  Frame* rootFrame = nullptr;
  Frame* cameraFrame = nullptr;
  Material* defaultMaterial = nullptr;
  int statistics = 0;
  plat::D3DDevice* boundDevice = nullptr;
  PtrList<Mesh> meshes{8};
  PtrList<Light> lights{8};
  PtrList<Material> materials{8};
  PtrList<Surface> surfaces{8};
  float nearPlane = 1.0f;
  float farPlane = 5000.0f;
  float fieldOfView = 0.7853982f;
  int clearZ = 0;

 protected:
  plat::D3DDevice& device_;
};

// The engine 3D renderer's scene: clears Z, lists its default material and
// has a root frame. Setting the viewport binds materials and sends no
// projection; the renderer sends its own.
class LI_REND3D_SceneClass : public Scene {
 public:
  explicit LI_REND3D_SceneClass(plat::D3DDevice& device);
  ~LI_REND3D_SceneClass() override;
  int SetViewport(Viewport* viewport) override;
  void SetCameraFrame(const CameraRig& rig) { cameraFrame = rig.currentFrame; }
};
