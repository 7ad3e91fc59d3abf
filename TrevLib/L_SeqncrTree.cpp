// The sequencer's element tree: pools, linking, the per-tick update, lazy
// children, seeking, matrices, tweekers and removal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Rend.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_SeqncrVideo.h"
#include "TrevLib/L_Sound.h"
#include "platform/bytes.h"
#include "platform/log.h"

namespace {

// A fixed pool of records on a free list: last given back, first taken.
// Running out is reported once (until the next reset): what needed the
// record is not started.
template <typename T, int N>
class Pool {
 public:
  // Fills the free list backwards, so that Take hands records out in array order: with N = 4,
  // free_[3] is records_[0] and goes first. Pointers taken earlier must not be used after this.
  void Reset() {
    for (int i = 0; i < N; ++i) {
      records_[i] = T{};
      free_[i] = &records_[N - 1 - i];
    }
    free_count_ = N;
    reported_ = false;
  }
  // Returns a cleared record, or null when the pool is empty, which callers have to handle.
  T* Take(const char* what) {
    if (free_count_ == 0) {
      if (!reported_) LOG_Warning("the sequencer's %d %s are all in use; an element is not started", N, what);
      reported_ = true;
      return nullptr;
    }
    T* r = free_[--free_count_];
    *r = T{};
    return r;
  }
  void Give(T* r) {
    // Null and pointers from outside the pool are ignored, as is a return to a full pool. A caller
    // must give each record back once.
    if (r < records_ || r >= records_ + N || free_count_ >= N) return;
    *r = T{};
    free_[free_count_++] = r;
  }
  int FreeCount() const { return free_count_; }

 private:
  bool reported_ = false;
  T records_[N];
  T* free_[N];
  int free_count_ = 0;
};

Pool<LE_SEQNCR_ElementRecord, LE_SEQNCR_ELEMENT_POOL_SIZE> seqncr_element_pool;
Pool<LE_SEQNCR_Position2DRecord, LE_SEQNCR_2D_POOL_SIZE> seqncr_2d_pool;
Pool<LE_SEQNCR_Position3DRecord, LE_SEQNCR_3D_POOL_SIZE> seqncr_3d_pool;

// True for elements whose time follows playback instead of the parent's clock: sounds, and videos
// with audio_sync set.
bool LI_SEQNCR_MediaClocked(const LE_SEQNCR_ElementRecord* e) {
  if (e->type == LE_SEQNCR_TYPE_VIDEO && e->type_record)
    return static_cast<const LE_SEQNCR_VideoRecord*>(e->type_record)->audio_sync != 0;
  return e->type == LE_SEQNCR_TYPE_SOUND;
}

std::int32_t LI_SEQNCR_ParentTime(const LE_SEQNCR_ElementRecord* e) {
  // The root has no parent and runs on the sequencer clock itself.
  return e->parent ? e->parent->time : static_cast<std::int32_t>(seqncr_clock);
}

// Makes the next instantiation read the children from the first one again. It kills none, so
// callers pair it with LI_SEQNCR_KillChildren to avoid duplicates.
void LI_SEQNCR_RewindChildren(LE_SEQNCR_ElementRecord* e) {
  if (e->child_source != LED_EI) e->next_child_offset = LI_SEQNCR_FirstSubChunkOffset(e);
}

void LI_SEQNCR_PostNotice(std::uint8_t type, const LE_SEQNCR_ElementRecord* e, std::uint32_t d) {
  LE_QUEUE_PostUIMessage(type, e->data_id, e->label, e->notify_code, d, seqncr_clock, nullptr, 0);
}

// Position records return to the pool of their dimension. Type records are closed by type before
// their memory is freed. Both pointers are cleared, so a second call finds nothing to do.
void LI_SEQNCR_FreeRecords(LE_SEQNCR_ElementRecord* e) {
  if (e->position_record != nullptr) {
    if (e->dimension == 2) LI_SEQNCR_Free2DPosition(LE_SEQNCR_Position2D(e));
    if (e->dimension == 3) LI_SEQNCR_Free3DPosition(LE_SEQNCR_Position3D(e));
    e->position_record = nullptr;
  }
  if (e->type_record != nullptr) {
    if (e->type == LE_SEQNCR_TYPE_SOUND) LE_SOUND_CloseWave(static_cast<LE_SOUND_WaveRecord*>(e->type_record));
    if (e->type == LE_SEQNCR_TYPE_VIDEO) LI_SEQNCR_CloseVideoElement(e);
    LE_MEMORY_GeneralFree(e->type_record);
    e->type_record = nullptr;
  }
}

// Truncates toward zero, clamped to the 32-bit range (NaN gives 0).
std::int32_t LI_SEQNCR_Truncate(double v) {
  // NaN is the one value unequal to itself. It has to be caught here, and the rest clamped,
  // because casting a double outside the integer's range is undefined.
  if (!(v == v)) return 0;
  v = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int32_t>(v);
}

std::int32_t LI_SEQNCR_GetS32(const std::uint8_t* p) { return static_cast<std::int32_t>(plat::GetLE32(p)); }

}  // namespace

