// Types shared by every engine module.
#pragma once
#include <cstdint>

// One data item: data-file group in the high 16 bits, item in the low 16.
using LE_DATA_DataId = std::uint32_t;
constexpr LE_DATA_DataId LED_EI = 0;  // no item

constexpr LE_DATA_DataId LE_DATA_IdFromGroupItem(std::uint32_t group, std::uint32_t item) {
  return (group << 16) | (item & 0xFFFF);
}
constexpr std::uint32_t LE_DATA_GroupOf(LE_DATA_DataId id) { return id >> 16; }
constexpr std::uint32_t LE_DATA_ItemOf(LE_DATA_DataId id) { return id & 0xFFFF; }

// Data groups: 2, 3, 5-10 hold the data and language files, 16 the items
// made at run time; group 0 is never valid.
constexpr int LE_DATA_GROUP_COUNT = 17;
constexpr int LE_DATA_GROUP_MEMORY = 16;

// Data types of the items.
enum LE_DATA_DataType : std::int32_t {
  LE_DATA_DataUnknown = 0,
  LE_DATA_DataBMP = 1,
  LE_DATA_DataDopeTAB = 2,
  LE_DATA_DataUAP = 3,
  LE_DATA_DataNative = 4,
  LE_DATA_DataGBMTexture = 5,
  LE_DATA_DataGBMPicture = 6,
  LE_DATA_DataGenericBitmap = 7,
  LE_DATA_DataWave = 8,
  LE_DATA_DataString = 9,
  LE_DATA_DataUserCreated1 = 10,
  LE_DATA_DataIndexTable = 11,
  LE_DATA_DataChunky = 12,
  LE_DATA_DataTextureArray = 13,
  LE_DATA_Data3DModel = 14,
  LE_DATA_Data3DPose = 15,
  LE_DATA_DataHMD = 16,
  LE_DATA_DataMESHX = 17,
};
constexpr int LE_DATA_DATA_TYPE_COUNT = 18;
