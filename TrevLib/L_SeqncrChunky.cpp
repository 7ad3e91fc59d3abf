// Making elements from data items: chunky sequences read through the chunk
// reader, and bitmaps, waves and meshes started on their own.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_SeqncrVideo.h"
#include "TrevLib/L_Sound.h"
#include "platform/files.h"
#include "platform/bytes.h"

namespace {

constexpr std::uint32_t kFileNameLimit = 259;
constexpr std::uint32_t kMaxFixedHeader = 24;
// Deeper nesting than any real sequence has: where data nests further, it is cut.
constexpr int kMaxNesting = 32;

// True when the element (s, o) would sit inside itself: an indirect element
// that names an item it is part of would otherwise make a chain without end.
bool ReachesItself(LE_DATA_DataId s, std::int32_t o, const LE_SEQNCR_ElementRecord* parent) {
  int depth = 0;
  for (const LE_SEQNCR_ElementRecord* a = parent; a; a = a->parent) {
    if (++depth > kMaxNesting) return true;
    if (a->data_id == s && a->chunk_offset == o) return true;
  }
  return false;
}

// Closes the reader on every path out.
struct ReaderSlot {
  std::uint8_t slot = LE_CHUNK_READER_DOWN;
  ~ReaderSlot() { Close(); }
  void Close() {
    if (slot < LE_CHUNK_READER_SLOTS) LE_CHUNK_Close(slot);
    slot = LE_CHUNK_READER_DOWN;
  }
};

std::int32_t Signed24(std::uint32_t word) { return static_cast<std::int32_t>(word << 8) >> 8; }

// The least data of a context sub-chunk; 0 for ids that are not context ids.
std::uint32_t ContextSize(std::uint8_t id) {
  static const std::uint8_t sizes[16] = {1, 8, 36, 28, 12, 64, 48, 16, 96, 4, 8, 1, 2, 1, 1, 4};
  return (id >= LE_CHUNK_ID_DIMENSION && id <= LE_CHUNK_ID_SOUND_SETTINGS) ? sizes[id - LE_CHUNK_ID_DIMENSION] : 0;
}

// The dimension a placement or bounds sub-chunk implies, or -1.
int ImpliedDimension(std::uint8_t id) {
  switch (id) {
    case LE_CHUNK_ID_2D_OFFSET:
    case LE_CHUNK_ID_2D_MATRIX:
    case LE_CHUNK_ID_2D_TRANSFORM:
    case LE_CHUNK_ID_2D_BOUNDS:
      return 2;
    case LE_CHUNK_ID_3D_OFFSET:
    case LE_CHUNK_ID_3D_MATRIX:
    case LE_CHUNK_ID_3D_TRANSFORM:
    case LE_CHUNK_ID_3D_BOUNDS:
    case LE_CHUNK_ID_3D_BOUNDS_SIZE:
    case LE_CHUNK_ID_3D_MESH_FRAMES:
      return 3;
    default:
      return -1;
  }
}

// Scans the sub-chunks before the first child for the dimension; -1 when the
// data gives a dimension that does not exist (or cannot be read), else the
// dimension found or the fallback.
int ScanDimension(std::uint8_t slot, int fallback) {
  for (;;) {
    std::uint32_t length = 0;
    const std::uint8_t id = LE_CHUNK_Descend(slot, 0, &length);
    if (id == 0) return fallback;
    if (LE_CHUNK_IsSequenceId(id)) {
      LE_CHUNK_Ascend(slot);
      return fallback;
    }
    int found = -1;
    if (id == LE_CHUNK_ID_DIMENSION) {
      std::uint8_t d = 0;
      if (LE_CHUNK_ReadBytes(slot, &d, 1) != 1 || d == 1 || d > 3) return -1;  // the caller closes the reader
      found = d;
    } else {
      found = ImpliedDimension(id);
    }
    LE_CHUNK_Ascend(slot);
    if (found >= 0) return found;
  }
}

// Width, height and origin offsets of a bitmap item; false when unknown.
bool BitmapSize(LE_DATA_DataId id, int* w, int* h, int* x_offset, int* y_offset) {
  const int type = LE_DATA_GetType(id);
  if (type != LE_DATA_DataUAP && type != LE_DATA_DataNative) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(LE_DATA_Use(id));
  if (bytes == nullptr || LE_DATA_GetCurrentSize(id) < 16) return false;
  *w = plat::GetLE16(bytes);
  *h = plat::GetLE16(bytes + 2);
  *x_offset = plat::GetLE16(bytes + 4);
  *y_offset = plat::GetLE16(bytes + 6);
  return true;
}

void CubeCorners(float h, LE_MATH_Vector3D corners[8]) {
  for (int i = 0; i < 8; ++i) corners[i] = LE_MATH_Vector3D{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
}

// What a data item starts: the element type, its dimension and the type's
// fixed header (common words first).
struct ItemHeader {
  std::uint8_t fixed[kMaxFixedHeader] = {};
  std::uint8_t type = 0;
  int dimension = 0;
  std::uint32_t first_sub = 0;  // where a chunky item's sub-chunks begin
  bool chunky = false;
};

// A bitmap, wave or mesh item started on its own: a made-up header.
bool ReadPlainItem(int data_type, LE_DATA_DataId s, ItemHeader* item) {
  switch (data_type) {
    case LE_DATA_DataUAP:
    case LE_DATA_DataNative:
    case LE_DATA_DataGenericBitmap:
      item->type = LE_SEQNCR_TYPE_2DBITMAP;
      item->dimension = 2;
      plat::PutLE32(item->fixed + 4, 60u << 24);
      plat::PutLE32(item->fixed + 8, LE_SEQNCR_END_HOLD);
      break;
    case LE_DATA_DataWave:
      item->type = LE_SEQNCR_TYPE_SOUND;
      plat::PutLE32(item->fixed + 4, 15u << 24);
      plat::PutLE32(item->fixed + 8, LE_SEQNCR_END_REMOVE);
      break;
    case LE_DATA_DataMESHX:
      item->type = LE_SEQNCR_TYPE_3DMESH;
      item->dimension = 3;
      plat::PutLE32(item->fixed + 4, 60u << 24);
      plat::PutLE32(item->fixed + 8, LE_SEQNCR_END_HOLD);
      break;
    default:
      return false;
  }
  plat::PutLE32(item->fixed + 12, s);
  return true;
}

// A sequence chunk at offset o of a chunky item: its fixed header, and the
// reader left at its first sub-chunk.
bool ReadChunkyItem(LE_DATA_DataId s, std::int32_t o, ReaderSlot& reader, ItemHeader* item) {
  item->chunky = true;
  reader.slot = LE_CHUNK_OpenDataItem(s);
  if (reader.slot >= LE_CHUNK_READER_SLOTS) return false;
  if (!LE_CHUNK_SetPosition(reader.slot, static_cast<std::uint32_t>(o))) return false;
  const std::uint8_t type = LE_CHUNK_Descend(reader.slot, 0, nullptr);
  if (!LE_CHUNK_IsSequenceId(type)) return false;
  item->type = type;
  const std::uint32_t size = LE_CHUNK_FixedHeaderSize(type);
  if (LE_CHUNK_ReadBytes(reader.slot, item->fixed, size) != size) return false;
  item->first_sub = static_cast<std::uint32_t>(o) + LE_CHUNK_HEADER_SIZE + size;
  if (type == LE_SEQNCR_TYPE_2DBITMAP || type == LE_SEQNCR_TYPE_VIDEO) item->dimension = 2;
  if (type == LE_SEQNCR_TYPE_3DMODEL || type == LE_SEQNCR_TYPE_3DMESH) item->dimension = 3;
  if (type == LE_SEQNCR_TYPE_PRELOADER || type == LE_SEQNCR_TYPE_TWEEKER) item->dimension = 0;
  if (type == LE_SEQNCR_TYPE_GROUPING || type == LE_SEQNCR_TYPE_INDIRECT || type == LE_SEQNCR_TYPE_SOUND ||
      type == LE_SEQNCR_TYPE_CAMERA) {
    item->dimension = ScanDimension(reader.slot, item->dimension);
    if (item->dimension < 0 || !LE_CHUNK_SetPosition(reader.slot, item->first_sub)) return false;
  }
  return true;
}

// An element of the item's type with its position and type records; null
// when a record cannot be had.
LE_SEQNCR_ElementRecord* MakeElement(std::uint8_t type, int dimension) {
  LE_SEQNCR_ElementRecord* e = LI_SEQNCR_AllocElement();
  if (e == nullptr) return nullptr;
  e->type = type;
  e->dimension = static_cast<std::uint8_t>(dimension);
  if (dimension == 2) e->position_record = LI_SEQNCR_Alloc2DPosition();
  if (dimension == 3) e->position_record = LI_SEQNCR_Alloc3DPosition();
  std::size_t type_size = 0;
  if (type == LE_SEQNCR_TYPE_SOUND) type_size = sizeof(LE_SOUND_WaveRecord);
  if (type == LE_SEQNCR_TYPE_TWEEKER) type_size = sizeof(LE_SEQNCR_TweekerRecord);
  if (type == LE_SEQNCR_TYPE_VIDEO) type_size = sizeof(LE_SEQNCR_VideoRecord);
  if (type == LE_SEQNCR_TYPE_CAMERA && dimension == 3) type_size = sizeof(LE_SEQNCR_Camera3DRecord);
  if (type_size != 0) {
    void* block = LE_MEMORY_GeneralAlloc(type_size);
    if (block != nullptr) {
      std::memset(block, 0, type_size);
      if (type == LE_SEQNCR_TYPE_SOUND) e->type_record = new (block) LE_SOUND_WaveRecord();
      if (type == LE_SEQNCR_TYPE_TWEEKER) e->type_record = new (block) LE_SEQNCR_TweekerRecord();
      if (type == LE_SEQNCR_TYPE_VIDEO) e->type_record = new (block) LE_SEQNCR_VideoRecord();
      if (type == LE_SEQNCR_TYPE_CAMERA) e->type_record = new (block) LE_SEQNCR_Camera3DRecord();
    }
  }
  if ((dimension >= 2 && e->position_record == nullptr) || (type_size != 0 && e->type_record == nullptr)) {
    LI_SEQNCR_AbandonElement(e);
    return nullptr;
  }
  return e;
}

// The common header words and the start command's flags and options.
void ApplyCommonHeader(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, LE_DATA_DataId s, std::int32_t o,
                       const LE_QUEUE_MessageRecord* command, const LE_SEQNCR_StartOptionsRecord* options,
                       const LE_SEQNCR_ElementRecord* parent) {
  const std::uint32_t cflags = command ? command->e : 0;
  const std::uint32_t start_word = plat::GetLE32(item.fixed);
  const std::uint32_t end_word = plat::GetLE32(item.fixed + 4);
  const std::uint32_t mode_word = plat::GetLE32(item.fixed + 8);
  e->last_parent_time = LE_SEQNCR_NOT_YET;
  e->start_offset = Signed24(start_word);
  e->end_time = Signed24(end_word);
  if (e->end_time == 0) e->end_time = LE_SEQNCR_NEVER;
  e->frame_step = static_cast<std::uint8_t>((end_word >> 24) & 0x3F);
  if (options && options->frame_step != 0) e->frame_step = options->frame_step;
  e->end_mode = static_cast<std::int32_t>(mode_word & 7);
  const std::int32_t command_end_mode = static_cast<std::int32_t>((cflags >> LE_SEQNCR_CMDF_END_MODE_SHIFT) & 3);
  if (command_end_mode != 0) e->end_mode = command_end_mode;
  if (e->end_mode > LE_SEQNCR_END_LOOP) e->end_mode = LE_SEQNCR_END_REMOVE;  // undefined modes end plainly
  const std::uint32_t clock_mode = (cflags >> LE_SEQNCR_CMDF_CLOCK_SHIFT) & 3;
  if (clock_mode == 2 || (clock_mode != 1 && (end_word & (1u << 30)))) e->flags |= LE_SEQNCR_FLAG_PARENT_CLOCK;
  e->data_id = s;
  e->chunk_offset = o;
  if ((mode_word & (1u << 4)) || (cflags & LE_SEQNCR_CMDF_ABSOLUTE_IDS)) e->flags |= LE_SEQNCR_FLAG_ABSOLUTE_IDS;
  if (cflags & LE_SEQNCR_CMDF_LOCK) e->flags |= LE_SEQNCR_FLAG_UNLOCK;
  e->flags |= ((cflags >> LE_SEQNCR_CMDF_RELEASE_SHIFT) & 3) << LE_SEQNCR_RELEASE_SHIFT;
  e->label = command ? static_cast<std::uint16_t>(command->b) : static_cast<std::uint16_t>(start_word >> 24);
  if (end_word & (1u << 31)) e->flags |= LE_SEQNCR_FLAG_DATA_BIT;
  if (mode_word & (1u << 3)) e->flags |= LE_SEQNCR_FLAG_ONLY_VISIBLE;
  if (cflags & LE_SEQNCR_CMDF_EVERY_TICK) e->flags |= LE_SEQNCR_FLAG_EVERY_TICK;
  e->flags |= LE_SEQNCR_FLAG_CHANGED | LE_SEQNCR_FLAG_MOVED | LE_SEQNCR_FLAG_FORCED;
  std::int64_t time = options ? options->start_time_offset : 0;
  if ((e->flags & LE_SEQNCR_FLAG_PARENT_CLOCK) && parent != seqncr_root)
    time += static_cast<std::int64_t>(parent->time) - e->start_offset;
  e->time = LI_SEQNCR_Clamp32(time);
  if (options) {
    e->callback = options->callback;
    e->user_value = options->user_value;
  }
  if (item.type == LE_SEQNCR_TYPE_SOUND || item.type == LE_SEQNCR_TYPE_VIDEO) e->settings = 32;
  if (item.type == LE_SEQNCR_TYPE_CAMERA) LE_SEQNCR_SetSettingsFloat(e, item.dimension == 3 ? 0.7853982f : 1.0f);
}

LE_MATH_Point2D Point2DAt(const std::uint8_t* d) {
  return LE_MATH_Point2D{static_cast<std::int32_t>(plat::GetLE32(d)), static_cast<std::int32_t>(plat::GetLE32(d + 4))};
}

LE_MATH_Vector3D Vector3DAt(const std::uint8_t* d) {
  return LE_MATH_Vector3D{LE_CHUNK_GetFloat(d), LE_CHUNK_GetFloat(d + 4), LE_CHUNK_GetFloat(d + 8)};
}

// An offset, matrix or transform sub-chunk sets the local matrix.
void ReadPlacement(std::uint8_t id, const std::uint8_t* d, LE_SEQNCR_Position2DRecord* p2,
                   LE_SEQNCR_Position3DRecord* p3) {
  if (p2) {
    if (id == LE_CHUNK_ID_2D_OFFSET) {
      const LE_MATH_Point2D point = Point2DAt(d);
      LE_MATH_Translate2D(&point, &p2->local_matrix);
    } else if (id == LE_CHUNK_ID_2D_MATRIX) {
      for (int i = 0; i < 9; ++i) p2->local_matrix.m[i / 3][i % 3] = LE_CHUNK_GetFloat(d + 4 * i);
    } else {
      const LE_MATH_Point2D position = Point2DAt(d);
      const LE_MATH_Point2D origin = Point2DAt(d + 8);
      LE_MATH_Build2DTransform(&origin, LE_CHUNK_GetFloat(d + 16), LE_CHUNK_GetFloat(d + 20), LE_CHUNK_GetFloat(d + 24),
                               &position, &p2->local_matrix);
    }
    p2->local_matrix_present = 1;
  } else if (p3) {
    if (id == LE_CHUNK_ID_3D_OFFSET) {
      const LE_MATH_Vector3D v = Vector3DAt(d);
      LE_MATH_Translate3D(&v, &p3->local_matrix);
    } else if (id == LE_CHUNK_ID_3D_MATRIX) {
      for (int i = 0; i < 16; ++i) p3->local_matrix.m[i / 4][i % 4] = LE_CHUNK_GetFloat(d + 4 * i);
    } else {
      const LE_MATH_Vector3D position = Vector3DAt(d);
      const LE_MATH_Vector3D origin = Vector3DAt(d + 12);
      LE_MATH_Build3DTransform(&origin, LE_CHUNK_GetFloat(d + 36), LE_CHUNK_GetFloat(d + 40), LE_CHUNK_GetFloat(d + 44),
                               LE_CHUNK_GetFloat(d + 32), LE_CHUNK_GetFloat(d + 28), LE_CHUNK_GetFloat(d + 24),
                               &position, &p3->local_matrix);
    }
    p3->local_matrix_present = 1;
  }
}

// What the sub-chunks leave for the type's own header.
struct SubChunkFindings {
  bool placed = false;
  bool have_bounds = false;
  std::string file_name;
};

// A bounds, key-frame, notify or sound context sub-chunk of need bytes d.
void ReadContext(LE_SEQNCR_ElementRecord* e, std::uint8_t id, const std::uint8_t* d, SubChunkFindings* found) {
  LE_SEQNCR_Position2DRecord* p2 = LE_SEQNCR_Position2D(e);
  LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(e);
  if (id >= LE_CHUNK_ID_2D_OFFSET && id <= LE_CHUNK_ID_3D_TRANSFORM) {
    // Only the first placement of the element's own dimension counts.
    if (!found->placed && ImpliedDimension(id) == e->dimension) {
      found->placed = true;
      ReadPlacement(id, d, p2, p3);
    }
  } else if (id == LE_CHUNK_ID_2D_BOUNDS && p2) {
    const LE_MATH_Point2D a = Point2DAt(d), b = Point2DAt(d + 8);
    p2->bounds = plat::Rect{a.x, a.y, b.x, b.y};
    found->have_bounds = true;
  } else if (id == LE_CHUNK_ID_3D_BOUNDS && p3) {
    for (int i = 0; i < 8; ++i) p3->bounds[i] = Vector3DAt(d + 12 * i);
    found->have_bounds = true;
  } else if (id == LE_CHUNK_ID_3D_BOUNDS_SIZE && p3) {
    CubeCorners(LE_CHUNK_GetFloat(d), p3->bounds);
    found->have_bounds = true;
  } else if (id == LE_CHUNK_ID_3D_MESH_FRAMES && p3) {
    p3->key_frame_a = plat::GetLE16(d);
    p3->key_frame_b = plat::GetLE16(d + 2);
    p3->key_blend = LE_CHUNK_GetFloat(d + 4);
  } else if (id == LE_CHUNK_ID_NOTIFY_CODE) {
    e->notify_code = d[0];
  } else if (id == LE_CHUNK_ID_SOUND_FREQUENCY) {
    LE_SEQNCR_SetFrequencyField(e, plat::GetLE16(d));
  } else if (id == LE_CHUNK_ID_SOUND_VOLUME) {
    LE_SEQNCR_SetVolumeField(e, d[0]);
  } else if (id == LE_CHUNK_ID_SOUND_PAN) {
    LE_SEQNCR_SetPanField(e, static_cast<std::int8_t>(d[0]));
  } else if (id == LE_CHUNK_ID_SOUND_SETTINGS) {
    e->settings = plat::GetLE32(d);
  }
}

// A file name sub-chunk: the name found in the game's folders, or empty when
// the name may not be used.
std::string ReadFileName(std::uint8_t slot, std::uint32_t length) {
  char name[kFileNameLimit + 1] = {};
  LE_CHUNK_ReadBytes(slot, name, std::min(length, kFileNameLimit));
  std::string file_name = name;
  std::string found;
  // A name from data may not leave the game's folders, found or not. A name
  // the search passed over is kept (for the warning that names it) only
  // while no file answers to it: one that does lies outside, through a link.
  if (!plat::ResolvePath(file_name, plat::Trust::Untrusted)) return {};
  if (LE_DIRINI_FindFile(file_name.c_str(), &found, nullptr, plat::Trust::Untrusted)) return found;
  return plat::FileExists(file_name) ? std::string() : file_name;
}

// Walks the sub-chunks of a chunky item's sequence; false when a context
// sub-chunk is too short.
bool ReadSubChunks(LE_SEQNCR_ElementRecord* e, std::uint8_t slot, LE_DATA_DataId s, std::uint32_t first_sub,
                   SubChunkFindings* found) {
  for (;;) {
    std::uint32_t length = 0;
    const std::uint8_t id = LE_CHUNK_Descend(slot, 0, &length);
    if (id == 0) return true;
    const std::uint32_t need = ContextSize(id);
    if (LE_CHUNK_IsSequenceId(id)) {
      if (e->child_source == LED_EI) {
        e->child_source = s;
        e->next_child_offset = static_cast<std::int32_t>(first_sub);
      }
      if (id == LE_CHUNK_ID_SEQ_TWEEKER) e->flags |= LE_SEQNCR_FLAG_HAS_TWEEKERS;
    } else if (id >= LE_CHUNK_ID_FILE_NAME_1 && id <= LE_CHUNK_ID_FILE_NAME_5) {
      found->file_name = ReadFileName(slot, length);
    } else if (id == LE_CHUNK_ID_DOPE_DATA) {
      std::uint8_t d[8];
      if (length >= 8 && LE_CHUNK_ReadBytes(slot, d, 8) == 8 && (d[4] & 1)) e->flags |= LE_SEQNCR_FLAG_OUTLINE;
    } else if (need != 0) {
      std::uint8_t d[96];
      if (length < need || LE_CHUNK_ReadBytes(slot, d, need) != need) return false;
      ReadContext(e, id, d, found);
    }
    LE_CHUNK_Ascend(slot);
  }
}

// A matrix given with the start replaces the data's placement.
void ApplyStartMatrix(LE_SEQNCR_ElementRecord* e, const LE_QUEUE_MessageRecord* command,
                      const LE_SEQNCR_StartOptionsRecord* options) {
  if (options == nullptr) return;
  LE_SEQNCR_Position2DRecord* p2 = LE_SEQNCR_Position2D(e);
  LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(e);
  if (command->extra_size == LE_SEQNCR_START_OPTIONS_2D_SIZE && p2) {
    std::memcpy(&p2->local_matrix, options->matrix, sizeof(LE_MATH_Matrix2D));
    p2->local_matrix_present = 1;
  } else if (command->extra_size == LE_SEQNCR_START_OPTIONS_3D_SIZE && p3) {
    std::memcpy(&p3->local_matrix, options->matrix, sizeof(LE_MATH_Matrix3D));
    p3->local_matrix_present = 1;
  }
}

// The type's own header, one kind at a time; false when the element cannot
// start.

// A data id of the item, relative to the item's own file unless the element
// takes absolute ids.
LE_DATA_DataId ResolveId(const LE_SEQNCR_ElementRecord* e, std::uint32_t raw) {
  if (e->flags & LE_SEQNCR_FLAG_ABSOLUTE_IDS) return raw;
  return (e->data_id & 0xFFFF0000u) | (raw & 0xFFFFu);
}

LE_DATA_DataId ResolveOptionalId(const LE_SEQNCR_ElementRecord* e, std::uint32_t raw) {
  return raw ? ResolveId(e, raw) : LED_EI;
}

void StartIndirect(LE_SEQNCR_ElementRecord* e, const ItemHeader& item) {
  e->child_source = ResolveOptionalId(e, plat::GetLE32(item.fixed + 12));
  e->next_child_offset = 0;
}

bool StartBitmap(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, const SubChunkFindings& found,
                 std::uint32_t cflags) {
  e->content_data_id = ResolveId(e, plat::GetLE32(item.fixed + 12));
  if (found.have_bounds) return true;
  int w = 0, h = 0, x = 0, y = 0;
  if (!BitmapSize(e->content_data_id, &w, &h, &x, &y) || w == 0 || h == 0) return false;
  if (cflags & LE_SEQNCR_CMDF_NO_ORIGIN) x = y = 0;
  LE_SEQNCR_Position2D(e)->bounds = plat::Rect{x, y, x + w, y + h};
  return true;
}

void Start3DModel(LE_SEQNCR_ElementRecord* e, const ItemHeader& item) {
  e->content_data_id = ResolveId(e, plat::GetLE32(item.fixed + 12));
  if (LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(e)) {
    p3->further_ids[0] = ResolveOptionalId(e, plat::GetLE32(item.fixed + 16));
    p3->further_ids[1] = ResolveOptionalId(e, plat::GetLE32(item.fixed + 20));
  }
}

// A wave from the data set or, without an id, from the named file.
bool StartSound(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, const SubChunkFindings& found) {
  auto* wave = static_cast<LE_SOUND_WaveRecord*>(e->type_record);
  const std::uint32_t raw_id = plat::GetLE32(item.fixed + 12);
  e->content_data_id = ResolveOptionalId(e, raw_id);
  if (!LE_SOUND_OpenWave(wave, raw_id ? nullptr : found.file_name.c_str(), e->content_data_id, item.dimension == 3))
    return false;
  e->end_time = wave->duration;
  if (!wave->whole_sound) e->frame_step = raw_id ? 15 : 140;
  e->frame_step = static_cast<std::uint8_t>(std::clamp<std::int32_t>(e->frame_step, 1, std::min(e->end_time, 255)));
  return true;
}

// A video from the named file, placed by its bounds or at its own size.
bool StartVideo(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, const SubChunkFindings& found) {
  auto* video = static_cast<LE_SEQNCR_VideoRecord*>(e->type_record);
  LI_SEQNCR_SetVideoSettings(video, item.fixed + 12);
  const LE_SEQNCR_Position2DRecord* p2 = LE_SEQNCR_Position2D(e);
  const plat::Rect given = p2 ? p2->bounds : plat::Rect{};
  return LI_SEQNCR_SetUpVideoElement(e, found.file_name.c_str(), found.have_bounds ? &given : nullptr);
}

void StartCamera(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, const SubChunkFindings& found) {
  e->notify_code = item.fixed[20];
  if (auto* camera = static_cast<LE_SEQNCR_Camera3DRecord*>(e->type_record)) {
    camera->near_plane = LE_CHUNK_GetFloat(item.fixed + 12);
    camera->far_plane = LE_CHUNK_GetFloat(item.fixed + 16);
  }
  if (!found.have_bounds) {
    if (LE_SEQNCR_Position2DRecord* p2 = LE_SEQNCR_Position2D(e)) p2->bounds = plat::Rect{-5, -5, 5, 5};
    if (LE_SEQNCR_Position3DRecord* p3 = LE_SEQNCR_Position3D(e)) CubeCorners(5.0f, p3->bounds);
  }
}

// A tweeker finds its two key sub-chunks of the first tweakable kind.
bool StartTweeker(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, std::uint8_t slot) {
  auto* tweeker = static_cast<LE_SEQNCR_TweekerRecord*>(e->type_record);
  e->settings = item.fixed[12];
  tweeker->last_factor = -12345.0f;
  if (!LE_CHUNK_SetPosition(slot, item.first_sub)) return false;
  for (;;) {
    const std::uint8_t id = LE_CHUNK_Descend(slot, 0, nullptr);
    if (id == 0) return true;
    const auto data = static_cast<std::int32_t>(LE_CHUNK_GetPosition(slot));
    if (e->tweeker_target == 0 && id >= LE_CHUNK_ID_2D_OFFSET && id <= LE_CHUNK_ID_SOUND_SETTINGS) {
      e->tweeker_target = id;
      tweeker->key_a_offset = data;
    } else if (e->tweeker_target != 0 && id == e->tweeker_target) {
      tweeker->key_b_offset = data;
      return true;
    }
    LE_CHUNK_Ascend(slot);
  }
}

bool StartOwnKind(LE_SEQNCR_ElementRecord* e, const ItemHeader& item, const SubChunkFindings& found,
                  std::uint32_t cflags, std::uint8_t slot) {
  switch (item.type) {
    case LE_SEQNCR_TYPE_INDIRECT:
      StartIndirect(e, item);
      return true;
    case LE_SEQNCR_TYPE_2DBITMAP:
      return StartBitmap(e, item, found, cflags);
    case LE_SEQNCR_TYPE_3DMODEL:
      Start3DModel(e, item);
      return true;
    case LE_SEQNCR_TYPE_SOUND:
      return StartSound(e, item, found);
    case LE_SEQNCR_TYPE_VIDEO:
      return StartVideo(e, item, found);
    case LE_SEQNCR_TYPE_CAMERA:
      StartCamera(e, item, found);
      return true;
    case LE_SEQNCR_TYPE_3DMESH:
      e->content_data_id = ResolveId(e, plat::GetLE32(item.fixed + 12));
      return true;
    case LE_SEQNCR_TYPE_TWEEKER:
      return StartTweeker(e, item, slot);
    default:
      return true;
  }
}

}  // namespace

LE_SEQNCR_ElementRecord* LI_SEQNCR_InstantiateSequence(LE_DATA_DataId s, std::int32_t o,
                                                       const LE_QUEUE_MessageRecord* command,
                                                       LE_SEQNCR_ElementRecord* parent) {
  if (parent == nullptr || s == LED_EI || o < 0 || ReachesItself(s, o, parent)) return nullptr;
  const std::uint32_t cflags = command ? command->e : 0;
  const LE_SEQNCR_StartOptionsRecord* options = nullptr;
  if (command && command->extra_data && command->extra_size >= LE_SEQNCR_START_OPTIONS_SIZE)
    options = static_cast<const LE_SEQNCR_StartOptionsRecord*>(command->extra_data);

  ItemHeader item;
  item.dimension = parent->dimension;
  ReaderSlot reader;
  const int data_type = LE_DATA_GetType(s);
  const bool known = data_type == LE_DATA_DataChunky ? ReadChunkyItem(s, o, reader, &item)
                                                     : ReadPlainItem(data_type, s, &item);
  if (!known) return nullptr;
  if (item.type == LE_SEQNCR_TYPE_VIDEO && item.dimension != 2) return nullptr;
  if (item.type == LE_SEQNCR_TYPE_CAMERA && item.dimension != 2 && item.dimension != 3) return nullptr;

  LE_SEQNCR_ElementRecord* e = MakeElement(item.type, item.dimension);
  if (e == nullptr) return nullptr;
  ApplyCommonHeader(e, item, s, o, command, options, parent);
  SubChunkFindings found;
  bool ok = !item.chunky || ReadSubChunks(e, reader.slot, s, item.first_sub, &found);
  if (ok) {
    ApplyStartMatrix(e, command, options);
    ok = StartOwnKind(e, item, found, cflags, reader.slot);
  }
  if (!ok) {
    LI_SEQNCR_AbandonElement(e);
    return nullptr;
  }
  reader.Close();

  const std::uint8_t notify = static_cast<std::uint8_t>(cflags & LE_SEQNCR_CMDF_VALUE_MASK);
  if (notify != 0) e->notify_code = notify;
  std::uint8_t candidates = parent->renderer_mask;
  if (command) candidates = (options && options->renderer_mask) ? options->renderer_mask : seqncr_default_renderers;
  return LI_SEQNCR_FinishElement(e, parent, candidates);
}