// Saturates where a plain cast would wrap, so a very late time stays late and does not turn
// negative.
std::int32_t LI_SEQNCR_Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Settings word.
std::uint8_t LE_SEQNCR_GetVolume(const LE_SEQNCR_ElementRecord* e) { return e->settings & 0xFF; }
// The settings word holds volume in bits 0-7, signed pan in bits 8-15 and frequency in bits 16-31.
// For example, 0x5622FF80 is volume 128, pan -1 and frequency 22050.
std::int8_t LE_SEQNCR_GetPan(const LE_SEQNCR_ElementRecord* e) { return static_cast<std::int8_t>(e->settings >> 8); }
std::uint16_t LE_SEQNCR_GetFrequency(const LE_SEQNCR_ElementRecord* e) { return e->settings >> 16; }
void LE_SEQNCR_SetVolumeField(LE_SEQNCR_ElementRecord* e, std::uint8_t volume) {
  e->settings = (e->settings & ~0xFFu) | volume;
}
void LE_SEQNCR_SetPanField(LE_SEQNCR_ElementRecord* e, std::int8_t pan) {
  // The cast through an unsigned byte stops sign extension: pan -1 becomes 0xFF00 and leaves the
  // frequency bits alone.
  e->settings = (e->settings & ~0xFF00u) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(pan)) << 8);
}
void LE_SEQNCR_SetFrequencyField(LE_SEQNCR_ElementRecord* e, std::uint16_t frequency) {
  e->settings = (e->settings & 0xFFFFu) | (static_cast<std::uint32_t>(frequency) << 16);
}
// Reads the same four bytes as a float. Float and packed fields share the storage, so writing one
// form overwrites the other. The copy through memcpy avoids an aliasing violation.
float LE_SEQNCR_GetSettingsFloat(const LE_SEQNCR_ElementRecord* e) {
  float f;
  std::memcpy(&f, &e->settings, 4);
  return f;
}
void LE_SEQNCR_SetSettingsFloat(LE_SEQNCR_ElementRecord* e, float value) { std::memcpy(&e->settings, &value, 4); }
LE_SEQNCR_Position2DRecord* LE_SEQNCR_Position2D(const LE_SEQNCR_ElementRecord* e) {
  // The dimension decides what position_record points to, so testing it here keeps a 3D record
  // from being read as a 2D one. The result may also be null for a 2D element without a record.
  return e->dimension == 2 ? static_cast<LE_SEQNCR_Position2DRecord*>(e->position_record) : nullptr;
}
LE_SEQNCR_Position3DRecord* LE_SEQNCR_Position3D(const LE_SEQNCR_ElementRecord* e) {
  return e->dimension == 3 ? static_cast<LE_SEQNCR_Position3DRecord*>(e->position_record) : nullptr;
}

// Pools.

void LI_SEQNCR_ResetPools() {
  // Every element and position record becomes free at once, without callbacks or renderer calls,
  // so no tree may still be in use.
  seqncr_element_pool.Reset();
  seqncr_2d_pool.Reset();
  seqncr_3d_pool.Reset();
}
LE_SEQNCR_ElementRecord* LI_SEQNCR_AllocElement() { return seqncr_element_pool.Take("element records"); }
void LI_SEQNCR_FreeElement(LE_SEQNCR_ElementRecord* element) { seqncr_element_pool.Give(element); }
LE_SEQNCR_Position2DRecord* LI_SEQNCR_Alloc2DPosition() { return seqncr_2d_pool.Take("2D position records"); }
LE_SEQNCR_Position3DRecord* LI_SEQNCR_Alloc3DPosition() { return seqncr_3d_pool.Take("3D position records"); }
void LI_SEQNCR_Free2DPosition(LE_SEQNCR_Position2DRecord* record) { seqncr_2d_pool.Give(record); }
void LI_SEQNCR_Free3DPosition(LE_SEQNCR_Position3DRecord* record) { seqncr_3d_pool.Give(record); }
int LI_SEQNCR_FreeElementCount() { return seqncr_element_pool.FreeCount(); }
int LI_SEQNCR_Free2DPositionCount() { return seqncr_2d_pool.FreeCount(); }
int LI_SEQNCR_Free3DPositionCount() { return seqncr_3d_pool.FreeCount(); }

// Links.

void LI_SEQNCR_LinkElement(LE_SEQNCR_ElementRecord* element, LE_SEQNCR_ElementRecord* parent) {
  element->parent = parent;
  // Siblings stay in ascending label order, and a new element goes before those with an equal
  // label: adding 3 to 1, 3, 5 puts it ahead of the old 3. Walking the links themselves lets the
  // head be replaced like any other place.
  LE_SEQNCR_ElementRecord** link = &parent->first_child;
  while (*link != nullptr && (*link)->label < element->label) link = &(*link)->next_sibling;
  element->next_sibling = *link;
  *link = element;
}

void LI_SEQNCR_UnlinkElement(LE_SEQNCR_ElementRecord* element) {
  // The root and elements not yet linked have no parent, so there is no list to take them from.
  if (element->parent == nullptr) return;
  for (LE_SEQNCR_ElementRecord** link = &element->parent->first_child; *link; link = &(*link)->next_sibling) {
    if (*link == element) {
      *link = element->next_sibling;
      break;
    }
  }
  element->parent = nullptr;
  element->next_sibling = nullptr;
}

// FORCED gets an element past the frame-step test in LI_SEQNCR_UpdateElement. Without it on the
// ancestors, an update could stop above the changed element. The walk ends at the first ancestor
// already forced, taking those above it as marked earlier.
void LI_SEQNCR_MarkAncestorsChanged(LE_SEQNCR_ElementRecord* element) {
  for (LE_SEQNCR_ElementRecord* a = element->parent; a && !(a->flags & LE_SEQNCR_FLAG_FORCED); a = a->parent)
    a->flags |= LE_SEQNCR_FLAG_FORCED;
}

void LI_SEQNCR_MarkMoved(LE_SEQNCR_ElementRecord* element) {
  element->flags |= LE_SEQNCR_FLAG_MOVED | LE_SEQNCR_FLAG_FORCED;
  LI_SEQNCR_MarkAncestorsChanged(element);
}

