/*
 * Holds and frees what one 3D view draws with. The lights, materials, surfaces and meshes in its
 * lists belong to the scene and are deleted with it. Setting the viewport stores it first and then
 * binds the materials, because binding compares each material's viewport with the stored one. The
 * projection goes straight to the device and is not kept here.
 */
#include "PC3D/Scene.h"

#include "PC3D/Mesh.h"
#include "PC3D/PC3D.h"

Scene::Scene(plat::D3DDevice& device) : device_(device) { Scene::CreateDefaultMaterial(); }

Scene::~Scene() {
  Scene::ReleaseLights();
  Scene::ReleaseMaterials();
  Scene::ReleaseSurfaces();
  Scene::ReleaseMeshes();
}

void Scene::CreateDefaultMaterial() { defaultMaterial = new Material(plat::D3DColorValue{1, 1, 1, 1}); }

namespace {
// Empties a list from its last entry, removing each before it is released.
template <typename T, typename F>
void Empty(PtrList<T>& list, F&& release) {
  while (list.GetCount() > 0) {
    const int last = list.GetCount() - 1;
    T* item = list[last];
    list.RemoveAt(static_cast<std::uint32_t>(last), false);
    release(item);
  }
}
}  // namespace

void Scene::ReleaseLights() {
  Empty(lights, [](Light* light) { delete light; });
}

void Scene::ReleaseMaterials() {
  Empty(materials, [](Material* material) { delete material; });
  delete defaultMaterial;
  defaultMaterial = nullptr;
}

void Scene::ReleaseSurfaces() {
  Empty(surfaces, [](Surface* surface) { delete surface; });
}

void Scene::ReleaseMeshes() {
  Empty(meshes, [](Mesh* mesh) { delete mesh; });
}

void Scene::BindMaterials() {
  const auto bind = [&](Material* material) {
    if (material && material->BoundViewport() != viewport) material->Bind(viewport, device_);
  };
  for (Material* material : materials) bind(material);
  bind(defaultMaterial);
}

int Scene::SetProjection(const Matrix4* projection, int) {
  // A null projection leaves the device's transform as it was and answers 0.
  if (!projection) return 0;
  return device_.SetTransform(plat::D3DTransformState::kProjection, ToDevice(*projection)) ? 1 : 0;
}

LI_REND3D_SceneClass::LI_REND3D_SceneClass(plat::D3DDevice& device) : Scene(device) {
  clearZ = 1;
  materials.Append(defaultMaterial);
  rootFrame = new Frame(nullptr);
}

LI_REND3D_SceneClass::~LI_REND3D_SceneClass() {
  // The default material is also an entry of the list, so it must leave before the base destructor
  // runs; ReleaseMaterials would otherwise delete it twice.
  materials.Remove(defaultMaterial);
  delete rootFrame;
  rootFrame = nullptr;
}

int LI_REND3D_SceneClass::SetViewport(Viewport* v) {
  viewport = v;
  BindMaterials();
  return 1;
}
