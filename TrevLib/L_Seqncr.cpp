// The sequencer's commands, frame and clock, its queries, the preloading and
// releasing of sequence data, and its start-up and shut-down.
#include "TrevLib/L_Seqncr.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Error.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Rend.h"
#include "TrevLib/L_SeqncrVideo.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Timers.h"
#include "platform/region.h"
#include "platform/bytes.h"

// The tree that queued commands and passing ticks change and that the renderers read. It is null
// until LI_SEQNCR_InitSystem has finished and again after LI_SEQNCR_RemoveSystem; posting, frames
// and queries return early on null. The frame, the queries and the detaching of a renderer walk it
// while holding seqncr_tree_lock.
LE_SEQNCR_ElementRecord* seqncr_root = nullptr;
std::uint32_t seqncr_clock = 0;
LE_SEQNCR_ElementRecord* seqncr_notify_elements[LE_SEQNCR_NOTIFY_SLOTS] = {};
LE_QUEUE_QueueRecord seqncr_command_queue;
// Above 0, UpdateTree leaves the command queue unread; commands already released to the ready list
// still run. Holds nest and need one release each.
int seqncr_hold_count = 0;
int seqncr_pause = 0;
int& seqncr_paused = seqncr_pause;
// In sixteenths: 16 passes engine ticks on one for one, 8 halves them and 32 doubles them.
std::uint8_t seqncr_speed = 16;
std::uint32_t seqncr_last_engine_clock = 0;
std::uint8_t seqncr_default_renderers = 1;
plat::CriticalSection* seqncr_tree_lock = nullptr;
plat::CriticalSection* seqncr_preload_lock = nullptr;
plat::CriticalSection* seqncr_release_lock = nullptr;
// Commands parked until their after element ends wait here; LI_SEQNCR_ReleaseWaitingCommands moves
// them to the ready list, which UpdateTree empties. Both are kept in arrival order by appending at
// the tail.
LE_SEQNCR_DelayedCommandRecord* seqncr_waiting_head = nullptr;
LE_SEQNCR_DelayedCommandRecord* seqncr_ready_head = nullptr;
int seqncr_default_preload = 0;
int seqncr_default_lock = 0;
int seqncr_default_release = 0;