void LI_SEQNCR_SetElementMatrix(LE_SEQNCR_ElementRecord* element, const void* matrix, std::size_t length) {
  if (LE_SEQNCR_Position2DRecord* p = LE_SEQNCR_Position2D(element)) {
    // A matrix is taken only if its length fits the element's dimension. Null or any other length
    // resets the local matrix to identity and marks it absent.
    if (matrix != nullptr && length == sizeof(LE_MATH_Matrix2D)) {
      // The same bytes again cause no move, which spares the recomposition of this element and
      // everything below it.
      if (std::memcmp(&p->local_matrix, matrix, length) == 0) return;
      std::memcpy(&p->local_matrix, matrix, length);
      p->local_matrix_present = 1;
    } else {
      LE_MATH_Identity2D(&p->local_matrix);
      p->local_matrix_present = 0;
    }
  } else if (LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(element)) {
    if (matrix != nullptr && length == sizeof(LE_MATH_Matrix3D)) {
      if (std::memcmp(&p3->local_matrix, matrix, length) == 0) return;
      std::memcpy(&p3->local_matrix, matrix, length);
      p3->local_matrix_present = 1;
    } else {
      LE_MATH_Identity3D(&p3->local_matrix);
      p3->local_matrix_present = 0;
    }
  }
  LI_SEQNCR_MarkMoved(element);
}

LE_SEQNCR_ElementRecord* LI_SEQNCR_FindElement(LE_DATA_DataId data_id, std::uint16_t label, int deep,
                                               LE_SEQNCR_ElementRecord* after) {
  if (seqncr_root == nullptr) return nullptr;
  const auto matches = [&](const LE_SEQNCR_ElementRecord* e) {
    // An offset of 0 picks elements that begin at the start of their data item. Children made from
    // sub-chunks lie further in and are not found by id and label.
    return e->chunk_offset == 0 && e->data_id == data_id && e->label == label;
  };
  if (!deep) {
    // The shallow search covers the root's direct children. Passing the last result as `after`
    // continues from its next sibling, which is how several matches are visited.
    for (LE_SEQNCR_ElementRecord* e = after ? after->next_sibling : seqncr_root->first_child; e; e = e->next_sibling)
      if (matches(e)) return e;
    return nullptr;
  }
  // Depth first, parents before their children, from the element after `after`.
  const auto next = [](LE_SEQNCR_ElementRecord* e) -> LE_SEQNCR_ElementRecord* {
    // For a root holding A and B, with A1 below A, the order is A, A1, B. From A1 the walk climbs
    // to A to find a next sibling, and from B it reaches the root and stops. The root itself is
    // not returned.
    if (e->first_child) return e->first_child;
    while (e != seqncr_root && e->next_sibling == nullptr) e = e->parent;
    return e == seqncr_root ? nullptr : e->next_sibling;
  };
  for (LE_SEQNCR_ElementRecord* e = next(after ? after : seqncr_root); e; e = next(e))
    if (matches(e)) return e;
  return nullptr;
}

std::int32_t LI_SEQNCR_FirstSubChunkOffset(const LE_SEQNCR_ElementRecord* element) {
  // An indirect element's children fill another item from its beginning. Other types hold theirs
  // inside their own chunk, after the chunk header and the type's fixed header.
  if (element->type == LE_SEQNCR_TYPE_INDIRECT) return 0;
  return element->chunk_offset +
         static_cast<std::int32_t>(LE_CHUNK_HEADER_SIZE + LE_CHUNK_FixedHeaderSize(element->type));
}

// Creation and removal.

LE_SEQNCR_ElementRecord* LI_SEQNCR_FinishElement(LE_SEQNCR_ElementRecord* e, LE_SEQNCR_ElementRecord* parent,
                                                 std::uint8_t candidates) {
  // Keeps those candidate renderers that are registered and can draw this type and dimension. The
  // mask may end up 0, which is no failure.
  e->renderer_mask = 0;
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n) {
    LI_REND_RendererClass* r = rend_registry[n];
    if ((candidates & (1u << n)) && r && r->CanRender(e->type, e->dimension)) e->renderer_mask |= (1u << n);
  }
  e->visible_mask = e->renderer_mask;
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n) {
    LI_REND_RendererClass* r = rend_registry[n];
    if (!(e->renderer_mask & (1u << n)) || r == nullptr) continue;
    // If one renderer refuses, those that already accepted are told to drop the element again. It
    // is not yet linked, announced or holding a lock, so freeing its records completes the undo.
    if (!r->AddElement(e)) {
      for (std::uint8_t m = 0; m < n; ++m)
        if ((e->renderer_mask & (1u << m)) && rend_registry[m]) rend_registry[m]->RemoveElement(e);
      LI_SEQNCR_AbandonElement(e);
      return nullptr;
    }
  }
  LI_SEQNCR_LinkElement(e, parent);
  // Code 0 means no notices, and codes beyond the table are announced without a slot. A later
  // element with the same code takes the slot over.
  if (e->notify_code >= 1 && e->notify_code < LE_SEQNCR_NOTIFY_SLOTS) seqncr_notify_elements[e->notify_code] = e;
  if (e->notify_code != 0) LI_SEQNCR_PostNotice(UIMSG_ELEMENT_STARTED, e, e->type);
  // The child source has to stay available while children are read from it over time.
  // LI_SEQNCR_KillElement releases this lock.
  if (e->child_source != LED_EI) LE_DATA_Lock(e->child_source);
  LI_SEQNCR_MarkAncestorsChanged(e);
  // Called last, when the element is linked and known to its renderers, so the callback can work
  // with it as with any running element.
  if (e->callback) e->callback(e, LE_SEQNCR_EVENT_STARTED);
  return e;
}

// For an element that has not been linked yet: no notice, callback or renderer call is made. A
// linked one must go through LI_SEQNCR_KillElement.
void LI_SEQNCR_AbandonElement(LE_SEQNCR_ElementRecord* element) {
  LI_SEQNCR_FreeRecords(element);
  LI_SEQNCR_FreeElement(element);
}

// Takes the first child until none is left, which ends because LI_SEQNCR_KillElement unlinks the
// child it removes.
void LI_SEQNCR_KillChildren(LE_SEQNCR_ElementRecord* element) {
  while (element->first_child != nullptr) LI_SEQNCR_KillElement(element->first_child);
}

