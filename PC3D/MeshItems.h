// Mesh items of the data module: a loaded HMD block becomes a mesh item
// holding the Mesh's pointer; unloading it deletes the mesh.
#pragma once

class Mesh;

// Installs the conversions (after the data module's start-up).
void PC3DInstallMeshItems();
// The mesh of a loaded mesh item's data, or null.
Mesh* PC3DMeshOfItem(const void* data);
