// The mouse pointer: a grouping sequence that follows the mouse, with the
// pointer images started as its children.
#include <cstring>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Input.h"
#include "TrevLib/L_Seqncr.h"

// LED_EI here means that no pointer is set up. The other functions test it before they touch the
// pointer.
LE_DATA_DataId seqncr_pointer_item = LED_EI;
std::uint16_t seqncr_pointer_label = 0;
std::uint8_t seqncr_pointer_renderers = 0;
int seqncr_pointer_started = 0;

// A grouping that never ends, keeps to its parent's clock, loops and has
// dimension 2.
const std::uint8_t seqncr_pointer_sequence[21] = {0x15, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x41, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x81, 0x02};

namespace {
std::int16_t seqncr_pointer_x = 0;
std::int16_t seqncr_pointer_y = 0;
}  // namespace

int LE_SEQNCR_InitMousePointer(std::uint8_t renderer_mask, std::uint16_t label) {
  seqncr_pointer_renderers = renderer_mask;
  seqncr_pointer_label = label;
  // A repeated call reuses the item that already exists and takes just the new mask and label.
  if (seqncr_pointer_item == LED_EI) {
    const LE_DATA_DataId item = LE_DATA_CreateMemoryItem(sizeof seqncr_pointer_sequence, LE_DATA_DataChunky,
                                                         LE_DATA_GROUP_MEMORY);
    void* bytes = item != LED_EI ? LE_DATA_UseForWriting(item) : nullptr;
    if (bytes != nullptr) {
      std::memcpy(bytes, seqncr_pointer_sequence, sizeof seqncr_pointer_sequence);
      // Stored once the bytes are in place. If creating or opening the item fails, the variable
      // stays LED_EI and the start below returns 0.
      seqncr_pointer_item = item;
    } else if (item != LED_EI) {
      LE_DATA_FreeItem(item);
    }
  }
  if (LI_SEQNCR_StartMousePointer()) return 1;
  LE_SEQNCR_RemoveMousePointer();
  return 0;
}

int LI_SEQNCR_StartMousePointer() {
  if (seqncr_pointer_item == LED_EI) return 0;
  // Stopping the running grouping first makes this a restart, which is how old pointer images are
  // cleared away.
  if (seqncr_pointer_started) LE_SEQNCR_Stop(seqncr_pointer_item, seqncr_pointer_label);
  const int started = LE_SEQNCR_StartFull(seqncr_pointer_item, seqncr_pointer_label, LED_EI, 0, 0, 0, LED_EI, 0, 0, 2,
                                          nullptr, 0, 0, 0, 0, 0, 0, seqncr_pointer_renderers,
                                          LI_SEQNCR_MousePointerCallback, 0, seqncr_default_preload,
                                          seqncr_default_release, seqncr_default_lock, 0);
  seqncr_pointer_started = 1;
  return started;
}

void LI_SEQNCR_MousePointerCallback(LE_SEQNCR_ElementRecord* element, int event) {
  if (event == LE_SEQNCR_EVENT_STARTED) {
    // The last seen position goes back to the origin, where a fresh grouping stands. With the
    // mouse at (5, 0) the first tick sees a difference and moves it.
    seqncr_pointer_x = seqncr_pointer_y = 0;
    return;
  }
  if (event != LE_SEQNCR_EVENT_TICK) return;
  if (mouse_x == seqncr_pointer_x && mouse_y == seqncr_pointer_y) return;
  seqncr_pointer_x = mouse_x;
  seqncr_pointer_y = mouse_y;
  if (LE_SEQNCR_Position2DRecord* p = LE_SEQNCR_Position2D(element)) {
    const LE_MATH_Point2D at{mouse_x, mouse_y};
    LE_MATH_Translate2D(&at, &p->local_matrix);
    p->local_matrix_present = 1;
  }
  // The tick callback runs before the element update tests this flag, so the matrix is composed
  // and handed to the images within the same update.
  element->flags |= LE_SEQNCR_FLAG_MOVED;
}

void LE_SEQNCR_RemoveMousePointer() {
  if (seqncr_pointer_item == LED_EI) return;
  const LE_DATA_DataId item = seqncr_pointer_item;
  // Cleared before the calls below, so code that looks at the pointer during the frame finds none.
  // The local copy keeps the id for the stop and the free.
  seqncr_pointer_item = LED_EI;
  seqncr_pointer_started = 0;
  LE_SEQNCR_Stop(item, seqncr_pointer_label);
  LE_SEQNCR_RunFrame(0);
  // The item goes last, after the stop and a frame run, because the grouping was started from its
  // bytes.
  LE_DATA_FreeItem(item);
}

int LE_SEQNCR_SetMousePointerImageXY(LE_DATA_DataId data_id, std::uint16_t label, int x, int y, int restart_group) {
  if (seqncr_pointer_item == LED_EI || seqncr_root == nullptr) return 0;
  if (restart_group && !LI_SEQNCR_StartMousePointer()) return 0;
  // With no image given, a restart has already emptied the pointer, so this counts as success.
  if (data_id == LED_EI) return 1;
  LE_MATH_Matrix2D m;
  const LE_MATH_Point2D at{x, y};
  LE_MATH_Translate2D(&at, &m);
  const bool none = x == 0 && y == 0;
  // The image becomes a looping child of the grouping, so it inherits the mouse position, and x
  // and y act as an offset from it.
  return LE_SEQNCR_StartFull(data_id, label, LED_EI, 0, 0, 0, seqncr_pointer_item, seqncr_pointer_label, 0, 2,
                             none ? nullptr : &m, 0, 0, 0, 0, 0, LE_SEQNCR_END_LOOP, seqncr_pointer_renderers, nullptr,
                             0, seqncr_default_preload, seqncr_default_release, seqncr_default_lock, 0);
}

int LE_SEQNCR_SetMousePointerImage(LE_DATA_DataId data_id) {
  return LE_SEQNCR_SetMousePointerImageXY(data_id, 100, 0, 0, 1);
}