void LI_SEQNCR_KillElement(LE_SEQNCR_ElementRecord* e) {
  if (e == nullptr || e == seqncr_root) return;
  // Children go first, while their parent is still whole. The callback then sees the element with
  // its records and links intact, so the freeing steps must stay below it.
  LI_SEQNCR_KillChildren(e);
  if (e->callback) e->callback(e, LE_SEQNCR_EVENT_REMOVED);
  // The slot is cleared only if it still holds this element, as a newer one with the same code may
  // have replaced it.
  if (e->notify_code < LE_SEQNCR_NOTIFY_SLOTS && seqncr_notify_elements[e->notify_code] == e)
    seqncr_notify_elements[e->notify_code] = nullptr;
  if (e->notify_code != 0) LI_SEQNCR_PostNotice(UIMSG_ELEMENT_REMOVED, e, e->type);
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n)
    if ((e->renderer_mask & (1u << n)) && rend_registry[n]) rend_registry[n]->RemoveElement(e);
  // Balances the lock from LI_SEQNCR_FinishElement, before the item may be given up below.
  if (e->child_source != LED_EI) LE_DATA_Unlock(e->child_source);
  const std::uint32_t release = e->flags & (LE_SEQNCR_FLAG_UNLOCK | LE_SEQNCR_FLAG_RELEASE_MASK);
  if (release != 0) {
    const int mode = static_cast<int>((e->flags & LE_SEQNCR_FLAG_RELEASE_MASK) >> LE_SEQNCR_RELEASE_SHIFT);
    // Mode 2 frees the shown item; an element that shows none (a grouping)
    // gives back its own sequence instead.
    const LE_DATA_DataId id = (mode == 2 && e->content_data_id != LED_EI) ? e->content_data_id : e->data_id;
    LE_SEQNCR_ReleaseSequenceData(id, (e->flags & LE_SEQNCR_FLAG_UNLOCK) != 0, mode);
  }
  LI_SEQNCR_FreeRecords(e);
  LI_SEQNCR_UnlinkElement(e);
  LI_SEQNCR_FreeElement(e);
}

// Lazy children.

int LI_SEQNCR_InstantiateChildren(LE_SEQNCR_ElementRecord* e, std::int32_t previous_time) {
  // Hidden elements of this kind create nothing. The read position stays put, so the children are
  // still there when the element shows again.
  if ((e->flags & LE_SEQNCR_FLAG_ONLY_VISIBLE) && e->visible_mask == 0) return 0;
  if (e->child_source == LED_EI) return 0;
  const std::uint8_t slot = LE_CHUNK_OpenDataItem(e->child_source);
  // With no reader slot free nothing is read, and the next update tries again from the same
  // offset.
  if (slot >= LE_CHUNK_READER_SLOTS) return 0;
  int created = 0;
  bool ok = true;
  if (e->type != LE_SEQNCR_TYPE_INDIRECT) {
    // The children are sub-chunks of the element's own chunk.
    ok = LE_CHUNK_SetPosition(slot, static_cast<std::uint32_t>(e->chunk_offset)) &&
         LE_CHUNK_IsSequenceId(LE_CHUNK_Descend(slot, 0, nullptr));
  }
  // Reading resumes where the last call stopped, after descending into the element's own chunk so
  // that the end of that chunk ends the loop.
  ok = ok && e->next_child_offset >= 0 && LE_CHUNK_SetPosition(slot, static_cast<std::uint32_t>(e->next_child_offset));
  while (ok) {
    const std::uint32_t at = LE_CHUNK_GetPosition(slot);
    const std::uint8_t id = LE_CHUNK_Descend(slot, 0, nullptr);
    if (id == 0) break;
    if (LE_CHUNK_IsSequenceId(id)) {
      std::uint8_t common[LE_CHUNK_COMMON_HEADER_SIZE];
      if (LE_CHUNK_ReadBytes(slot, common, sizeof common) != sizeof common) {
        // Too short to be an element: passed over for good.
        LE_CHUNK_Ascend(slot);
        e->next_child_offset = static_cast<std::int32_t>(LE_CHUNK_GetPosition(slot));
        continue;
      }
      // The low 24 bits are a signed number. Shifting up and back down drops the top byte and
      // extends the sign: 0x01000064 gives 100 and 0x00FFFFFF gives -1.
      const std::int32_t start = static_cast<std::int32_t>(plat::GetLE32(common) << 8) >> 8;
      const std::uint32_t end_word = plat::GetLE32(common + 4);
      const std::int32_t end = static_cast<std::int32_t>(end_word << 8) >> 8;
      const std::uint32_t end_mode = plat::GetLE32(common + 8) & 7;
      // The offset still points at this child. Later siblings are not looked at either, so
      // children must be stored in order of start time or an early one waits behind a late one.
      if (e->time < start) break;  // not yet due: read again at a later update
      // Undefined end modes end plainly, as the child itself will.
      const bool plain_end = end_mode == LE_SEQNCR_END_REMOVE || end_mode > LE_SEQNCR_END_LOOP;
      // The end counts from the child's start: start 10 with end 20 is over from time 30. The sum
      // is made in 64 bits so it cannot overflow, and an end of 0 is not treated as over.
      const bool over = plain_end && end != 0 &&
                        static_cast<std::int64_t>(e->time) >= static_cast<std::int64_t>(start) + end;
      // Creates children that came due since the previous update. Going from time 5 to 12, starts
      // of 8 and 12 are created, a start of 5 is passed over, and 20 waits.
      if (start > previous_time && !over) {
        LE_CHUNK_Ascend(slot);
        // Stored before the child is made, so a child that cannot be created is not tried again at
        // each update.
        e->next_child_offset = static_cast<std::int32_t>(LE_CHUNK_GetPosition(slot));
        if (LI_SEQNCR_InstantiateSequence(e->child_source, static_cast<std::int32_t>(at), nullptr, e)) created = 1;
        continue;
      }
    }
    // Chunks that are no sequences, and children already missed or over, are passed over for good
    // until a rewind.
    LE_CHUNK_Ascend(slot);
    e->next_child_offset = static_cast<std::int32_t>(LE_CHUNK_GetPosition(slot));
  }
  LE_CHUNK_Close(slot);
  return created;
}