namespace {

LE_SEQNCR_DelayedCommandRecord* seqncr_waiting_tail = nullptr;
LE_SEQNCR_DelayedCommandRecord* seqncr_ready_tail = nullptr;
LE_SEQNCR_DelayedCommandRecord seqncr_delayed_pool[LE_SEQNCR_DELAYED_POOL_SIZE];
// Nodes come from a fixed pool and go back through this single list, linked by next. A node is in
// the free list, the waiting list or the ready list, never in two at once.
LE_SEQNCR_DelayedCommandRecord* seqncr_delayed_free = nullptr;

// The update of this frame released waiting commands.
bool seqncr_commands_released = false;
// A frame is running; a frame asked for meanwhile adds its ticks to the next.
bool seqncr_in_frame = false;
// Ticks asked for by frames that could not run; the next UpdateTree adds them to the clock, so
// that time is not lost.
std::uint32_t seqncr_deferred_ticks = 0;
// Released commands were carried out and the tree updated, not yet drawn: the
// changed flags stay until the next drawn frame.
bool seqncr_frame_undrawn = false;

struct List {
  LE_SEQNCR_DelayedCommandRecord** head;
  LE_SEQNCR_DelayedCommandRecord** tail;
};
const List kWaiting{&seqncr_waiting_head, &seqncr_waiting_tail};
const List kReady{&seqncr_ready_head, &seqncr_ready_tail};

void Append(const List& list, LE_SEQNCR_DelayedCommandRecord* node) {
  node->next = nullptr;
  node->previous = *list.tail;
  if (*list.tail) (*list.tail)->next = node;
  else *list.head = node;
  *list.tail = node;
}

// The node must be in the given list: at either end it is that list's head or tail that gets
// rewritten. Its links are cleared, so a loop that goes on must have read next beforehand.
void Remove(const List& list, LE_SEQNCR_DelayedCommandRecord* node) {
  if (node->previous) node->previous->next = node->next;
  else *list.head = node->next;
  if (node->next) node->next->previous = node->previous;
  else *list.tail = node->previous;
  node->previous = node->next = nullptr;
}

// Wiping the node drops its extra data pointer without freeing it. The data must have been freed
// or handed on first, as FreeNodeWithCommand does and as UpdateTree does by copying the command
// out.
void GiveNode(LE_SEQNCR_DelayedCommandRecord* node) {
  *node = LE_SEQNCR_DelayedCommandRecord{};
  node->next = seqncr_delayed_free;
  seqncr_delayed_free = node;
}

LE_SEQNCR_DelayedCommandRecord* TakeNode() {
  LE_SEQNCR_DelayedCommandRecord* node = seqncr_delayed_free;
  if (node != nullptr) {
    seqncr_delayed_free = node->next;
    node->next = nullptr;
  }
  return node;
}

// Drops a command unexecuted: a start that locked its items gives them back.
void DiscardCommand(LE_QUEUE_MessageRecord* m) {
  // Mode 0 undoes the lock taken by LE_SEQNCR_StartFull and unloads nothing. Without it, the items
  // of a start that never ran would keep a lock count that nobody gives back.
  if (m->type == LE_SEQNCR_CMD_START && (m->e & LE_SEQNCR_CMDF_LOCK) && m->a != LED_EI)
    LE_SEQNCR_ReleaseSequenceData(m->a, 1, 0);
  LE_QUEUE_FreeMessage(m);
}

void FreeNodeWithCommand(LE_SEQNCR_DelayedCommandRecord* node) {
  DiscardCommand(&node->command);
  GiveNode(node);
}

bool AfterElementExists(const LE_QUEUE_MessageRecord& m) {
  return LI_SEQNCR_FindElement(m.c, static_cast<std::uint16_t>(m.d), (m.e & LE_SEQNCR_CMDF_DEEP_AFTER) != 0, nullptr) !=
         nullptr;
}

// Parks a command until its after element ends; the node owns its extra data.
void Park(LE_QUEUE_MessageRecord* m) {
  LE_SEQNCR_DelayedCommandRecord* node = TakeNode();
  if (node == nullptr) {
    // The pool is full: the oldest command whose element is gone makes room.
    for (LE_SEQNCR_DelayedCommandRecord* n = seqncr_waiting_head; n; n = n->next) {
      if (!AfterElementExists(n->command)) {
        Remove(kWaiting, n);
        FreeNodeWithCommand(n);
        node = TakeNode();
        break;
      }
    }
  }
  // With no node to be had the command is dropped, which for a locking start includes its unlock;
  // the caller is not told.
  if (node == nullptr) {
    DiscardCommand(m);
    return;
  }
  node->command = *m;
  // The node now holds the pointer to the extra data. Clearing it here keeps the caller's message
  // from freeing or reusing what the parked command still needs.
  m->extra_data = nullptr;
  m->extra_size = 0;
  Append(kWaiting, node);
}

bool IsStart(const LE_SEQNCR_DelayedCommandRecord* n) { return n->command.type == LE_SEQNCR_CMD_START; }
bool IsCancelled(const LE_SEQNCR_DelayedCommandRecord* n) { return (n->command.e & LE_SEQNCR_CMDF_CANCELLED) != 0; }
void MarkCancelled(LE_SEQNCR_DelayedCommandRecord* n) { n->command.e |= LE_SEQNCR_CMDF_CANCELLED; }

// Marks waiting commands tied to element (x, y) and follows chains. With waiting set it takes
// commands parked behind that element; with starts set, starts that would create it. If a start of
// B waits for A and a start of C waits for B, cancelling A with waiting marks B's start, then
// recurses on B and marks C's. With neither flag it marks nothing. Nodes are marked and not
// unlinked, so the recursion can walk the same list; Purge removes them.
void Cancel(LE_DATA_DataId x, std::uint32_t y, bool starts, bool waiting) {
  if (waiting) {
    for (LE_SEQNCR_DelayedCommandRecord* n = seqncr_waiting_head; n; n = n->next) {
      if (IsCancelled(n) || n->command.c != x || n->command.d != y) continue;
      // Marked before recursing, so a ring of commands waiting on each other comes to an end: the
      // second visit skips the node.
      MarkCancelled(n);
      if (IsStart(n)) Cancel(n->command.a, n->command.b, starts, waiting);
    }
  }
  if (starts) {
    for (LE_SEQNCR_DelayedCommandRecord* n = seqncr_waiting_head; n; n = n->next) {
      if (IsCancelled(n) || !IsStart(n) || n->command.a != x || n->command.b != y) continue;
      MarkCancelled(n);
      if (n->command.c != LED_EI) Cancel(n->command.c, n->command.d, starts, waiting);
    }
  }
  if (waiting) {
    for (LE_SEQNCR_DelayedCommandRecord* n = seqncr_waiting_head; n; n = n->next)
      if (!IsCancelled(n) && IsStart(n) && n->command.a == x && n->command.b == y) MarkCancelled(n);
  }
}

// Each round searches again from the start, since killing an element can take others with it. It
// relies on LI_SEQNCR_KillElement taking the element out of the tree; otherwise the loop would not
// end.
void KillAll(LE_DATA_DataId id, std::uint16_t label, bool deep) {
  while (LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(id, label, deep, nullptr)) LI_SEQNCR_KillElement(e);
}

// Carries out what Cancel marked: drops each marked command and kills the elements it waited for.
// deep says how those elements are searched for.
void Purge(bool deep) {
  for (LE_SEQNCR_DelayedCommandRecord *n = seqncr_waiting_head, *next = nullptr; n; n = next) {
    next = n->next;
    if (!IsCancelled(n)) continue;
    Remove(kWaiting, n);
    // The after id is copied out first, as freeing the node wipes it. The node is off the list
    // before its element is killed, so LI_SEQNCR_ReleaseWaitingCommands can no longer match it.
    const LE_DATA_DataId after = n->command.c;
    const auto after_label = static_cast<std::uint16_t>(n->command.d);
    FreeNodeWithCommand(n);
    if (after != LED_EI) KillAll(after, after_label, deep);
    next = seqncr_waiting_head;  // removals may have changed the list
  }
}

// Every element (a, b) of a command in turn.
template <typename F>
void ForEachTarget(const LE_QUEUE_MessageRecord& m, F f) {
  // Each search goes on from the element just handled, so f must leave that element in the tree.
  // Work that can remove or rebuild elements collects them first, as the seek command does.
  const bool deep = (m.e & LE_SEQNCR_CMDF_DEEP) != 0;
  const auto label = static_cast<std::uint16_t>(m.b);
  for (LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(m.a, label, deep, nullptr); e;
       e = LI_SEQNCR_FindElement(m.a, label, deep, e))
    f(e);
}

bool InTree(const LE_SEQNCR_ElementRecord* target) {
  for (LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(target->data_id, target->label, 1, nullptr); e;
       e = LI_SEQNCR_FindElement(target->data_id, target->label, 1, e))
    if (e == target) return true;
  return false;
}

LE_SOUND_StreamRecord* StreamOf(LE_SEQNCR_ElementRecord* e) {
  if (e->type != LE_SEQNCR_TYPE_SOUND || e->type_record == nullptr) return nullptr;
  return static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream;
}

template <typename T>
const T* RecordOf(const LE_QUEUE_MessageRecord& m) {
  return (m.extra_data && m.extra_size >= sizeof(T)) ? static_cast<const T*>(m.extra_data) : nullptr;
}

void StartCommand(LE_QUEUE_MessageRecord* m) {
  LE_SEQNCR_ElementRecord* parent = seqncr_root;
  // The matrix at the end of the record may be absent, so the size asked for is that of the part
  // before it and not sizeof the whole record.
  const auto* options = (m->extra_data && m->extra_size >= LE_SEQNCR_START_OPTIONS_SIZE)
                            ? static_cast<const LE_SEQNCR_StartOptionsRecord*>(m->extra_data)
                            : nullptr;
  // On a start the deep flag belongs to the search for the parent. A parent that is not found
  // drops the start rather than putting it under the root.
  if (options && options->parent_data_id != LED_EI)
    parent = LI_SEQNCR_FindElement(options->parent_data_id, options->parent_label, (m->e & LE_SEQNCR_CMDF_DEEP) != 0,
                                   nullptr);
  if (parent == nullptr || LI_SEQNCR_InstantiateSequence(m->a, 0, m, parent) == nullptr) {
    DiscardCommand(m);
    return;
  }
  // On success the message is freed without the unlock in DiscardCommand: a lock taken for the
  // sequence is left in place here.
  LE_QUEUE_FreeMessage(m);
}

// Acts on a command that has nothing left to wait for. Each path frees the message once: a start
// does so in StartCommand, the rest at the end. value is the low part of the flags word and serves
// as volume, pan, pitch or pause switch, depending on the type.
void CarryOut(LE_QUEUE_MessageRecord* m) {
  const std::uint32_t value = m->e & LE_SEQNCR_CMDF_VALUE_MASK;
  const bool deep = (m->e & LE_SEQNCR_CMDF_DEEP) != 0;
  const bool starts = (m->e & LE_SEQNCR_CMDF_CANCEL_STARTS) != 0;
  const bool waiting = (m->e & LE_SEQNCR_CMDF_CANCEL_WAITING) != 0;
  switch (m->type) {
    case LE_SEQNCR_CMD_START:
      StartCommand(m);
      return;
    case LE_SEQNCR_CMD_STOP:
      KillAll(m->a, static_cast<std::uint16_t>(m->b), deep);
      Cancel(m->a, m->b & 0xFFFF, starts, waiting);
      Purge(deep);
      break;
    case LE_SEQNCR_CMD_STOP_ALL:
      // Just the children of the root are tested: they need a label of at least m->b and a
      // renderer in the mask m->a. next is read before the kill, which takes e out of the sibling
      // list.
      for (LE_SEQNCR_ElementRecord *e = seqncr_root->first_child, *next = nullptr; e; e = next) {
        next = e->next_sibling;
        if (e->label < m->b || !(e->renderer_mask & (m->a & 0xFF))) continue;
        Cancel(e->data_id, e->label, starts, waiting);
        LI_SEQNCR_KillElement(e);
      }
      Purge(deep);
      break;
    case LE_SEQNCR_CMD_MOVE:
      ForEachTarget(*m,
                    [&](LE_SEQNCR_ElementRecord* e) { LI_SEQNCR_SetElementMatrix(e, m->extra_data, m->extra_size); });
      break;
    case LE_SEQNCR_CMD_DISCARD_DELAYED:
      while (LE_SEQNCR_DelayedCommandRecord* n = seqncr_waiting_head) {
        Remove(kWaiting, n);
        FreeNodeWithCommand(n);
      }
      break;
    case LE_SEQNCR_CMD_PAUSE:
      ForEachTarget(*m, [&](LE_SEQNCR_ElementRecord* e) {
        if (value & 1) e->flags |= LE_SEQNCR_FLAG_PAUSED;
        else e->flags &= ~LE_SEQNCR_FLAG_PAUSED;
        if (LE_SOUND_StreamRecord* s = StreamOf(e)) LE_SOUND_PauseStream(s, value & 1);
      });
      break;
    case LE_SEQNCR_CMD_SEEK:
      if (const auto* t = RecordOf<std::int32_t>(*m)) {
        // Seeking rebuilds subtrees: each target is sought only while it is still in the tree.
        std::vector<LE_SEQNCR_ElementRecord*> targets;
        ForEachTarget(*m, [&](LE_SEQNCR_ElementRecord* e) { targets.push_back(e); });
        for (LE_SEQNCR_ElementRecord* e : targets)
          if (InTree(e)) LI_SEQNCR_SeekElement(e, *t);
      }
      break;
    case LE_SEQNCR_CMD_END_MODE:
      ForEachTarget(*m, [&](LE_SEQNCR_ElementRecord* e) {
        e->end_mode = static_cast<std::int32_t>((m->e >> LE_SEQNCR_CMDF_END_MODE_SHIFT) & 3);
        e->flags |= LE_SEQNCR_FLAG_FORCED;
        LI_SEQNCR_MarkAncestorsChanged(e);
      });
      break;
    case LE_SEQNCR_CMD_DEFAULT_RENDERERS:
      seqncr_default_renderers = static_cast<std::uint8_t>(m->a);
      break;
    case LE_SEQNCR_CMD_INVALIDATE:
      if (const auto* r = RecordOf<LE_SEQNCR_RectCommandRecord>(*m)) {
        plat::Point top_left{r->rect.left, r->rect.top}, bottom_right{r->rect.right, r->rect.bottom};
        // The rectangle comes in window coordinates, while the region for the renderers is in
        // screen ones, so both corners are converted before it is made.
        LE_GRAFIX_WindowToScreenPoint(&top_left);
        LE_GRAFIX_WindowToScreenPoint(&bottom_right);
        const plat::Region region(plat::Rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y});
        // The screen's primary: every renderer presenting to it takes the region.
        const LE_REND_Surface* surface = grafix_primary_surface.pixels ? &grafix_primary_surface : nullptr;
        // Here renderer is a mask, one bit for each renderer; the viewport and camera commands use
        // theirs as a renderer number.
        for (std::uint8_t n = 0; n < LE_REND_RENDERER_COUNT; ++n)
          if ((r->renderer & (1u << n)) && rend_registry[n]) rend_registry[n]->InvalidateRegion(&region, surface);
      }
      break;
    case LE_SEQNCR_CMD_REDRAW:
      ForEachTarget(*m, [&](LE_SEQNCR_ElementRecord* e) {
        e->flags |= LE_SEQNCR_FLAG_CHANGED | LE_SEQNCR_FLAG_FORCED;
        LI_SEQNCR_MarkAncestorsChanged(e);
      });
      break;
    case LE_SEQNCR_CMD_VOLUME:
    case LE_SEQNCR_CMD_PAN:
    case LE_SEQNCR_CMD_PITCH:
      ForEachTarget(*m, [&](LE_SEQNCR_ElementRecord* e) {
        // StreamOf knows sound elements alone, so a video's settings go through calls of its own.
        // Pitch is scaled by 256 in both branches: a value of 100 is passed on as 25600.
        if (e->type == LE_SEQNCR_TYPE_VIDEO) {  // the video's own sound
          if (m->type == LE_SEQNCR_CMD_VOLUME) LI_SEQNCR_SetVideoVolume(e, static_cast<int>(value));
          if (m->type == LE_SEQNCR_CMD_PAN) LI_SEQNCR_SetVideoPan(e, static_cast<int>(value));
          if (m->type == LE_SEQNCR_CMD_PITCH) LI_SEQNCR_SetVideoFrequency(e, static_cast<int>(value * 256));
          return;
        }
        LE_SOUND_StreamRecord* s = StreamOf(e);
        if (s == nullptr) return;
        if (m->type == LE_SEQNCR_CMD_VOLUME) LE_SOUND_SetStreamVolume(s, static_cast<int>(value));
        if (m->type == LE_SEQNCR_CMD_PAN) LE_SOUND_SetStreamPan(s, static_cast<std::int8_t>(value));
        if (m->type == LE_SEQNCR_CMD_PITCH) LE_SOUND_SetStreamFrequency(s, value * 256);
      });
      break;
    case LE_SEQNCR_CMD_VIEWPORT:
      if (const auto* r = RecordOf<LE_SEQNCR_RectCommandRecord>(*m))
        if (LI_REND_RendererClass* renderer = LE_REND_GetRenderer(r->renderer)) renderer->SetViewport(&r->rect);
      break;
    case LE_SEQNCR_CMD_CAMERA:
      if (const auto* c = RecordOf<LE_SEQNCR_CameraCommandRecord>(*m))
        if (LI_REND_RendererClass* renderer = LE_REND_GetRenderer(c->renderer))
          renderer->SetCamera(c->mode, &c->eye, &c->target, &c->up, c->values[0], c->values[1], c->values[2]);
      break;
    default:
      break;  // the video commands have nothing to act on
  }
  LE_QUEUE_FreeMessage(m);
}

