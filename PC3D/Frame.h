// Frames: a tree of transforms carrying visuals (meshes), and the camera rig.
#pragma once
#include <vector>

#include "PC3D/Matrix.h"
#include "PC3D/PC3DBase.h"

class Mesh;

class Frame {
 public:
  explicit Frame(Frame* parent = nullptr);
  // Leaves the parent and deletes the children.
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // An explicit local matrix, kept by UpdateLocalMatrix.
  void SetMatrix(const Matrix4& m);
  void UpdateLocalMatrix();
  // world = local * the parent's world (identity ancestors add nothing).
  void UpdateWorldMatrix();
  // Marks this frame's local and world matrices and its descendants' world
  // matrices out of date.
  void MarkDirty();

  const Matrix4& Local() const { return local_; }
  const Matrix4& World() const { return world_; }
  bool LocalDirty() const { return local_dirty_; }
  bool WorldDirty() const { return world_dirty_; }
  bool LocalIsIdentity() const { return local_is_identity_; }

  Frame* Parent() const { return parent_; }
  const PtrList<Frame>& Children() const { return children_; }

  // Visuals, newest first; GetVisual walks i steps and stops at the oldest.
  void AddVisual(Mesh* mesh) { visuals_.insert(visuals_.begin(), mesh); }
  std::size_t GetVisualCount() const { return visuals_.size(); }
  Mesh* GetVisual(std::size_t i) const;

 private:
  void MarkWorldDirty();
  Frame* parent_;
  PtrList<Frame> children_{4};
  std::vector<Mesh*> visuals_;
  Matrix4 explicit_ = identityMatrix;
  bool has_explicit_ = false;
  Matrix4 local_ = identityMatrix;
  Matrix4 world_ = identityMatrix;
  bool local_dirty_ = true, world_dirty_ = true, local_is_identity_ = true;
};

// The camera: the frame the view is taken from.
struct CameraRig {
  Frame* currentFrame = nullptr;
};