// Update.

int LI_SEQNCR_UpdateElement(LE_SEQNCR_ElementRecord* e) {
  const std::int32_t parent_time = LI_SEQNCR_ParentTime(e);
  // On the first update no time has passed yet, so the element starts at its initial time whatever
  // the parent's clock shows.
  const bool first = e->last_parent_time == LE_SEQNCR_NOT_YET;
  std::int64_t step = 0;
  if (!first) {
    step = (e->flags & LE_SEQNCR_FLAG_PAUSED) ? 0 : static_cast<std::int64_t>(parent_time) - e->last_parent_time;
    // Returning here leaves last_parent_time alone, so short steps add up: with a frame step of 4,
    // a parent going 10, 12, 14 causes an update at 14. FORCED gets past this test.
    if (step < e->frame_step && !(e->flags & LE_SEQNCR_FLAG_FORCED)) return 0;
  }
  // Without the parent clock flag an element advances one frame step at most, and the surplus is
  // dropped: after a gap of 10 with a frame step of 4 it moves by 4. It slows down under load
  // where the others skip ahead.
  if (step > e->frame_step && !(e->flags & LE_SEQNCR_FLAG_PARENT_CLOCK)) step = e->frame_step;
  std::int32_t previous = first ? LE_SEQNCR_NOT_YET : e->time;

  // Brought up to date first, because the time below is worked out from the video's current frame.
  if (e->type == LE_SEQNCR_TYPE_VIDEO) LI_SEQNCR_UpdateVideoElement(e);
  const bool media = LI_SEQNCR_MediaClocked(e);
  if (media && !first) {
    std::int32_t media_time = e->time;
    if (e->type == LE_SEQNCR_TYPE_SOUND) {
      if (auto* wave = static_cast<LE_SOUND_WaveRecord*>(e->type_record)) media_time = wave->play_time;
    } else if (auto* video = static_cast<LE_SEQNCR_VideoRecord*>(e->type_record); video->frame_count > 0) {
      // Scales the frame position to the element's length: frame 25 of 100 in a length of 1000
      // gives 250. The product is made in 64 bits before dividing.
      media_time = static_cast<std::int32_t>(static_cast<std::int64_t>(e->end_time) * video->current_frame /
                                             video->frame_count);
    }
    // One tick short of the end counts as the end, so 999 of 1000 already sets off the end
    // handling.
    if (static_cast<std::int64_t>(media_time) == static_cast<std::int64_t>(e->end_time) - 1) media_time = e->end_time;
    step = static_cast<std::int64_t>(media_time) - previous;
    if (step < 0) {  // the media started again from its beginning
      // Children belong to the earlier pass, so they are removed and read again from the first.
      // The step stays negative and takes the time back to the media's position.
      LI_SEQNCR_KillChildren(e);
      previous = LE_SEQNCR_NOT_YET;
      LI_SEQNCR_RewindChildren(e);
      step = media_time - static_cast<std::int64_t>(e->time);
    }
  }
  e->time = LI_SEQNCR_Clamp32(e->time + step);
  e->last_parent_time = parent_time;

  if ((e->flags & LE_SEQNCR_FLAG_ONLY_VISIBLE) && e->visible_mask == 0) {
    // Hidden: it restarts from its beginning when it shows again.
    if (previous != -static_cast<std::int32_t>(e->frame_step)) {
      LI_SEQNCR_KillChildren(e);
      previous = LE_SEQNCR_NOT_YET;
      LI_SEQNCR_RewindChildren(e);
    }
    // Parked one frame step before zero, so the first full step after it shows again lands on 0.
    // The test above recognises this value and does not clear the children at each hidden update.
    e->time = -static_cast<std::int32_t>(e->frame_step);
  }

  if (e->flags & LE_SEQNCR_FLAG_EVERY_TICK) e->flags |= LE_SEQNCR_FLAG_CHANGED;

  // Discard ends the element at its first full update, whatever its time.
  if (e->time >= e->end_time || e->end_mode == LE_SEQNCR_END_DISCARD) {
    // A held element comes back here with its time at the end. Comparing with the previous time
    // keeps its notice to the moment it first gets there.
    if (e->notify_code != 0 && (e->end_mode != LE_SEQNCR_END_HOLD || previous < e->end_time))
      LI_SEQNCR_PostNotice(UIMSG_ELEMENT_ENDED, e, static_cast<std::uint32_t>(e->end_mode));
    if (e->callback) e->callback(e, LE_SEQNCR_EVENT_ENDED);
    // Applies to elements that start at the beginning of an item, the kind LI_SEQNCR_FindElement
    // can find. A nonzero result removes the element even if it would hold or loop.
    if (e->chunk_offset == 0 && e->data_id != LED_EI && LI_SEQNCR_ReleaseWaitingCommands(e)) {
      LI_SEQNCR_KillElement(e);
      return 1;
    }
    if (e->end_mode == LE_SEQNCR_END_HOLD) {
      // A held element has little left to do, so it updates every 255 ticks unless forced. Its
      // time is set back to the end after each step.
      e->frame_step = 255;
      e->time = e->end_time;
    } else if (e->end_mode == LE_SEQNCR_END_LOOP) {
      // Seeking to 0 rebuilds the children for the next pass. Media-clocked elements are left
      // alone, since their restart shows up above as a negative step.
      if (!media) LI_SEQNCR_SeekElement(e, 0);
    } else {
      LI_SEQNCR_KillElement(e);
      return 1;
    }
  }

  // New children are made before the loops below, so they get their first update in this same
  // pass.
  if (e->child_source != LED_EI && LI_SEQNCR_InstantiateChildren(e, previous)) e->flags |= LE_SEQNCR_FLAG_CHANGED;

  if (e->flags & LE_SEQNCR_FLAG_HAS_TWEEKERS) {
    // Tweekers run ahead of the other children because they change this element's transform, which
    // must be known before its matrix is composed and passed down. The next sibling is fetched
    // first, as an update can remove the child.
    for (LE_SEQNCR_ElementRecord *c = e->first_child, *next = nullptr; c; c = next) {
      next = c->next_sibling;
      if (c->type == LE_SEQNCR_TYPE_TWEEKER) LI_SEQNCR_UpdateElement(c);
    }
  }
  if (e->type == LE_SEQNCR_TYPE_TWEEKER) LI_SEQNCR_ApplyTweeker(e);
  // Comes after the tweekers and before the matrix, so a callback can still set MOVED for this
  // update.
  if (e->callback) e->callback(e, LE_SEQNCR_EVENT_TICK);
  if (e->flags & LE_SEQNCR_FLAG_MOVED) {
    LI_SEQNCR_ComposeMatrix(e);
    e->flags |= LE_SEQNCR_FLAG_CHANGED;
  }
  for (LE_SEQNCR_ElementRecord *c = e->first_child, *next = nullptr; c; c = next) {
    next = c->next_sibling;
    // A moved parent changes its children's world matrices, so they are forced past their own
    // frame step.
    if (e->flags & LE_SEQNCR_FLAG_MOVED) c->flags |= LE_SEQNCR_FLAG_MOVED | LE_SEQNCR_FLAG_FORCED;
    if (c->type == LE_SEQNCR_TYPE_TWEEKER) continue;
    if (LI_SEQNCR_UpdateElement(c)) e->flags |= LE_SEQNCR_FLAG_CHANGED;
  }
  // MOVED and FORCED have been acted on by now. CHANGED is not cleared here, and is what the
  // caller gets to mark itself changed.
  e->flags &= ~(LE_SEQNCR_FLAG_MOVED | LE_SEQNCR_FLAG_FORCED);
  return (e->flags & LE_SEQNCR_FLAG_CHANGED) ? 1 : 0;
}