// Runs a command or parks it behind its after element; takes its extra data.
void Execute(LE_QUEUE_MessageRecord* m) {
  // A command with no after element runs at once. With one, the outcome depends on whether that
  // element is in the tree now: if it is gone the command runs, and if it is there the command is
  // parked.
  if (m->c != LED_EI) {
    const bool deep_after = (m->e & LE_SEQNCR_CMDF_DEEP_AFTER) != 0;
    LE_SEQNCR_ElementRecord* after = LI_SEQNCR_FindElement(m->c, static_cast<std::uint16_t>(m->d), deep_after, nullptr);
    if (after == nullptr) {
      m->c = LED_EI;  // nothing to wait for: run now
    } else if (m->e & LE_SEQNCR_CMDF_END_AFTER_NOW) {
      // This brings the element's end forward instead of killing it here. The command is still
      // parked below and runs once the element's ending releases it.
      after->time = after->end_time;
      after->end_mode = LE_SEQNCR_END_REMOVE;
      after->flags |= LE_SEQNCR_FLAG_FORCED;
      LI_SEQNCR_MarkAncestorsChanged(after);
    }
    if (m->c != LED_EI) {
      Park(m);
      return;
    }
  }
  CarryOut(m);
}

void ClearChanged(LE_SEQNCR_ElementRecord* e) {
  for (; e; e = e->next_sibling) {
    e->flags &= ~LE_SEQNCR_FLAG_CHANGED;
    ClearChanged(e->first_child);
  }
}

int Post(std::uint8_t code, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
         const void* extra = nullptr, std::size_t extra_size = 0) {
  if (seqncr_root == nullptr) return 0;
  return LE_QUEUE_PostMessage(&seqncr_command_queue, code, 0, 0, a, b, c, d, e, extra,
                              static_cast<std::uint16_t>(extra_size));
}

