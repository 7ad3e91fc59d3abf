// The data-file reader over arbitrary files: a file whose header passes is
// opened as a data group, and every item is loaded and read in part.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "TrevLib/L_Data.h"
#include "data_start.h"

namespace {

constexpr std::uint16_t kGroup = 2;

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  StartDataSystems();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  // A file whose header fails ends the program by design; only the check runs.
  if (LI_DATA_CheckDataFileHeader(data, size, nullptr) != LI_DATA_HEADER_GOOD) return 0;
  std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (LE_DATA_InitDatafile(ScratchFile().c_str(), kGroup, 1, nullptr)) {
    const std::uint32_t count = data_groups[kGroup].count;
    std::uint8_t part[64];
    for (std::uint32_t i = 0; i < count; ++i) {
      const LE_DATA_DataId id = LE_DATA_IdFromGroupItem(kGroup, i);
      if (const auto* p = static_cast<const std::uint8_t*>(LE_DATA_Use(id))) {
        volatile std::uint8_t sink = p[LE_DATA_GetCurrentSize(id) - 1];
        (void)sink;
      }
      LE_DATA_ReadRaw(id, part, sizeof part, 100);
      LE_DATA_IndexTableLookup(id, 5);
      LE_DATA_Unload(id);
    }
    LE_DATA_CloseGroup(kGroup);
  }
  return 0;
}
