// Video sequences: the chunky item that wraps an AVI file. The player itself
// is not built yet.
#include <algorithm>
#include <cstring>

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Seqncr.h"
#include "platform/bytes.h"

int LE_SEQNCR_PlayBinkVideo(const char*, int) { return 0; }

LE_DATA_DataId LE_SEQNCR_CreateAVISequence(const char* file_name, int opaque, int alpha, const plat::Rect* rect,
                                           int setting_b, int pictures, int audio_sync, int direct_drawing,
                                           int double_size, int decoder_a, int decoder_b, int decoder_c) {
  if (file_name == nullptr) return LED_EI;
  const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(std::strlen(file_name) + 1, 260));
  const std::uint32_t size = n + 55;
  const LE_DATA_DataId item = LE_DATA_CreateMemoryItem(size, LE_DATA_DataChunky, LE_DATA_GROUP_MEMORY);
  if (item == LED_EI) return LED_EI;
  auto* b = static_cast<std::uint8_t*>(LE_DATA_UseForWriting(item));
  if (b == nullptr) {
    LE_DATA_FreeItem(item);
    return LED_EI;
  }
  std::memset(b, 0, size);
  plat::PutLE32(b, LE_CHUNK_HeaderWord(LE_CHUNK_ID_SEQ_VIDEO, size));
  plat::PutLE32(b + 8, 1u << 24);  // frame step 1, never ends
  plat::PutLE32(b + 12, LE_SEQNCR_END_REMOVE);
  const int settings[10] = {opaque, setting_b, alpha, pictures, audio_sync, direct_drawing, double_size,
                            decoder_a, decoder_b, decoder_c};
  for (int i = 0; i < 10; ++i) b[16 + i] = static_cast<std::uint8_t>(settings[i]);
  plat::PutLE32(b + 26, LE_CHUNK_HeaderWord(rect ? LE_CHUNK_ID_2D_BOUNDS : 0xFF, 20));
  if (rect != nullptr) {
    plat::PutLE32(b + 30, static_cast<std::uint32_t>(rect->left));
    plat::PutLE32(b + 34, static_cast<std::uint32_t>(rect->top));
    plat::PutLE32(b + 38, static_cast<std::uint32_t>(rect->right));
    plat::PutLE32(b + 42, static_cast<std::uint32_t>(rect->bottom));
  }
  plat::PutLE32(b + 46, LE_CHUNK_HeaderWord(LE_CHUNK_ID_DIMENSION, 5));
  b[50] = 2;
  plat::PutLE32(b + 51, LE_CHUNK_HeaderWord(LE_CHUNK_ID_FILE_NAME_1, n + 4));
  std::memcpy(b + 55, file_name, n - 1);
  return item;
}