std::uint32_t AfterFlags(int end_after_now, int deep_after) {
  return (end_after_now ? LE_SEQNCR_CMDF_END_AFTER_NOW : 0) | (deep_after ? LE_SEQNCR_CMDF_DEEP_AFTER : 0);
}

// The matrices of the wrappers.
LE_MATH_Matrix2D MatrixXY(int x, int y) {
  LE_MATH_Matrix2D m;
  const LE_MATH_Point2D p{x, y};
  LE_MATH_Translate2D(&p, &m);
  return m;
}
// Rotation, then scale, then the move: the order of the multiplications is part of the result. The
// output is also the first input of each multiplication, which LE_MATH_Multiply2D has to allow.
LE_MATH_Matrix2D MatrixXYScaleRotate(int x, int y, float scale, float angle) {
  LE_MATH_Matrix2D m, step;
  LE_MATH_Rotate2D(angle, &m);
  LE_MATH_Scale2D(scale, &step);
  LE_MATH_Multiply2D(&m, &step, &m);
  const LE_MATH_Point2D p{x, y};
  LE_MATH_Translate2D(&p, &step);
  LE_MATH_Multiply2D(&m, &step, &m);
  return m;
}
// Scales, turns about the y axis, then moves in x and z. The move in y is 0, so the wrappers built
// on this cannot set a height.
LE_MATH_Matrix3D Matrix3D(float yaw, float scale, float x, float z) {
  LE_MATH_Matrix3D m, step;
  LE_MATH_Scale3D(scale, &m);
  LE_MATH_RotateY3D(yaw, &step);
  LE_MATH_Multiply3D(&m, &step, &m);
  const LE_MATH_Vector3D v{x, 0.0f, z};
  LE_MATH_Translate3D(&v, &step);
  LE_MATH_Multiply3D(&m, &step, &m);
  return m;
}

// A release mode below 0 is the default one.
int StartWithDefaults(LE_DATA_DataId id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                      int end_after_now, int dimension, const void* matrix, std::uint8_t renderer_mask, int clock_mode,
                      int release_mode = -1) {
  // Fixed here: no parent, no callback, no time offset, ids not absolute and an end mode of 0.
  // Preload and lock are always the defaults; a caller who needs others uses LE_SEQNCR_StartFull.
  return LE_SEQNCR_StartFull(id, label, after_id, after_label, end_after_now, 0, LED_EI, 0, 0, dimension, matrix, 0, 0,
                             0, 0, 0, 0, renderer_mask, nullptr, 0, seqncr_default_preload,
                             release_mode < 0 ? seqncr_default_release : release_mode, seqncr_default_lock, clock_mode);
}

// Walks the items that a chunky grouping uses: its bitmaps and sounds, then
// itself. Non-chunky items and chunky items that are not groupings are
// walked as the item alone (with_self) or not at all. False on damaged data.
template <typename F>
bool WalkSequenceItems(LE_DATA_DataId s, F visit) {
  if (LE_DATA_GetCurrentType(s) != LE_DATA_DataChunky && LE_DATA_GetType(s) != LE_DATA_DataChunky) return visit(s);
  const std::uint8_t slot = LE_CHUNK_OpenDataItem(s);
  if (slot >= LE_CHUNK_READER_SLOTS) return false;
  bool ok = true;
  if (LE_CHUNK_Descend(slot, 0, nullptr) != LE_CHUNK_ID_SEQ_GROUPING) {
    LE_CHUNK_Close(slot);
    return true;
  }
  // Reused for the common header and for each child's fixed header, so no chunk kind read here may
  // have a fixed header above 24 bytes.
  std::uint8_t fixed[24];
  ok = LE_CHUNK_ReadBytes(slot, fixed, LE_CHUNK_COMMON_HEADER_SIZE) == LE_CHUNK_COMMON_HEADER_SIZE;
  while (ok) {
    const std::uint8_t id = LE_CHUNK_Descend(slot, 0, nullptr);
    if (id == 0) break;
    if (LE_CHUNK_IsSequenceId(id)) {
      const std::uint32_t size = LE_CHUNK_FixedHeaderSize(id);
      if (LE_CHUNK_ReadBytes(slot, fixed, size) != size) {
        ok = false;
        break;
      }
      if (id == LE_CHUNK_ID_SEQ_2DBITMAP || id == LE_CHUNK_ID_SEQ_SOUND) {
        const std::uint32_t raw = plat::GetLE32(fixed + 12);
        const bool absolute = (plat::GetLE32(fixed + 8) & (1u << 4)) != 0;
        // A relative id takes its upper half from the grouping: s = 0x00050010 with raw = 3 gives
        // 0x00050003. With bit 4 of the word at offset 8 set, raw is taken whole. A raw id of 0 is
        // passed over.
        const LE_DATA_DataId item = absolute ? raw : ((s & 0xFFFF0000u) | (raw & 0xFFFFu));
        if (raw != 0 && !visit(item)) ok = false;
      }
    }
    LE_CHUNK_Ascend(slot);
  }
  LE_CHUNK_Close(slot);
  // The reader is closed before the grouping itself is visited, since visit may unload or free
  // that very item. The grouping comes last, and not at all when one of its parts failed.
  return ok && visit(s);
}

}  // namespace

int LI_SEQNCR_FreeDelayedCount() {
  int n = 0;
  for (LE_SEQNCR_DelayedCommandRecord* node = seqncr_delayed_free; node; node = node->next) ++n;
  return n;
}

// Moves the commands waiting for e, matched by id and label, to the ready list in their order, and
// returns whether there were any. The flag makes UpdateTree go round again, so a sequence due to
// start after e begins in the same frame.
int LI_SEQNCR_ReleaseWaitingCommands(LE_SEQNCR_ElementRecord* e) {
  int moved = 0;
  for (LE_SEQNCR_DelayedCommandRecord *n = seqncr_waiting_head, *next = nullptr; n; n = next) {
    next = n->next;
    if (n->command.c != e->data_id || n->command.d != e->label) continue;
    Remove(kWaiting, n);
    Append(kReady, n);
    moved = 1;
  }
  if (moved) seqncr_commands_released = true;
  return moved;
}

// An element goes if it shares a bit with the mask, even when other renderers place it too.
// Commands tied to it are cancelled in both directions. Purge comes after the loop because it can
// kill elements itself, among them the one that next points to.
void LE_SEQNCR_DetachRenderer(std::uint8_t renderer_mask) {
  if (seqncr_root == nullptr) return;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
  for (LE_SEQNCR_ElementRecord *e = seqncr_root->first_child, *next = nullptr; e; e = next) {
    next = e->next_sibling;
    if (!(e->renderer_mask & renderer_mask)) continue;
    Cancel(e->data_id, e->label, true, true);
    LI_SEQNCR_KillElement(e);
  }
  Purge(true);
}

// Frame and clock.