// Seeking.

void LI_SEQNCR_SeekElement(LE_SEQNCR_ElementRecord* e, std::int32_t t) {
  // A time before the start or past a plain end means the element should not exist there, so it is
  // removed. Callers must not use the pointer afterwards.
  if (t < 0 || (t >= e->end_time && e->end_mode == LE_SEQNCR_END_REMOVE)) {
    LI_SEQNCR_KillElement(e);
    return;
  }
  // The next step is measured from now. An old value would add the time since the last update to
  // the new position.
  e->last_parent_time = LI_SEQNCR_ParentTime(e);
  // Looping wraps the time: 250 in a length of 100 becomes 50. A length of 0 gives 0 and avoids
  // the division.
  if (e->end_mode == LE_SEQNCR_END_LOOP) t = e->end_time > 0 ? t % e->end_time : 0;
  if (e->end_mode == LE_SEQNCR_END_HOLD) t = std::min(t, e->end_time);
  e->time = t;
  LI_SEQNCR_RewindChildren(e);
  LI_SEQNCR_KillChildren(e);
  // The rewind must come before this call, as reading starts at the stored offset. The not-yet
  // time lets in children that started long before t, except those already over.
  if (e->child_source != LED_EI) LI_SEQNCR_InstantiateChildren(e, LE_SEQNCR_NOT_YET);
  if (e->type == LE_SEQNCR_TYPE_SOUND && e->type_record != nullptr) {
    auto* wave = static_cast<LE_SOUND_WaveRecord*>(e->type_record);
    const std::int64_t span = static_cast<std::int64_t>(wave->data_end) - wave->data_start;
    std::int64_t to = wave->data_start;
    // Maps the time proportionally onto the sound data: with data from 1000 to 9000 and a length
    // of 400, time 100 gives 3000.
    if (e->end_time > 0 && span > 0) to += span * t / e->end_time;
    // A held sound sought to its very end would land on data_end. The clamp keeps the target on
    // the last position inside the data.
    to = std::clamp<std::int64_t>(to, wave->data_start, std::max<std::int64_t>(wave->data_start, wave->data_end - 1));
    // The jump is written as a loop taken once, from the current position to the target.
    wave->loop_from = wave->current_position;
    wave->loop_to = static_cast<std::int32_t>(to);
    wave->loop_count = 1;
    wave->restart_at_loop = 1;
  }
  LI_SEQNCR_MarkAncestorsChanged(e);
  e->flags |= LE_SEQNCR_FLAG_FORCED;
  for (LE_SEQNCR_ElementRecord *c = e->first_child, *next = nullptr; c; c = next) {
    next = c->next_sibling;
    // Children count from their own start: seeking to 250 puts a child that starts at 200 at 50.
    // The call may remove the child, which is why its sibling was fetched first.
    LI_SEQNCR_SeekElement(c, LI_SEQNCR_Clamp32(static_cast<std::int64_t>(t) - c->start_offset));
  }
}

// Matrices.

void LI_SEQNCR_ComposeMatrix(LE_SEQNCR_ElementRecord* e) {
  const LE_SEQNCR_ElementRecord* parent = e->parent;
  // The parent's matrix counts only if it has the same dimension. A 2D element below a 3D one
  // starts afresh from identity.
  const bool inherit = parent && parent->dimension == e->dimension && parent->position_record != nullptr;
  if (LE_SEQNCR_Position2DRecord* p = LE_SEQNCR_Position2D(e)) {
    LE_MATH_Matrix2D world;
    LE_MATH_Identity2D(&world);
    if (p->extra_transform_present) world = p->extra_transform;
    // The order is fixed: the tweeker's extra transform first, then the local matrix, then the
    // parent's world matrix. Changing it would, for example, turn a rotation about the element's
    // own origin into one about the parent's.
    if (p->local_matrix_present) LE_MATH_Multiply2D(&world, &p->local_matrix, &world);
    if (inherit) LE_MATH_Multiply2D(&world, &LE_SEQNCR_Position2D(parent)->world_matrix, &world);
    p->world_matrix = world;
  } else if (LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(e)) {
    LE_MATH_Matrix3D world;
    LE_MATH_Identity3D(&world);
    if (p3->extra_transform_present) world = p3->extra_transform;
    if (p3->local_matrix_present) LE_MATH_Multiply3D(&world, &p3->local_matrix, &world);
    if (inherit) LE_MATH_Multiply3D(&world, &LE_SEQNCR_Position3D(parent)->world_matrix, &world);
    p3->world_matrix = world;
  }
  for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n) {
    LI_REND_RendererClass* r = rend_registry[n];
    if (!(e->renderer_mask & (1u << n)) || r == nullptr) continue;
    // The renderer's answer decides the element's visibility there. LI_SEQNCR_UpdateElement reads
    // the mask for elements that run only while visible. This loop also runs for elements without
    // a position.
    if (r->ChangeElement(e)) e->visible_mask |= (1u << n);
    else e->visible_mask &= ~(1u << n);
  }
}

