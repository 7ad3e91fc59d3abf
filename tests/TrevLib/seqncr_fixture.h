// A running sequencer over the real queues, data items and chunk reader,
// with recording renderers and helpers to make items and read notices.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Rend.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Timers.h"
#include "platform/bytes.h"
#include "platform/riff.h"
#include "sequencer_systems.h"
#include "tools/datawriter/ChunkWriter.h"

// RIFF/WAVE bytes: a "fmt " chunk of the fields (and extra bytes), chunks
// placed before the data, the data; the form size can be overridden.
struct WaveFields {
  std::uint16_t tag = 1, channels = 1;
  std::uint32_t rate = 6000, bytes_per_second = 6000;
  std::uint16_t block_align = 1, bits = 8;
  std::uint32_t fmt_size = 16;
  std::vector<std::uint8_t> before_data;  // whole chunks
  bool has_data = true;
  std::uint32_t data_size_field = 0xFFFFFFFF;  // the data's own size unless set
  std::int64_t form_size = -1;                 // the true size unless set
};

inline std::vector<std::uint8_t> WaveBytes(const WaveFields& w, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  const auto put32 = [&](std::uint32_t v) { plat::AppendLE32(b, v); };
  const auto put16 = [&](std::uint16_t v) { plat::AppendLE16(b, v); };
  b.insert(b.end(), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(w.fmt_size);
  put16(w.tag);
  put16(w.channels);
  put32(w.rate);
  put32(w.bytes_per_second);
  put16(w.block_align);
  put16(w.bits);
  if (w.fmt_size >= 18) put16(w.fmt_size - 18);
  for (std::uint32_t i = 18; i < w.fmt_size; ++i) b.push_back(static_cast<std::uint8_t>(i));
  if (w.fmt_size & 1) b.push_back(0);
  b.insert(b.end(), w.before_data.begin(), w.before_data.end());
  if (w.has_data) {
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(w.data_size_field != 0xFFFFFFFF ? w.data_size_field : static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
  const std::uint32_t form = w.form_size >= 0 ? static_cast<std::uint32_t>(w.form_size)
                                              : static_cast<std::uint32_t>(b.size() - 8);
  plat::PutLE32(b.data() + 4, form);
  return b;
}

// A renderer that accepts what it is told to and writes every call it gets
// into a log shared by all renderers of a test.
class RecordingRenderer : public LI_REND_RendererClass {
 public:
  explicit RecordingRenderer(std::vector<std::string>* log) : log_(log) {}
  int AddElement(LE_SEQNCR_ElementRecord* e) override {
    Note("add", e);
    return refuse_add ? 0 : 1;
  }
  void RemoveElement(LE_SEQNCR_ElementRecord* e) override { Note("remove", e); }
  int ChangeElement(LE_SEQNCR_ElementRecord*) override { return visible; }
  int CanRender(std::uint8_t type, std::uint8_t dimension) override {
    return (type_mask & (1u << type)) && (dimension_mask & (1u << dimension));
  }
  void PrepareFrame(LE_SEQNCR_ElementRecord*) override { log_->push_back("prepare " + std::to_string(number)); }
  // Writes the labels of the elements it draws, in drawing order.
  void DrawFrame(LE_SEQNCR_ElementRecord* root) override {
    std::string drawn = "draw " + std::to_string(number) + ":";
    Walk(root->first_child, &drawn);
    log_->push_back(drawn);
  }
  void InvalidateRegion(const plat::Region* region, const LE_REND_Surface* surface) override {
    if (surface == nullptr || LE_REND_SameSurface(surface, &target)) invalid.Union(*region);
  }
  LE_REND_Surface* GetSurface() override { return &target; }
  int SetViewport(const plat::Rect* rect) override {
    viewport = *rect;
    return 1;
  }
  int SetCamera(std::uint8_t mode, const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D*, const LE_MATH_Vector3D*,
                std::uint32_t v1, std::uint32_t, std::uint32_t) override {
    camera_mode = mode;
    camera_eye = *eye;
    camera_value = v1;
    return 1;
  }

  std::uint32_t type_mask = 0xFFFFFFFF;
  std::uint32_t dimension_mask = 0xF;
  bool refuse_add = false;
  int visible = 1;
  LE_REND_Surface target;
  plat::Region invalid;
  plat::Rect viewport;
  std::uint8_t camera_mode = 0;
  LE_MATH_Vector3D camera_eye{};
  std::uint32_t camera_value = 0;

 private:
  void Note(const char* what, const LE_SEQNCR_ElementRecord* e) {
    log_->push_back(std::string(what) + " " + std::to_string(number) + " " + std::to_string(e->label));
  }
  void Walk(LE_SEQNCR_ElementRecord* e, std::string* out) {
    for (; e; e = e->next_sibling) {
      if (e->renderer_mask & mask) {
        *out += " " + std::to_string(e->label);
        Walk(e->first_child, out);
      }
    }
  }
  std::vector<std::string>* log_;
};

struct Notice {
  std::uint8_t type;
  std::uint32_t a, b, c, d, e;
  bool operator==(const Notice&) const = default;
};

class SeqncrFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartSequencerSystems();
    // Item 0 stays unused: a relative data ID of 0 means "none" in chunks.
    LE_DATA_CreateMemoryItem(4, LE_DATA_DataUnknown, LE_DATA_GROUP_MEMORY);
  }
  void TearDown() override {
    for (RecordingRenderer* r : renderers_) delete r;
    renderers_.clear();
    StopSequencerSystems();
  }

  RecordingRenderer* AddRenderer(std::uint8_t number) {
    auto* r = new RecordingRenderer(&log);
    renderers_.push_back(r);
    EXPECT_EQ(LE_REND_RegisterRenderer(r, number), 1);
    return r;
  }

  // A run-time item holding the bytes.
  static LE_DATA_DataId Item(const std::vector<std::uint8_t>& bytes, int type) {
    const LE_DATA_DataId id = LE_DATA_CreateMemoryItem(static_cast<std::uint32_t>(bytes.size()), type,
                                                       LE_DATA_GROUP_MEMORY);
    EXPECT_NE(id, LED_EI);
    if (id != LED_EI && !bytes.empty()) std::memcpy(LE_DATA_UseForWriting(id), bytes.data(), bytes.size());
    return id;
  }
  static LE_DATA_DataId Chunky(const chunkwriter::Chunk& chunk) {
    const auto bytes = chunk.Encode();
    EXPECT_FALSE(bytes.empty());
    return Item(bytes, LE_DATA_DataChunky);
  }
  // A native bitmap of the size with its origin offsets.
  static LE_DATA_DataId BitmapItem(int w, int h, int x_offset = 0, int y_offset = 0) {
    std::vector<std::uint8_t> b(16 + static_cast<std::size_t>(w) * h * 2, 0);
    const int fields[4] = {w, h, x_offset, y_offset};
    for (int i = 0; i < 4; ++i) plat::PutLE16(b.data() + 2 * i, static_cast<std::uint16_t>(fields[i]));
    return Item(b, LE_DATA_DataNative);
  }
  // A wave of 8-bit mono silence at 6000 bytes a second lasting ticks / 60 s.
  static LE_DATA_DataId WaveItem(int sixtieths) {
    return Item(WaveBytes(WaveFields{}, std::vector<std::uint8_t>(static_cast<std::size_t>(sixtieths) * 100, 0x80)),
                LE_DATA_DataWave);
  }
  // The item index that a relative data ID in a chunk names.
  static std::uint32_t Rel(LE_DATA_DataId id) { return id & 0xFFFF; }

  static void Frame(int ticks = 1) { LE_SEQNCR_RunFrame(ticks); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame(1);
  }

  // The notices the sequencer posted since the last call.
  static std::vector<Notice> Notices() {
    std::vector<Notice> out;
    LE_QUEUE_MessageRecord m;
    while (LE_QUEUE_GetUIMessage(&m)) {
      out.push_back(Notice{m.type, m.a, m.b, m.c, m.d, m.e});
      LE_QUEUE_FreeMessage(&m);
    }
    return out;
  }
  static std::vector<std::uint8_t> NoticeTypes() {
    std::vector<std::uint8_t> out;
    for (const Notice& n : Notices()) out.push_back(n.type);
    return out;
  }

  static LE_SEQNCR_ElementRecord* Find(LE_DATA_DataId id, std::uint16_t label, int deep = 0) {
    return LI_SEQNCR_FindElement(id, label, deep, nullptr);
  }
  static int Count(LE_DATA_DataId id, std::uint16_t label, int deep = 0) {
    int n = 0;
    for (auto* e = LI_SEQNCR_FindElement(id, label, deep, nullptr); e; e = LI_SEQNCR_FindElement(id, label, deep, e))
      ++n;
    return n;
  }
  static int Children(const LE_SEQNCR_ElementRecord* e) {
    int n = 0;
    for (auto* c = e->first_child; c; c = c->next_sibling) ++n;
    return n;
  }
  // A grouping of dimension 0 that ends after `end` ticks (0: never).
  static LE_DATA_DataId Group(std::int32_t end, std::uint8_t end_mode = 1, std::uint8_t frame_step = 1) {
    chunkwriter::Timing t;
    t.end = end;
    t.end_mode = end_mode;
    t.frame_step = frame_step;
    return Chunky(chunkwriter::Grouping(t));
  }
  // Starts with a notify code.
  static int StartNotify(LE_DATA_DataId id, std::uint16_t label, std::uint8_t code) {
    return LE_SEQNCR_StartFull(id, label, LED_EI, 0, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, code, 0, 0, 0, 0, 0, nullptr, 0,
                               0, 0, 0, 0);
  }

  std::vector<std::string> log;

 private:
  std::vector<RecordingRenderer*> renderers_;
};