namespace {
// Carries out the queued and released commands and updates the tree; false when a frame is already running.
bool UpdateTree(int ticks) {
  if (seqncr_in_frame) {
    seqncr_deferred_ticks += static_cast<std::uint32_t>(std::max(ticks, 0));
    return false;
  }
  seqncr_in_frame = true;
  // Negative ticks count as 0, so a call cannot set the clock back.
  seqncr_clock += static_cast<std::uint32_t>(std::max(ticks, 0)) + seqncr_deferred_ticks;
  seqncr_deferred_ticks = 0;
  if (!seqncr_frame_undrawn) ClearChanged(seqncr_root);
  // Each round empties the queue unless it is held, then the ready list, then updates the tree.
  // The update can end elements and so release commands; another round carries these out. If A
  // ends and B was to start after A, B is started before anything is drawn.
  for (;;) {
    LE_QUEUE_MessageRecord m;
    while (seqncr_hold_count <= 0 && LE_QUEUE_GetMessage(&seqncr_command_queue, &m)) Execute(&m);
    while (LE_SEQNCR_DelayedCommandRecord* n = seqncr_ready_head) {
      Remove(kReady, n);
      // The command is copied out before the node is wiped. With c cleared it cannot be parked a
      // second time, even when another element of the same id and label is still running.
      m = n->command;
      GiveNode(n);
      m.c = LED_EI;
      Execute(&m);
    }
    seqncr_commands_released = false;
    LI_SEQNCR_UpdateElement(seqncr_root);
    if (!seqncr_commands_released) break;
  }
  seqncr_in_frame = false;
  return true;
}

// Every renderer prepares before the first one draws. seqncr_in_frame is set meanwhile, so a frame
// asked for during drawing just stores its ticks.
void DrawTree() {
  seqncr_in_frame = true;
  for (LI_REND_RendererClass* r : rend_registry)
    if (r) r->PrepareFrame(seqncr_root);
  for (LI_REND_RendererClass* r : rend_registry)
    if (r) r->DrawFrame(seqncr_root);
  seqncr_frame_undrawn = false;
  seqncr_in_frame = false;
}
}  // namespace

void LE_SEQNCR_RunFrame(int ticks) {
  if (seqncr_root == nullptr) return;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
  if (UpdateTree(ticks)) DrawTree();
}

void LE_SEQNCR_UpdateClock() {
  if (seqncr_pause != 0) return;
  if (seqncr_root != nullptr) {
    const std::uint32_t now = timers_clock.load(std::memory_order_relaxed);
    // At speed 8, one engine tick gives 1 * 8 / 16 = 0: no frame runs and the last clock stays, so
    // ticks add up until 2 of them give 1. The unsigned difference stays right when the engine
    // clock wraps, and 64 bits keep the product from overflowing.
    const std::uint64_t n = static_cast<std::uint64_t>(now - seqncr_last_engine_clock) * seqncr_speed / 16;
    if (n >= 1) {
      seqncr_last_engine_clock = now;
      // After a gap of more than 60 ticks, as when the program was stopped for a while, one tick
      // is run instead, so sequences go on from where they were rather than jump ahead.
      LE_SEQNCR_RunFrame(n > 60 ? 1 : static_cast<int>(n));
    }
    // Released commands since the last frame are drawn now when no tick drew them.
    std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
    if (seqncr_frame_undrawn && !seqncr_in_frame) DrawTree();
  }
  // Shows the render surface when part of it changed.
  LE_GRAFIX_Present();
}

void LE_SEQNCR_SetPause(int pause) {
  // While paused, the clock neither runs frames nor presents, so ending the pause asks for the
  // whole window again. The request is queued and takes effect when a frame carries it out.
  if (pause == 0) LE_SEQNCR_InvalidateRect(nullptr);
  seqncr_pause = pause;
}

int LE_SEQNCR_HoldCommands() {
  if (seqncr_root == nullptr) return 0;
  return ++seqncr_hold_count;
}

int LE_SEQNCR_ReleaseCommands() {
  if (seqncr_root == nullptr) return 0;
  if (seqncr_hold_count <= 0) return 0;  // an unpaired release neither counts below 0 nor runs anything
  // Inner releases just count down. The last one runs the queued commands with 0 new ticks, so
  // they take effect before this returns; with an empty queue no update is made. If a frame is
  // already running, UpdateTree refuses and the commands stay queued for an update.
  if (--seqncr_hold_count == 0 && LE_QUEUE_Count(&seqncr_command_queue) > 0) {
    // Carried out at once; drawn by the clock's frame that follows, or at once while the clock is paused.
    std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
    if (UpdateTree(0)) {
      seqncr_frame_undrawn = true;
      if (seqncr_pause != 0) DrawTree();
    }
  }
  return seqncr_hold_count;
}

// Posting.

int LE_SEQNCR_StartFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                        int end_after_now, int deep_after, LE_DATA_DataId parent_id, std::uint16_t parent_label,
                        int deep_parent, int matrix_dimension, const void* matrix, std::int32_t start_time_offset,
                        std::uint8_t notify_code, int every_tick, std::uint8_t frame_step, int absolute_ids,
                        int end_mode, std::uint8_t renderer_mask, LE_SEQNCR_CallbackFunction callback,
                        std::uintptr_t user_value, int preload, int release_mode, int lock, int clock_mode) {
  if (seqncr_root == nullptr || data_id == LED_EI) return 0;
  // The items are loaded, and locked if asked, before the command is posted, so a start that
  // cannot get its data fails here, where the caller sees it, and not later in a frame.
  if ((preload || lock) && !LE_SEQNCR_PreloadSequence(data_id, lock)) return 0;
  if (end_mode < 0 || end_mode > LE_SEQNCR_END_LOOP) end_mode = LE_SEQNCR_END_REMOVE;
  // Options that fit in a few bits share one word: notify_code lies at the bottom, and the end,
  // release and clock modes are two-bit fields, so the latter two are cut to 0 to 3.
  const std::uint32_t flags = notify_code | AfterFlags(end_after_now, deep_after) |
                              (deep_parent ? LE_SEQNCR_CMDF_DEEP : 0) |
                              (static_cast<std::uint32_t>(end_mode) << LE_SEQNCR_CMDF_END_MODE_SHIFT) |
                              (every_tick ? LE_SEQNCR_CMDF_EVERY_TICK : 0) |
                              (absolute_ids ? LE_SEQNCR_CMDF_ABSOLUTE_IDS : 0) |
                              ((static_cast<std::uint32_t>(release_mode) & 3) << LE_SEQNCR_CMDF_RELEASE_SHIFT) |
                              (lock ? LE_SEQNCR_CMDF_LOCK : 0) | LE_SEQNCR_CMDF_NO_ORIGIN |
                              ((static_cast<std::uint32_t>(clock_mode) & 3) << LE_SEQNCR_CMDF_CLOCK_SHIFT);
  const bool has_matrix = matrix != nullptr && (matrix_dimension == 2 || matrix_dimension == 3);
  LE_SEQNCR_StartOptionsRecord options;
  std::size_t size = 0;
  // Extra data is sent when some option needs it. The matrix goes last, with as many bytes as its
  // dimension takes. No dimension is stored beside it, so the total size is what tells a 2D matrix
  // from a 3D one or from none.
  if (has_matrix || start_time_offset || callback || user_value || parent_id || renderer_mask || frame_step) {
    options.start_time_offset = start_time_offset;
    options.parent_data_id = parent_id;
    options.parent_label = parent_label;
    options.callback = callback;
    options.user_value = user_value;
    options.renderer_mask = renderer_mask;
    options.frame_step = frame_step;
    size = LE_SEQNCR_START_OPTIONS_SIZE;
    if (has_matrix) {
      const std::size_t bytes = matrix_dimension == 2 ? sizeof(LE_MATH_Matrix2D) : sizeof(LE_MATH_Matrix3D);
      std::memcpy(options.matrix, matrix, bytes);
      size += bytes;
    }
  }
  const int posted = Post(LE_SEQNCR_CMD_START, data_id, label, after_id, after_label, flags, size ? &options : nullptr,
                          size);
  // A start that never got into the queue will not reach DiscardCommand, so its lock is taken back
  // here.
  if (!posted && lock) LE_SEQNCR_ReleaseSequenceData(data_id, 1, 0);
  return posted;
}