// Tweekers.

namespace {

// Bytes of a key's value by its target id.
std::uint32_t LI_SEQNCR_KeySize(std::int32_t target) {
  // The sizes must cover the furthest byte LI_SEQNCR_ApplyTweeker reads for the target: a 2D
  // transform reads a float at 24, hence 28. An unknown target gives 0, which makes its keys
  // invalid.
  switch (target) {
    case LE_CHUNK_ID_2D_OFFSET:
      return 8;
    case LE_CHUNK_ID_2D_MATRIX:
      return 36;
    case LE_CHUNK_ID_2D_TRANSFORM:
      return 28;
    case LE_CHUNK_ID_3D_OFFSET:
      return 12;
    case LE_CHUNK_ID_3D_MATRIX:
      return 64;
    case LE_CHUNK_ID_3D_TRANSFORM:
      return 48;
    case LE_CHUNK_ID_3D_MESH_FRAMES:
      return 8;
    case LE_CHUNK_ID_SOUND_FREQUENCY:
      return 2;
    case LE_CHUNK_ID_SOUND_VOLUME:
      return 1;
    case LE_CHUNK_ID_SOUND_PAN:
      return 1;
    case LE_CHUNK_ID_SOUND_SETTINGS:
      return 4;
    default:
      return 0;
  }
}

// Key values blended by factor f: key A at 0, key B at 1.
struct Blend {
  // Both pointers lead into the item's bytes and are not owned, so a blend must not outlive its
  // use of the item.
  const std::uint8_t* a;
  const std::uint8_t* b;  // null: key A only
  double f;
  double Mix(double va, double vb) const {
    // The two ends return the key values exactly, without rounding from the multiplication.
    // Between them, 10 and 20 at 0.25 give 12.5, which Int cuts to 12.
    if (b == nullptr || f == 0.0) return va;
    if (f == 1.0) return vb;
    return (1.0 - f) * va + f * vb;
  }
  std::int32_t Int(std::size_t at) const {
    return LI_SEQNCR_Truncate(Mix(LI_SEQNCR_GetS32(a + at), b ? LI_SEQNCR_GetS32(b + at) : 0));
  }
  float Float(std::size_t at) const {
    return static_cast<float>(Mix(LE_CHUNK_GetFloat(a + at), b ? LE_CHUNK_GetFloat(b + at) : 0.0f));
  }
  std::int32_t Small(std::size_t at, std::size_t size, bool is_signed) const {
    const auto read = [&](const std::uint8_t* p) -> double {
      // A byte of 0xFF reads as -1 when signed and 255 when not. Two-byte values are read as
      // unsigned whatever is_signed says.
      if (size == 1) return is_signed ? static_cast<std::int8_t>(p[at]) : p[at];
      return plat::GetLE16(p + at);
    };
    return LI_SEQNCR_Truncate(Mix(read(a), b ? read(b) : 0.0));
  }
};

}  // namespace

