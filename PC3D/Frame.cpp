/*
 * Keeps a tree of transforms in which a parent owns its children. SetMatrix stores a matrix and
 * marks the frame and its subtree out of date; UpdateWorldMatrix then climbs to the root and works
 * the world matrices out again on the way down, whatever the world flags say. It does not refresh
 * the frames below it.
 */
#include "PC3D/Frame.h"

#include <algorithm>

Frame::Frame(Frame* parent) : parent_(parent) {
  if (parent_) parent_->children_.Append(this);
}

Frame::~Frame() {
  if (parent_) parent_->children_.Remove(this);
  while (children_.GetCount() > 0) {
    Frame* child = children_[children_.GetCount() - 1];
    children_.RemoveAt(static_cast<std::uint32_t>(children_.GetCount() - 1), false);
    // Cleared first, so the child's destructor does not look for itself in this list.
    child->parent_ = nullptr;
    delete child;
  }
}

void Frame::SetMatrix(const Matrix4& m) {
  explicit_ = m;
  has_explicit_ = true;
  MarkDirty();
}

void Frame::UpdateLocalMatrix() {
  local_ = has_explicit_ ? explicit_ : identityMatrix;
  local_is_identity_ = SameMatrix(local_, identityMatrix);
  local_dirty_ = false;
}

void Frame::UpdateWorldMatrix() {
  if (local_dirty_) UpdateLocalMatrix();
  if (parent_) {
    parent_->UpdateWorldMatrix();
    world_ = parent_->world_;
    if (!local_is_identity_) world_ = Product(local_, parent_->world_);
  } else {
    world_ = local_;
  }
  world_dirty_ = false;
}

void Frame::MarkDirty() {
  local_dirty_ = true;
  MarkWorldDirty();
}

void Frame::MarkWorldDirty() {
  world_dirty_ = true;
  for (Frame* child : children_) child->MarkWorldDirty();
}

Mesh* Frame::GetVisual(std::size_t i) const {
  if (visuals_.empty()) return nullptr;
  return visuals_[std::min(i, visuals_.size() - 1)];
}