int LE_SEQNCR_Start(LE_DATA_DataId data_id, std::uint16_t label) {
  return StartWithDefaults(data_id, label, LED_EI, 0, 0, 0, nullptr, 0, 0);
}
int LE_SEQNCR_StartReleased(LE_DATA_DataId data_id, std::uint16_t label, int release_mode) {
  return StartWithDefaults(data_id, label, LED_EI, 0, 0, 0, nullptr, 0, 0, release_mode);
}
int LE_SEQNCR_StartXY(LE_DATA_DataId data_id, std::uint16_t label, int x, int y) {
  return LE_SEQNCR_StartXYClockMode(data_id, label, x, y, 0);
}
int LE_SEQNCR_StartXYClockMode(LE_DATA_DataId data_id, std::uint16_t label, int x, int y, int clock_mode) {
  return LE_SEQNCR_StartXYFull(data_id, label, LED_EI, 0, 0, x, y, 0, clock_mode);
}
int LE_SEQNCR_StartXYReleased(LE_DATA_DataId data_id, std::uint16_t label, int x, int y, std::uint8_t renderer_mask,
                              int clock_mode, int release_mode) {
  const LE_MATH_Matrix2D m = MatrixXY(x, y);
  return StartWithDefaults(data_id, label, LED_EI, 0, 0, 2, &m, renderer_mask, clock_mode, release_mode);
}
int LE_SEQNCR_StartXYAfter(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                           std::uint16_t after_label, int end_after_now, int x, int y, std::uint8_t renderer_mask) {
  return LE_SEQNCR_StartXYFull(data_id, label, after_id, after_label, end_after_now, x, y, renderer_mask, 0);
}
int LE_SEQNCR_StartXYFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                          std::uint16_t after_label, int end_after_now, int x, int y, std::uint8_t renderer_mask,
                          int clock_mode) {
  const LE_MATH_Matrix2D m = MatrixXY(x, y);
  return StartWithDefaults(data_id, label, after_id, after_label, end_after_now, 2, &m, renderer_mask, clock_mode);
}
int LE_SEQNCR_StartXYScaleRotate(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                                 std::uint16_t after_label, int end_after_now, int x, int y, float scale, float angle) {
  return LE_SEQNCR_StartXYScaleRotateMask(data_id, label, after_id, after_label, end_after_now, x, y, scale, angle, 0);
}
int LE_SEQNCR_StartXYScaleRotateMask(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                                     std::uint16_t after_label, int end_after_now, int x, int y, float scale,
                                     float angle, std::uint8_t renderer_mask) {
  const LE_MATH_Matrix2D m = MatrixXYScaleRotate(x, y, scale, angle);
  return StartWithDefaults(data_id, label, after_id, after_label, end_after_now, 2, &m, renderer_mask, 0);
}
int LE_SEQNCR_Start3D(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z) {
  return LE_SEQNCR_Start3DClockMode(data_id, label, yaw, scale, x, z, 0);
}
int LE_SEQNCR_Start3DClockMode(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z,
                               int clock_mode) {
  return LE_SEQNCR_Start3DReleased(data_id, label, yaw, scale, x, z, clock_mode, -1);
}
int LE_SEQNCR_Start3DReleased(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z,
                              int clock_mode, int release_mode) {
  const LE_MATH_Matrix3D m = Matrix3D(yaw, scale, x, z);
  return StartWithDefaults(data_id, label, LED_EI, 0, 0, 3, &m, 0, clock_mode, release_mode);
}

int LE_SEQNCR_StopFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                       int end_after_now, int deep_after, int cancel_starts, int cancel_waiting, int deep) {
  const std::uint32_t flags = AfterFlags(end_after_now, deep_after) |
                              (cancel_starts ? LE_SEQNCR_CMDF_CANCEL_STARTS : 0) |
                              (cancel_waiting ? LE_SEQNCR_CMDF_CANCEL_WAITING : 0) | (deep ? LE_SEQNCR_CMDF_DEEP : 0);
  return Post(LE_SEQNCR_CMD_STOP, data_id, label, after_id, after_label, flags);
}
int LE_SEQNCR_Stop(LE_DATA_DataId data_id, std::uint16_t label) {
  return LE_SEQNCR_StopFull(data_id, label, LED_EI, 0, 0, 0, 0, 0, 0);
}
int LE_SEQNCR_StopAllFull(std::uint8_t renderer_mask, std::uint16_t lowest_label, LE_DATA_DataId after_id,
                          std::uint16_t after_label, int end_after_now, int deep_after, int cancel_starts,
                          int cancel_waiting, int deep) {
  const std::uint32_t flags = AfterFlags(end_after_now, deep_after) |
                              (cancel_starts ? LE_SEQNCR_CMDF_CANCEL_STARTS : 0) |
                              (cancel_waiting ? LE_SEQNCR_CMDF_CANCEL_WAITING : 0) | (deep ? LE_SEQNCR_CMDF_DEEP : 0);
  return Post(LE_SEQNCR_CMD_STOP_ALL, renderer_mask, lowest_label, after_id, after_label, flags);
}
int LE_SEQNCR_StopAll(std::uint8_t renderer_mask, std::uint16_t lowest_label) {
  // Unlike LE_SEQNCR_Stop, this also cancels commands in both directions, so a waiting start tied
  // to a stopped element does not bring it back.
  return LE_SEQNCR_StopAllFull(renderer_mask, lowest_label, LED_EI, 0, 0, 0, 1, 1, 1);
}

int LE_SEQNCR_MoveFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                       int end_after_now, int deep_after, int deep, int matrix_dimension, const void* matrix) {
  std::size_t size = 0;
  if (matrix != nullptr && matrix_dimension == 2) size = sizeof(LE_MATH_Matrix2D);
  if (matrix != nullptr && matrix_dimension == 3) size = sizeof(LE_MATH_Matrix3D);
  return Post(LE_SEQNCR_CMD_MOVE, data_id, label, after_id, after_label,
              AfterFlags(end_after_now, deep_after) | (deep ? LE_SEQNCR_CMDF_DEEP : 0), size ? matrix : nullptr, size);
}
int LE_SEQNCR_MoveXYFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                         std::uint16_t after_label, int end_after_now, int x, int y) {
  const LE_MATH_Matrix2D m = MatrixXY(x, y);
  const bool none = x == 0 && y == 0;  // no matrix: the identity
  return LE_SEQNCR_MoveFull(data_id, label, after_id, after_label, end_after_now, 0, 0, none ? 0 : 2,
                            none ? nullptr : &m);
}
int LE_SEQNCR_MoveXY(LE_DATA_DataId data_id, std::uint16_t label, int x, int y) {
  return LE_SEQNCR_MoveXYFull(data_id, label, LED_EI, 0, 0, x, y);
}
int LE_SEQNCR_Move3D(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z) {
  const LE_MATH_Matrix3D m = Matrix3D(yaw, scale, x, z);
  return LE_SEQNCR_MoveFull(data_id, label, LED_EI, 0, 0, 0, 0, 3, &m);
}

