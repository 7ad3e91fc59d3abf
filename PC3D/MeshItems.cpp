/*
 * Turns a loaded HMD block into an item whose whole data is one Mesh pointer, and deletes the mesh
 * through that pointer when the item is unloaded.
 */
#include "PC3D/MeshItems.h"

#include <cstring>
#include <new>
#include <span>

#include "PC3D/Mesh.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"

namespace {

void* AfterLoadHmd(LE_DATA_NodeRecord* node, void* data) {
  auto* mesh = new (std::nothrow) Mesh();
  if (!mesh) return nullptr;
  if (mesh->LoadHmd(std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), node->current_size)) != 1) {
    delete mesh;
    return nullptr;
  }
  void* item = LE_MEMORY_DataAlloc(sizeof mesh);
  if (!item) {
    delete mesh;
    return nullptr;
  }
  std::memcpy(item, &mesh, sizeof mesh);
  // The node is changed only once nothing can fail any more, so a refused block leaves its type
  // and size as they were.
  node->current_type = LE_DATA_DataMESHX;
  node->current_size = sizeof mesh;
  return item;
}

void* BeforeUnloadMesh(LE_DATA_NodeRecord*, void* data) {
  delete PC3DMeshOfItem(data);
  std::memset(data, 0, sizeof(Mesh*));
  return data;
}

}  // namespace

Mesh* PC3DMeshOfItem(const void* data) {
  if (!data) return nullptr;
  Mesh* mesh;
  std::memcpy(&mesh, data, sizeof mesh);
  return mesh;
}

void PC3DInstallMeshItems() {
  data_after_load_hooks[LE_DATA_DataHMD] = AfterLoadHmd;
  data_before_unload_hooks[LE_DATA_DataMESHX] = BeforeUnloadMesh;
}