void LI_SEQNCR_ApplyTweeker(LE_SEQNCR_ElementRecord* x) {
  // The tweeker has no effect of its own: what it computes is written to its parent.
  LE_SEQNCR_ElementRecord* e = x->parent;
  auto* rec = static_cast<LE_SEQNCR_TweekerRecord*>(x->type_record);
  if (e == nullptr || rec == nullptr) return;
  // For a tweeker the settings word is the mode: 0 removes the extra transform, 2 blends between
  // two keys, and other values apply key A unblended.
  const auto mode = static_cast<std::int32_t>(x->settings);
  LE_SEQNCR_Position2DRecord* p2 = LE_SEQNCR_Position2D(e);
  LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(e);
  if (mode == 0) {
    std::int32_t* present = p2 ? &p2->extra_transform_present : p3 ? &p3->extra_transform_present : nullptr;
    // Acts once. When the transform is already gone, the parent is not marked as moved again.
    if (present && *present) {
      *present = 0;
      e->flags |= LE_SEQNCR_FLAG_MOVED;
    }
    return;
  }
  if (rec->key_a_offset == 0) return;
  const std::int32_t target = x->tweeker_target;
  LE_SOUND_StreamRecord* stream = nullptr;
  // The range test needs the sound target ids to stay in sequence. These targets require a sound
  // parent with an open stream.
  if (target >= LE_CHUNK_ID_SOUND_FREQUENCY && target <= LE_CHUNK_ID_SOUND_PAN) {
    if (e->type == LE_SEQNCR_TYPE_SOUND && e->type_record)
      stream = static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream;
    if (stream == nullptr) return;
  }
  // The keys lie in the tweeker's own item; check them against its size.
  const std::uint32_t size = LI_SEQNCR_KeySize(target);
  const auto* item = static_cast<const std::uint8_t*>(LE_DATA_Use(x->data_id));
  const std::uint32_t item_size = item ? LE_DATA_GetCurrentSize(x->data_id) : 0;
  const auto key = [&](std::int32_t offset) -> const std::uint8_t* {
    // Offset 0 stands for no key. The sum is made in 64 bits so that it cannot wrap: in an item of
    // 100 bytes an 8-byte key may start at 92, not at 93.
    if (offset <= 0 || size == 0 || static_cast<std::uint64_t>(offset) + size > item_size) return nullptr;
    return item + offset;
  };
  const std::uint8_t* key_a = key(rec->key_a_offset);
  const std::uint8_t* key_b = key(rec->key_b_offset);
  // Key A is required. A missing key B merely turns the blend off.
  if (key_a == nullptr) return;
  double f = 0.0;
  // The factor is the share of the tweeker's length that has passed, so time 25 of 100 gives 0.25.
  // An endless or empty length keeps the factor at 0, which also avoids dividing by zero.
  if (mode == 2 && x->end_time < LE_SEQNCR_NEVER && x->end_time >= 1 && key_b != nullptr)
    f = static_cast<double>(x->time) / x->end_time;
  // An unchanged factor means the values are already applied. New keys at the same factor
  // therefore take effect only if last_factor was changed along with them.
  if (static_cast<float>(f) == rec->last_factor) return;
  rec->last_factor = static_cast<float>(f);
  const Blend v{key_a, key_b, f};

  bool moved = false;
  switch (target) {
    case LE_CHUNK_ID_2D_OFFSET:
    case LE_CHUNK_ID_2D_MATRIX:
    case LE_CHUNK_ID_2D_TRANSFORM: {
      // A target of the wrong dimension has no record to write to, so the tweeker does nothing.
      if (p2 == nullptr) return;
      LE_MATH_Matrix2D m;
      if (target == LE_CHUNK_ID_2D_OFFSET) {
        const LE_MATH_Point2D at{v.Int(0), v.Int(4)};
        LE_MATH_Translate2D(&at, &m);
      } else if (target == LE_CHUNK_ID_2D_MATRIX) {
        // The nine floats are stored row by row: number 5, at byte 20, goes to row 1, column 2.
        for (int i = 0; i < 9; ++i) m.m[i / 3][i % 3] = v.Float(4 * i);
      } else {
        const LE_MATH_Point2D position{v.Int(0), v.Int(4)};
        const LE_MATH_Point2D origin{v.Int(8), v.Int(12)};
        LE_MATH_Build2DTransform(&origin, v.Float(16), v.Float(20), v.Float(24), &position, &m);
      }
      p2->extra_transform = m;
      p2->extra_transform_present = 1;
      moved = true;
      break;
    }
    case LE_CHUNK_ID_3D_OFFSET:
    case LE_CHUNK_ID_3D_MATRIX:
    case LE_CHUNK_ID_3D_TRANSFORM: {
      if (p3 == nullptr) return;
      LE_MATH_Matrix3D m;
      if (target == LE_CHUNK_ID_3D_OFFSET) {
        const LE_MATH_Vector3D at{v.Float(0), v.Float(4), v.Float(8)};
        LE_MATH_Translate3D(&at, &m);
      } else if (target == LE_CHUNK_ID_3D_MATRIX) {
        for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v.Float(4 * i);
      } else {
        const LE_MATH_Vector3D position{v.Float(0), v.Float(4), v.Float(8)};
        const LE_MATH_Vector3D origin{v.Float(12), v.Float(16), v.Float(20)};
        // The floats at 24, 28 and 32 are passed in reverse, after those at 36 to 44. The call
        // order differs from the order in the data and has to be kept.
        LE_MATH_Build3DTransform(&origin, v.Float(36), v.Float(40), v.Float(44), v.Float(32), v.Float(28), v.Float(24),
                                 &position, &m);
      }
      p3->extra_transform = m;
      p3->extra_transform_present = 1;
      moved = true;
      break;
    }
    case LE_CHUNK_ID_3D_MESH_FRAMES:
      if (p3 == nullptr) return;
      // Frame numbers come from key A as they are. Only the blend value at byte 4 is mixed with
      // key B.
      p3->key_frame_a = plat::GetLE16(key_a);
      p3->key_frame_b = plat::GetLE16(key_a + 2);
      p3->key_blend = v.Float(4);
      moved = true;
      break;
    case LE_CHUNK_ID_SOUND_FREQUENCY: {
      const auto frequency = static_cast<std::uint16_t>(std::clamp(v.Small(0, 2, false), 0, 0xFFFF));
      LE_SEQNCR_SetFrequencyField(e, frequency);
      // Goes straight to the stream. No matrix depends on it, so the parent is not marked as
      // moved.
      LE_SOUND_SetStreamFrequency(stream, frequency);
      return;
    }
    case LE_CHUNK_ID_SOUND_VOLUME: {
      const auto volume = static_cast<std::uint8_t>(std::clamp(v.Small(0, 1, false), 0, 255));
      LE_SEQNCR_SetVolumeField(e, volume);
      if (e->dimension == 0) {
        LE_SOUND_SetStreamVolume(stream, volume);
        return;
      }
      // For a sound with a position the new volume is not sent here. Marking a move makes
      // LI_SEQNCR_ComposeMatrix call the renderers, which can then read it from the settings.
      moved = true;
      break;
    }
    case LE_CHUNK_ID_SOUND_PAN: {
      const auto pan = static_cast<std::int8_t>(std::clamp(v.Small(0, 1, true), -128, 127));
      LE_SEQNCR_SetPanField(e, pan);
      // A positioned sound just keeps the value in its settings, and its stream is left alone.
      if (e->dimension == 0) LE_SOUND_SetStreamPan(stream, pan);
      return;
    }
    case LE_CHUNK_ID_SOUND_SETTINGS:
      // Replaces the whole settings word, including the bits used for volume, pan and frequency.
      LE_SEQNCR_SetSettingsFloat(e, v.Float(0));
      return;
    default:
      return;
  }
  // The parent runs its tweekers before it tests this flag, so the new transform shows in the same
  // update.
  if (moved) e->flags |= LE_SEQNCR_FLAG_MOVED;
}