int LE_SEQNCR_SetEndModeFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                             std::uint16_t after_label, int end_after_now, int deep_after, int deep, int end_mode) {
  if (end_mode < LE_SEQNCR_END_REMOVE || end_mode > LE_SEQNCR_END_LOOP) return 0;
  return Post(LE_SEQNCR_CMD_END_MODE, data_id, label, after_id, after_label,
              AfterFlags(end_after_now, deep_after) | (deep ? LE_SEQNCR_CMDF_DEEP : 0) |
                  (static_cast<std::uint32_t>(end_mode) << LE_SEQNCR_CMDF_END_MODE_SHIFT));
}
int LE_SEQNCR_SetEndMode(LE_DATA_DataId data_id, std::uint16_t label, int end_mode) {
  return LE_SEQNCR_SetEndModeFull(data_id, label, LED_EI, 0, 0, 0, 0, end_mode);
}

int LE_SEQNCR_SetDefaultRenderers(std::uint8_t renderer_mask) {
  // Queued like other commands, so the default changes in step with the commands posted before and
  // after it, not at the moment of the call.
  return Post(LE_SEQNCR_CMD_DEFAULT_RENDERERS, renderer_mask, 0, LED_EI, 0, 0);
}

int LE_SEQNCR_InvalidateRectFull(const plat::Rect* window_rect, LE_DATA_DataId after_id, std::uint16_t after_label,
                                 int end_after_now, int deep_after, std::uint8_t renderer_mask) {
  LE_SEQNCR_RectCommandRecord r;
  r.rect = window_rect ? *window_rect : grafix_window_rect;
  r.renderer = renderer_mask;
  if (r.rect.right <= r.rect.left || r.rect.bottom <= r.rect.top) return 1;
  return Post(LE_SEQNCR_CMD_INVALIDATE, 0, 0, after_id, after_label, AfterFlags(end_after_now, deep_after), &r,
              sizeof r);
}
int LE_SEQNCR_InvalidateRect(const plat::Rect* window_rect) {
  return LE_SEQNCR_InvalidateRectFull(window_rect, LED_EI, 0, 0, 0, LE_REND_ALL_RENDERERS);
}

int LE_SEQNCR_RedrawFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                         std::uint16_t after_label, int end_after_now, int deep_after, int deep) {
  return Post(LE_SEQNCR_CMD_REDRAW, data_id, label, after_id, after_label,
              AfterFlags(end_after_now, deep_after) | (deep ? LE_SEQNCR_CMDF_DEEP : 0));
}
int LE_SEQNCR_Redraw(LE_DATA_DataId data_id, std::uint16_t label) {
  return LE_SEQNCR_RedrawFull(data_id, label, LED_EI, 0, 0, 0, 0);
}

int LE_SEQNCR_SetVolumeFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                            std::uint16_t after_label, int end_after_now, int deep_after, int deep,
                            std::uint8_t volume) {
  return Post(LE_SEQNCR_CMD_VOLUME, data_id, label, after_id, after_label,
              volume | AfterFlags(end_after_now, deep_after) | (deep ? LE_SEQNCR_CMDF_DEEP : 0));
}
int LE_SEQNCR_SetVolume(LE_DATA_DataId data_id, std::uint16_t label, std::uint8_t volume) {
  return LE_SEQNCR_SetVolumeFull(data_id, label, LED_EI, 0, 0, 0, 0, volume);
}

int LE_SEQNCR_SetViewportFull(const plat::Rect* rect, LE_DATA_DataId after_id, std::uint16_t after_label,
                              int end_after_now, int deep_after, std::uint8_t renderer_number) {
  LE_SEQNCR_RectCommandRecord r;
  // A null rectangle stands for the whole window, as it is at the time of the call and not when
  // the command runs. Unlike the mask for invalidating, renderer_number names a single renderer.
  r.rect = rect ? *rect : grafix_window_rect;
  r.renderer = renderer_number;
  return Post(LE_SEQNCR_CMD_VIEWPORT, 0, 0, after_id, after_label, AfterFlags(end_after_now, deep_after), &r, sizeof r);
}
int LE_SEQNCR_SetViewport(const plat::Rect* rect, std::uint8_t renderer_number) {
  return LE_SEQNCR_SetViewportFull(rect, LED_EI, 0, 0, 0, renderer_number);
}

int LE_SEQNCR_SetCameraFull(std::uint8_t mode, const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D* target,
                            const LE_MATH_Vector3D* up, std::uint32_t value1, std::uint32_t value2,
                            std::uint32_t value3, LE_DATA_DataId after_id, std::uint16_t after_label, int end_after_now,
                            int deep_after, std::uint8_t renderer_number) {
  LE_SEQNCR_CameraCommandRecord c;
  c.renderer = renderer_number;
  c.mode = mode;
  if (eye) c.eye = *eye;
  if (target) c.target = *target;
  if (up) c.up = *up;
  c.values[0] = value1;
  c.values[1] = value2;
  c.values[2] = value3;
  return Post(LE_SEQNCR_CMD_CAMERA, 0, 0, after_id, after_label, AfterFlags(end_after_now, deep_after), &c, sizeof c);
}
int LE_SEQNCR_SetCamera(const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D* target, const LE_MATH_Vector3D* up,
                        std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                        std::uint8_t renderer_number) {
  return LE_SEQNCR_SetCameraFull(0, eye, target, up, value1, value2, value3, LED_EI, 0, 0, 0, renderer_number);
}

int LE_SEQNCR_SetStartDefaults(int preload, int release_mode, int lock) {
  // Written directly and not queued, so the next start through StartWithDefaults already uses
  // them. LE_SEQNCR_StartFull ignores them. A release mode outside 0 to 2 becomes 0.
  seqncr_default_preload = preload ? 1 : 0;
  seqncr_default_lock = lock ? 1 : 0;
  seqncr_default_release = (release_mode >= 0 && release_mode <= 2) ? release_mode : 0;
  return 1;
}

// Queries.

int LE_SEQNCR_IsFinished(LE_DATA_DataId data_id, std::uint16_t label, int deep) {
  // Finished also covers what is not there: no system, an element that is gone, or one whose start
  // is still queued or waiting. A caller that asks right after posting a first start gets 1 until
  // an update has carried it out.
  if (seqncr_root == nullptr) return 1;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
  const LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(data_id, label, deep, nullptr);
  return (e != nullptr && e->time < e->end_time) ? 0 : 1;
}

int LE_SEQNCR_GetElementInfo(LE_DATA_DataId data_id, std::uint16_t label, int deep, LE_SEQNCR_ElementRecord* element,
                             LE_SEQNCR_Position2DRecord* position_2d, LE_SEQNCR_Position3DRecord* position_3d, void*,
                             LE_SOUND_WaveRecord* wave_record) {
  if (seqncr_root == nullptr) return 0;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
  const LE_SEQNCR_ElementRecord* e = LI_SEQNCR_FindElement(data_id, label, deep, nullptr);
  if (e == nullptr) return 0;
  if (element) {
    *element = *e;
    // The copy outlives the lock, so its links into the live tree are cut: the records behind them
    // could be gone by the time the caller looks.
    element->first_child = element->next_sibling = element->parent = nullptr;
    element->position_record = element->type_record = nullptr;
    for (void*& d : element->renderer_data) d = nullptr;
  }
  // An output is left untouched when the element has no such record, while the result is still 1;
  // a caller must set it beforehand to tell the difference.
  if (position_2d && LE_SEQNCR_Position2D(e)) *position_2d = *LE_SEQNCR_Position2D(e);
  if (position_3d && LE_SEQNCR_Position3D(e)) *position_3d = *LE_SEQNCR_Position3D(e);
  if (wave_record && e->type == LE_SEQNCR_TYPE_SOUND && e->type_record)
    *wave_record = *static_cast<const LE_SOUND_WaveRecord*>(e->type_record);
  return 1;
}

