// Bitmap items over arbitrary bytes: the input is stored as an item of each
// bitmap type, loaded, drawn onto the screen, and its surface lost and shown again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Grafix.h"
#include "data_start.h"
#include "platform/display.h"
#include "tests/TrevLib/two_surface_display.h"
#include "tools/datawriter/DataWriter.h"

namespace {

// Writes the input to a scratch data file as five items of different bitmap types, opens that file
// as one group, and takes each item through load, drawing, surface loss and unload. An item that
// will not load is skipped, and the group is closed at the end so the next input can reuse its
// number.
constexpr std::uint16_t kGroup = 2;

// The fuzzer calls the entry point many times in one process, so the data systems and display
// start on the first call alone.
void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  StartDataSystems();
  TwoSurfaceDisplay::Start(16, 64, 48);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  if (size == 0 || size > (1u << 20)) return 0;
  const datawriter::Bytes bytes(data, data + size);
  const std::vector<datawriter::Item> items = {
      {LE_DATA_DataBMP, bytes},        {LE_DATA_DataUAP, bytes},           {LE_DATA_DataGBMTexture, bytes},
      {LE_DATA_DataGBMPicture, bytes}, {LE_DATA_DataGenericBitmap, bytes},
  };
  if (!datawriter::WriteFile(ScratchFile(), datawriter::BuildDataFile(items))) return 0;
  if (!LE_DATA_InitDatafile(ScratchFile().c_str(), kGroup, 0, nullptr)) return 0;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const LE_DATA_DataId id = LE_DATA_IdFromGroupItem(kGroup, i);
    if (!LE_DATA_Use(id)) continue;
    // Negative positions make the drawing clip at the left and top edges.
    LE_GRAFIX_BlitObject(0, -3, 5, id);
    LE_GRAFIX_BlitUAP(0, 60, -2, id);
    LE_GRAFIX_BlitUAPWithAlpha(0, 1, 1, id);
    if (LE_GRAFIX_SurfaceBitmapRecord* r = LE_GRAFIX_ValidateSurfaceBitmap(id)) {
      // Odd input lengths make the next restore fail, so both outcomes of locking a lost surface
      // get exercised.
      if (size & 1) plat::FailNextRestores(1);
      r->surface->MarkLost(true);
      if (LE_GRAFIX_LockSurfaceBitmap(id)) LE_GRAFIX_UnlockSurfaceBitmap(id);
    }
    LE_DATA_Unload(id);
  }
  LE_DATA_CloseGroup(kGroup);
  return 0;
}