int LE_SEQNCR_GetMeshMatrix(LE_DATA_DataId data_id, std::uint16_t label, LE_MATH_Matrix3D* out) {
  if (seqncr_root == nullptr || out == nullptr) return 0;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
  LE_SEQNCR_ElementRecord* top = LI_SEQNCR_FindElement(data_id, label, 0, nullptr);
  // Finds the first mesh in the order parent, children, siblings, without recursion. After a leaf
  // it climbs until an element has a next sibling; the climb stops at top, so siblings of top are
  // not looked at. If top has children A, with a child X, and B, the order is top, A, X, B.
  for (LE_SEQNCR_ElementRecord* e = top; e;) {
    if (e->type == LE_SEQNCR_TYPE_3DMESH && LE_SEQNCR_Position3D(e)) {
      *out = LE_SEQNCR_Position3D(e)->world_matrix;
      return 1;
    }
    if (e->first_child) {
      e = e->first_child;
      continue;
    }
    while (e != top && e->next_sibling == nullptr) e = e->parent;
    e = (e == top) ? nullptr : e->next_sibling;
  }
  return 0;
}

// Preloading and releasing.

int LE_SEQNCR_PreloadSequence(LE_DATA_DataId data_id, int lock) {
  if (seqncr_preload_lock == nullptr || data_id == LED_EI) return 0;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_preload_lock);
  std::vector<LE_DATA_DataId> locked;
  // Without lock, items are loaded and stay loaded even if a later one fails. With it, each locked
  // item is noted, so that a failure can undo just the locks taken in this call. The limit caps
  // how many items one sequence may lock.
  const bool ok = WalkSequenceItems(data_id, [&](LE_DATA_DataId item) {
    if (!lock) return LE_DATA_Load(item) != 0;
    if (locked.size() >= static_cast<std::size_t>(LE_SEQNCR_PRELOAD_LIMIT)) return false;
    if (LE_DATA_UseAndLock(item) == nullptr) return false;
    locked.push_back(item);
    return true;
  });
  if (!ok)
    for (LE_DATA_DataId item : locked) LE_DATA_Unlock(item);
  return ok ? 1 : 0;
}

int LE_SEQNCR_ReleaseSequenceData(LE_DATA_DataId data_id, int unlock, int mode) {
  if (seqncr_release_lock == nullptr || data_id == LED_EI) return 0;
  std::lock_guard<plat::CriticalSection> guard(*seqncr_release_lock);
  WalkSequenceItems(data_id, [&](LE_DATA_DataId item) {
    // The unlock comes first, so mode 1 sees the count it leaves: an item locked once is unlocked
    // and then unloaded, while one locked twice drops to 1 and stays. Mode 2 frees the item
    // whatever its count, and mode 0 does neither.
    if (unlock && LE_DATA_GetLockCount(item) > 0) LE_DATA_Unlock(item);
    if (mode == 1 && LE_DATA_GetLockCount(item) == 0) LE_DATA_Unload(item);
    if (mode == 2) LE_DATA_FreeItem(item);
    return true;
  });
  return 1;
}

// Start-up and shut-down.

void LI_SEQNCR_InitSystem() {
  if (seqncr_root != nullptr) return;
  if (!LE_QUEUE_Create(&seqncr_command_queue, LE_SEQNCR_COMMAND_QUEUE_SIZE))
    LE_ERROR_Fatal("LI_SEQNCR_InitSystem: Unable to create the command queue (ran out of memory?).\r\n");
  seqncr_tree_lock = new plat::CriticalSection();
  seqncr_preload_lock = new plat::CriticalSection();
  seqncr_release_lock = new plat::CriticalSection();
  LI_SEQNCR_ResetPools();
  seqncr_delayed_free = nullptr;
  for (int i = LE_SEQNCR_DELAYED_POOL_SIZE - 1; i >= 0; --i) GiveNode(&seqncr_delayed_pool[i]);
  seqncr_waiting_head = seqncr_waiting_tail = seqncr_ready_head = seqncr_ready_tail = nullptr;
  seqncr_hold_count = 0;
  seqncr_pause = 0;
  seqncr_clock = 0;
  seqncr_default_renderers = 1;
  // Starting from the present clock keeps the first LE_SEQNCR_UpdateClock from counting the time
  // before start-up as elapsed ticks.
  seqncr_last_engine_clock = timers_clock.load(std::memory_order_relaxed);
  seqncr_in_frame = false;
  seqncr_deferred_ticks = 0;
  seqncr_frame_undrawn = false;
  for (auto*& slot : seqncr_notify_elements) slot = nullptr;

  LE_SEQNCR_ElementRecord* root = LI_SEQNCR_AllocElement();
  if (root == nullptr) LE_ERROR_Fatal("LI_SEQNCR_InitSystem: Unable to allocate the root element.\r\n");
  // The root is a grouping that loops, has no end time within reach and is placed by all
  // renderers, so the mask tests of the walks pass at the top.
  root->type = LE_SEQNCR_TYPE_GROUPING;
  root->renderer_mask = root->visible_mask = LE_REND_ALL_RENDERERS;
  root->frame_step = 1;
  root->end_mode = LE_SEQNCR_END_LOOP;
  root->end_time = LE_SEQNCR_NEVER;
  root->last_parent_time = LE_SEQNCR_NOT_YET;
  root->flags = LE_SEQNCR_FLAG_PARENT_CLOCK;
  // Set last: a non-null root is what lets posting and frames through, so the queue, locks and
  // lists they use have to exist by then.
  seqncr_root = root;
}

void LI_SEQNCR_RemoveSystem() {
  LE_TIMERS_Suspend(0);
  if (seqncr_root == nullptr) return;
  LE_SEQNCR_RemoveMousePointer();
  seqncr_hold_count = 0;
  LE_SEQNCR_SetPause(0);
  {
    std::lock_guard<plat::CriticalSection> guard(*seqncr_tree_lock);
    LI_SEQNCR_KillChildren(seqncr_root);
    LI_SEQNCR_FreeElement(seqncr_root);
    // With the root null, Post refuses new commands, so the queue drained below is not filled
    // again through it.
    seqncr_root = nullptr;
  }
  // Commands are discarded rather than run, so that starts give back their item locks.
  // LE_SEQNCR_ReleaseSequenceData needs seqncr_release_lock for that and does nothing without it,
  // which is why the locks are deleted after both loops.
  LE_QUEUE_MessageRecord m;
  while (LE_QUEUE_GetMessage(&seqncr_command_queue, &m)) DiscardCommand(&m);
  // Both lists are drained, as ending the elements above may have moved commands from waiting to
  // ready.
  for (const List* list : {&kWaiting, &kReady}) {
    while (LE_SEQNCR_DelayedCommandRecord* n = *list->head) {
      Remove(*list, n);
      FreeNodeWithCommand(n);
    }
  }
  delete seqncr_tree_lock;
  delete seqncr_preload_lock;
  delete seqncr_release_lock;
  seqncr_tree_lock = seqncr_preload_lock = seqncr_release_lock = nullptr;
  LE_QUEUE_Destroy(&seqncr_command_queue);
}
