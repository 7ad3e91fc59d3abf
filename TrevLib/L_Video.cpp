/*
 * Plays AVI files: the RIFF headers and index become a layout, a second thread reads whole
 * key-frame groups ahead, and the caller's thread decodes, draws and feeds the sound.
 * LE_VIDEO_OpenAVI builds the player and returns once the first fill has been answered;
 * LE_VIDEO_PresentFrame is then called repeatedly, and LE_VIDEO_CloseAVI ends the thread before
 * anything it uses is released. The two threads talk through two message queues and hand the read
 * buffers over with an atomic flag each. With sound, the stream's playback time picks the frame;
 * without it, the caller does.
 */
#include "TrevLib/L_Video.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "TrevLib/L_Blit.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Queue.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/riff.h"
#include "platform/video_codec.h"

namespace {

using plat::FourCC;

// The sizes come from the file itself, so each is held against a limit before memory is allocated
// for it.
constexpr std::uint64_t kMaxHeaderBytes = 1u << 20;
constexpr std::uint64_t kMaxIndexBytes = 64u << 20;
constexpr std::uint64_t kMaxBufferBytes = 64u << 20;
constexpr std::size_t kMaxNameChars = 263;
constexpr int kQueueMessages = 5;

// The flag free says who owns the buffer. While it is true, only the reading thread touches the
// other fields; storing false with release hands them to the main side, which gives them back by
// storing true. None of the other fields is atomic, so they must not be touched out of turn.
struct ReadBuffer {
  std::vector<std::uint8_t> data;
  // File offset of the first byte in data; an index entry's chunk lies at its offset minus this.
  std::uint64_t span_start = 0;
  // Both ranges are half-open, and the frames are numbered in playing order, not by their place in
  // the file.
  std::size_t first_entry = 0, end_entry = 0;
  std::int32_t first_frame = 0, end_frame = 0;
  std::size_t next_audio = 0;  // entry whose audio is fed next
  // Holds the buffer back from reuse until its sound is fed, even when its frames have already
  // been shown.
  bool audio_left = false;
  std::atomic<bool> free{true};
};

// A run of index entries from one key frame up to the next, sound chunks between them included.
// Decoding can begin at its first frame without data from an earlier group.
struct Group {
  std::size_t first = 0, end = 0;  // entries
  std::int32_t frames = 0;
};

}  // namespace

// Built by LE_VIDEO_OpenAVI and destroyed by FreePlayer. Apart from the atomics, the queues and
// the buffers, the thread's fields belong to the thread and the presentation fields to the caller;
// what both read, such as layout, groups and loop, is settled before the thread starts.
struct LE_VIDEO_PlayerRecord {
  std::FILE* file = nullptr;
  LE_VIDEO_FileLayout layout;
  std::vector<Group> groups;
  ReadBuffer buffers[LE_VIDEO_READ_BUFFERS];
  std::uint64_t buffer_size = 0;
  // Read-ahead (thread side): the next group and the frames handed out.
  std::size_t next_group = 0;
  // Keeps counting over the passes of a looping video: with 100 frames in the file, the second
  // pass begins at frame 100.
  std::int32_t read_counter = 0;
  std::atomic<bool> end_reached{false};
  std::atomic<bool> thread_done{false};
  bool loop = false;
  // Presentation (main side).
  std::int32_t last_decoded = -1;
  // The first frame of the buffer whose sound is due next, which keeps the sound in order whatever
  // slot a buffer has.
  std::int32_t next_audio_frame = 0;
  std::uint64_t audio_bytes_fed = 0;
  std::int32_t audio_time = 0;
  std::int32_t length = 0;
  int flushes = 0;
  // True while a fill request is unanswered, so at most one is under way.
  bool fill_pending = false;
  bool failed = false;
  bool decode_video = true;
  int zoom = 1;           // 2: frames shown at twice their size
  bool mirror_y = false;  // y counts from the output's bottom edge
  bool no_audio = true;
  LE_VIDEO_OutputHeader out;
  LE_SOUND_StreamRecord* audio = nullptr;
  LE_SOUND_WaveFormat audio_source;
  std::unique_ptr<plat::VideoDecoder> decoder;
  std::unique_ptr<plat::AudioDecoder> audio_decoder;
  std::vector<std::uint8_t> decoded_audio;  // a compressed chunk's samples, waiting to be taken
  LE_QUEUE_QueueRecord to_thread, from_thread;
  std::thread thread;
  std::atomic<std::uint32_t> reads{0};
  std::uint32_t decoded = 0;
};

// The two low bytes of the id are the decimal digits, tens first: an id that reads 01wb gives
// stream 1. Anything but two digits gives -1.
int LE_VIDEO_StreamOf(std::uint32_t id) {
  const int a = static_cast<int>(id & 0xFF) - '0', b = static_cast<int>((id >> 8) & 0xFF) - '0';
  if (a < 0 || a > 9 || b < 0 || b > 9) return -1;
  return a * 10 + b;
}

namespace {

// Looks only at the two type characters, dc or db, and not at the stream number. That is enough
// once the index is filtered, since it then holds just the chosen video stream and wb sound
// chunks.
bool IsVideoChunk(std::uint32_t id) {
  const std::uint32_t kind = id >> 16;
  return kind == ('d' | ('c' << 8)) || kind == ('d' | ('b' << 8));
}

// The header list, parsed with the RIFF reader.
bool ParseHeaders(const std::vector<std::uint8_t>& hdrl, LE_VIDEO_FileLayout* out) {
  // The bytes begin with the list's own 8-byte header, hence offset 0 and a size 8 less than the
  // vector's.
  plat::RiffReader reader(hdrl.data(), hdrl.size());
  plat::RiffChunk list;
  list.id = plat::kListId;
  list.form_type = FourCC("hdrl");
  list.size = static_cast<std::uint32_t>(hdrl.size() - 8);
  list.offset = 0;
  plat::RiffChunk avih;
  if (!reader.FindChunk(list, FourCC("avih"), &avih) || avih.size < 56) return false;
  plat::ByteReader main = reader.Data(avih);
  out->micro_seconds_per_frame = main.U32();
  main.Seek(24);
  out->stream_count = main.U32();
  if (out->stream_count < 1) return false;
  // Only the first two stream lists are examined; a sound track in a third one is not found.
  const std::uint32_t streams = std::min<std::uint32_t>(out->stream_count, 2);
  plat::RiffChunk strl;
  const plat::RiffChunk* after = nullptr;
  for (std::uint32_t s = 0; s < streams; ++s) {
    // The next stream list.
    bool found = false;
    plat::RiffChunk c;
    // The search goes on behind the last chunk visited, also from one stream to the next.
    // NextChunk writes to c and not to strl, because after points at strl while the call runs.
    while (reader.NextChunk(list, after, &c)) {
      strl = c;
      after = &strl;
      if (c.id == plat::kListId && c.form_type == FourCC("strl")) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    plat::RiffChunk strh, strf;
    if (!reader.FindChunk(strl, FourCC("strh"), &strh) || strh.size < 48) return false;
    if (!reader.FindChunk(strl, FourCC("strf"), &strf)) return false;
    plat::ByteReader h = reader.Data(strh);
    const std::uint32_t type = h.U32();
    plat::ByteReader f = reader.Data(strf);
    // The first video stream wins; a second one is passed over.
    if (type == FourCC("vids") && out->video_stream < 0) {
      if (strf.size < 40) return false;
      out->video_stream = static_cast<int>(s);
      out->video_handler = h.U32();
      h.Seek(20);
      out->video_scale = h.U32();
      out->video_rate = h.U32();
      h.Seek(32);
      out->video_length = h.U32();
      f.Seek(4);
      out->width = f.I32();
      out->height = f.I32();
      f.Seek(14);
      out->bit_count = f.U16();
      out->compression = f.U32();
      f.Seek(40);
      // What follows the 40-byte bitmap header is setup data for the codec and goes to the decoder
      // unchanged.
      const std::size_t extra = f.remaining();
      const std::uint8_t* extra_bytes = f.Bytes(extra);
      out->video_extra.assign(extra_bytes, extra_bytes + extra);
      // The frame rate is rate / scale, for example 30000 / 1001 for 29.97. Later code divides by
      // the scale, so a zero must stop here.
      if (out->video_scale == 0 || out->video_rate == 0) return false;
    } else if (type == FourCC("auds") && out->audio_stream < 0) {
      if (strf.size < 16) return false;
      LE_SOUND_WaveFormat& a = out->audio_format;
      a.format_tag = f.U16();
      a.channels = f.U16();
      a.samples_per_second = f.U32();
      a.bytes_per_second = f.U32();
      a.block_align = f.U16();
      a.bits_per_sample = f.U16();
      if (strf.size >= 18) {
        // The stated extra size is cut to what the chunk really holds.
        const std::size_t extra = std::min<std::size_t>(f.U16(), f.remaining());
        const std::uint8_t* extra_bytes = f.Bytes(extra);
        out->audio_extra.assign(extra_bytes, extra_bytes + extra);
      }
      // The byte rate is a divisor in OpenAudio and FeedAudio, so an all-zero sound header must
      // not get through.
      if (a.channels < 1 || a.channels > 2 || a.samples_per_second == 0 || a.bytes_per_second == 0 ||
          a.block_align == 0)
        return false;
      out->audio_stream = static_cast<int>(s);
    }
  }
  return out->video_stream >= 0;
}

}  // namespace

// Walks the top-level chunks through the read callback, keeping the first header list, movie list
// and index, then turns the index into checked entries. On false, out may be partly filled and
// must not be used.
bool LE_VIDEO_ReadLayout(LE_VIDEO_ReadFn read, void* context, std::uint64_t file_size, LE_VIDEO_FileLayout* out) {
  *out = LE_VIDEO_FileLayout{};
  std::uint8_t head_bytes[12];
  if (read(context, 0, 12, head_bytes) != 12) return false;
  plat::ByteReader head(head_bytes, sizeof head_bytes);
  const std::uint32_t riff = head.U32();
  const std::uint32_t form_size = head.U32();
  if (riff != plat::kRiffId || head.U32() != FourCC("AVI ")) return false;
  // A file cut short or with a wrong form size is walked only as far as both lengths reach. The
  // sum is made in 64 bits so that it cannot wrap.
  const std::uint64_t form_end = std::min<std::uint64_t>(8ull + form_size, file_size);
  std::vector<std::uint8_t> hdrl, idx1;
  bool have_movi = false;
  for (std::uint64_t at = 12; at + 8 <= form_end;) {
    // Twelve bytes, so that a list's type code can be read in behind the 8-byte header and taken
    // by the same reader.
    std::uint8_t h[12];
    if (read(context, at, 8, h) != 8) return false;
    plat::ByteReader header(h, sizeof h);
    const std::uint32_t id = header.U32();
    const std::uint32_t size = header.U32();
    const std::uint64_t end = at + 8 + size;
    if (end > form_end) break;  // a chunk that does not fit ends the walk
    if (id == plat::kListId && size >= 4) {
      if (read(context, at + 8, 4, h + 8) != 4) return false;
      const std::uint32_t type = header.U32();
      if (type == FourCC("hdrl") && hdrl.empty()) {
        if (size > kMaxHeaderBytes) return false;
        hdrl.resize(8 + size);
        if (read(context, at, 8 + size, hdrl.data()) != 8 + size) return false;
      } else if (type == FourCC("movi") && !have_movi) {
        // Points at the type code, not at the list header, because index offsets may be counted
        // from there.
        out->movi_offset = at + 8;
        out->movi_end = end;
        have_movi = true;
      }
    } else if (id == FourCC("idx1") && idx1.empty()) {
      if (size > kMaxIndexBytes) return false;
      idx1.resize(size);
      if (read(context, at + 8, size, idx1.data()) != size) return false;
    }
    // RIFF chunks are padded to an even length: a 5-byte chunk is followed by one filler byte its
    // size does not count.
    at = end + (size & 1);
  }
  if (hdrl.empty() || !have_movi || idx1.size() < 16) return false;
  if (!ParseHeaders(hdrl, out)) return false;
  // Offsets are counted from the "movi" code, or (in some writers' files)
  // from the start of the file.
  plat::ByteReader index(idx1.data(), idx1.size());
  // The first entry's offset decides for the whole index. With the code at 2048, a first offset of
  // 4 is relative and gives 2052; a first offset of 2052 is already absolute, so the base is 0.
  index.Seek(8);
  const std::uint64_t first = index.U32();
  index.Seek(0);
  const std::uint64_t base = first >= out->movi_offset ? 0 : out->movi_offset;
  std::uint64_t last_end = out->movi_offset + 4;
  while (index.remaining() >= 16) {
    LE_VIDEO_IndexEntry e;
    e.id = index.U32();
    e.flags = index.U32();
    e.offset = base + index.U32();
    e.size = index.U32();
    const int stream = LE_VIDEO_StreamOf(e.id);
    const bool video = stream == out->video_stream && IsVideoChunk(e.id);
    const bool audio = stream == out->audio_stream && out->audio_stream >= 0 && (e.id >> 16) == ('w' | ('b' << 8));
    // Entries of other streams and kinds drop out before the range check, so their offsets cannot
    // fail the file.
    if (!video && !audio) continue;
    // Each chunk lies inside the movie list, after the one before it.
    if (e.offset < last_end || e.offset + 8 + e.size > out->movi_end) return false;
    last_end = e.offset + 8 + e.size;
    out->index.push_back(e);
  }
  // At least one video frame is required; SizeReadBuffers and SpanOf count on an index that is not
  // empty.
  return std::any_of(out->index.begin(), out->index.end(),
                     [](const LE_VIDEO_IndexEntry& e) { return IsVideoChunk(e.id); });
}

namespace {

// Returns the bytes read, 0 when the seek fails. Callers compare with the count they asked for, so
// a short read counts as a failure.
std::uint64_t FileRead(void* context, std::uint64_t offset, std::uint64_t n, void* out) {
  auto* f = static_cast<std::FILE*>(context);
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, n, f);
}

}  // namespace

// Moves the file position but leaves the file open in either case; closing stays with the caller.
bool LE_VIDEO_ReadFileLayout(std::FILE* file, LE_VIDEO_FileLayout* out) {
  if (file == nullptr || fseeko(file, 0, SEEK_END) != 0) return false;
  const off_t size = ftello(file);
  return size > 0 && LE_VIDEO_ReadLayout(FileRead, file, static_cast<std::uint64_t>(size), out);
}

namespace {

// File bytes from the header of entry first to the end of entry end - 1; first must be below end.
// From offset 1000 to a last chunk at 5000 with 300 bytes this is 5000 + 8 + 300 - 1000 = 4308. It
// relies on the entries being in file order, which LE_VIDEO_ReadLayout checks.
std::uint64_t SpanOf(const LE_VIDEO_FileLayout& l, std::size_t first, std::size_t end) {
  return l.index[end - 1].offset + 8 + l.index[end - 1].size - l.index[first].offset;
}

// Key-frame groups and the read-buffer size: the largest group or one-second
// window of video frames, whichever is larger.
bool SizeReadBuffers(LE_VIDEO_PlayerRecord* p) {
  const LE_VIDEO_FileLayout& l = p->layout;
  std::vector<std::size_t> video;  // entries of the video frames
  for (std::size_t i = 0; i < l.index.size(); ++i)
    if (IsVideoChunk(l.index[i].id)) video.push_back(i);
  // Groups begin at key frames (the first frame always begins one); audio
  // before the first frame belongs to the first group.
  std::vector<std::size_t> starts;
  // These are positions in the list of video frames, not index entries; the loop below needs both.
  // With 20 frames and key frames at 0 and 12, the groups get 12 and 8 frames.
  for (std::size_t v = 0; v < video.size(); ++v)
    if (v == 0 || (l.index[video[v]].flags & LE_VIDEO_KEY_FRAME)) starts.push_back(v);
  std::uint64_t size = 0;
  for (std::size_t g = 0; g < starts.size(); ++g) {
    Group group;
    group.first = g == 0 ? 0 : video[starts[g]];
    group.end = g + 1 < starts.size() ? video[starts[g + 1]] : l.index.size();
    group.frames = static_cast<std::int32_t>((g + 1 < starts.size() ? starts[g + 1] : video.size()) - starts[g]);
    p->groups.push_back(group);
    size = std::max(size, SpanOf(l, group.first, group.end));
  }
  // Frames per second rounded to nearest, at least 1: (30000 + 500) / 1001 = 30.
  const std::uint64_t second = std::max<std::uint64_t>(
      1, (static_cast<std::uint64_t>(l.video_rate) + l.video_scale / 2) / l.video_scale);
  // A video of a second or less is sized to fit one buffer whole.
  if (video.size() <= second) {
    size = std::max(size, SpanOf(l, 0, l.index.size()));
  } else {
    for (std::size_t v = 0; v + second <= video.size(); ++v)
      size = std::max(size, SpanOf(l, video[v], video[v + second - 1] + 1));
  }
  // Checked before the allocation, which is made once per read buffer. The buffers keep this size,
  // so it must cover the largest group.
  if (size == 0 || size > kMaxBufferBytes) return false;
  p->buffer_size = size;
  for (ReadBuffer& b : p->buffers) b.data.resize(size);
  p->length = static_cast<std::int32_t>(std::min<std::size_t>(video.size(), INT32_MAX));
  return true;
}

// Fills every free buffer with whole groups, one read each.
bool FeedBuffers(LE_VIDEO_PlayerRecord* p) {
  // Runs on the reading thread only. False means a read failed and ends the thread.
  const LE_VIDEO_FileLayout& l = p->layout;
  for (ReadBuffer& b : p->buffers) {
    if (p->end_reached.load() && !p->loop) return true;
    // Acquire pairs with the release in LE_VIDEO_PresentFrame, so the main side is done with the
    // bytes before they are overwritten.
    if (!b.free.load(std::memory_order_acquire)) continue;
    const std::size_t g0 = p->next_group;
    std::size_t g = g0;
    std::int32_t frames = 0;
    // Adds groups while the whole span still fits. It stops at the last group even in a loop,
    // since one read needs one contiguous piece of the file.
    while (g < p->groups.size() && SpanOf(l, p->groups[g0].first, p->groups[g].end) <= p->buffer_size) {
      frames += p->groups[g].frames;
      ++g;
    }
    if (g == g0) return false;  // cannot happen: every group fits
    b.first_entry = p->groups[g0].first;
    b.end_entry = p->groups[g - 1].end;
    b.span_start = l.index[b.first_entry].offset;
    const std::uint64_t span = SpanOf(l, b.first_entry, b.end_entry);
    if (FileRead(p->file, b.span_start, span, b.data.data()) != span) return false;
    p->reads.fetch_add(1);
    b.first_frame = p->read_counter;
    b.end_frame = p->read_counter + frames;
    p->read_counter += frames;
    b.next_audio = b.first_entry;
    b.audio_left = false;
    // Without sound the mark stays false, and the buffer can be released by its frames alone.
    if (!p->no_audio)
      for (std::size_t e = b.first_entry; e < b.end_entry; ++e)
        if (!IsVideoChunk(l.index[e].id)) b.audio_left = true;
    // Must come last: this release store makes the data and fields above visible to the main side.
    b.free.store(false, std::memory_order_release);
    // After the last group the remaining buffers stay free until the next request, which for a
    // looping video starts again at group 0.
    if (g == p->groups.size()) {
      p->next_group = 0;
      if (!p->loop) p->end_reached.store(true);
      return true;
    }
    p->next_group = g;
  }
  return true;
}

// Answers each fill request with filled or failed and ends on quit or on the first failure. Every
// way out of the loop sets thread_done, which FreePlayer reads.
void DataBufferingThread(LE_VIDEO_PlayerRecord* p) {
  for (;;) {
    LE_QUEUE_MessageRecord m;
    if (!LE_QUEUE_WaitForMessage(&p->to_thread, &m)) {
      LE_QUEUE_PostMessage(&p->from_thread, LE_VIDEO_MSG_FAILED, 0, 0, 0, 0, 0, 0, 0,
                           u"DataBufferingThread: LE_QUEUE_WaitForMessage () fails", 0);
      break;
    }
    const std::uint8_t type = m.type;
    LE_QUEUE_FreeMessage(&m);
    if (type == LE_VIDEO_MSG_QUIT) {
      // Answers not yet taken are dropped so that none stands before the quit answer.
      LE_QUEUE_Flush(&p->from_thread);
      LE_QUEUE_PostMessage(&p->from_thread, LE_VIDEO_MSG_QUIT_DONE, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
      break;
    }
    if (type != LE_VIDEO_MSG_FILL) continue;
    if (!FeedBuffers(p)) {
      LE_QUEUE_PostMessage(&p->from_thread, LE_VIDEO_MSG_FAILED, 0, 0, 0, 0, 0, 0, 0,
                           u"DataBufferingThread: LI_VIDEO_FeedAVIVideoBuffers () fails", 0);
      break;
    }
    LE_QUEUE_PostMessage(&p->from_thread, LE_VIDEO_MSG_FILLED, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
  }
  p->thread_done.store(true);
}

// Also clears up after a failed open, so each part is released only if it exists. The thread has
// to end first, because it uses the queues, the file and the buffers.
void FreePlayer(LE_VIDEO_PlayerRecord* p) {
  if (p->thread.joinable()) {
    if (!p->thread_done.load()) {
      // Drops waiting fill requests so that the quit is the next message the thread takes.
      LE_QUEUE_Flush(&p->to_thread);
      LE_QUEUE_PostMessage(&p->to_thread, LE_VIDEO_MSG_QUIT, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
      LE_QUEUE_MessageRecord m;
      // The thread answers the quit, or has failed and ended.
      while (!p->thread_done.load() && LE_QUEUE_WaitForMessage(&p->from_thread, &m)) {
        const std::uint8_t type = m.type;
        LE_QUEUE_FreeMessage(&m);
        if (type == LE_VIDEO_MSG_QUIT_DONE || type == LE_VIDEO_MSG_FAILED) break;
      }
    }
    // Needed even when the thread has already ended: destroying a joinable std::thread terminates
    // the process.
    p->thread.join();
  }
  if (p->to_thread.records) LE_QUEUE_Destroy(&p->to_thread);
  if (p->from_thread.records) LE_QUEUE_Destroy(&p->from_thread);
  if (p->audio) LE_SOUND_CloseStream(p->audio);
  if (p->file) std::fclose(p->file);
  delete p;
}

// PCM of 8 or 16 bits goes to the stream as it is; any other format tag is decoded to 16-bit PCM
// first, and src then describes the decoded samples. A failure here fails the whole open.
bool OpenAudio(LE_VIDEO_PlayerRecord* p) {
  const LE_SOUND_WaveFormat& a = p->layout.audio_format;
  LE_SOUND_WaveFormat src = a;
  std::uint64_t largest = 0;
  for (const LE_VIDEO_IndexEntry& e : p->layout.index)
    if (!IsVideoChunk(e.id)) largest = std::max<std::uint64_t>(largest, e.size);
  if (a.format_tag != 1) {
    plat::AudioStreamFormat f{a.format_tag,  a.channels,        a.samples_per_second, a.bytes_per_second,
                              a.block_align, a.bits_per_sample, p->layout.audio_extra};
    p->audio_decoder = plat::AudioDecoder::Open(f);
    if (!p->audio_decoder) return false;
    src = LE_SOUND_WaveFormat{};
    src.format_tag = 1;
    src.channels = a.channels;
    src.samples_per_second = a.samples_per_second;
    src.bits_per_sample = 16;
    src.block_align = static_cast<std::uint16_t>(2 * a.channels);
    src.bytes_per_second = src.block_align * a.samples_per_second;
    // The decoded size is not known ahead, so it is taken as 16 times the largest chunk, but at
    // least one second of samples.
    largest = std::max<std::uint64_t>(largest * 16, src.bytes_per_second);  // room for a decoded chunk
  } else if (a.bits_per_sample != 8 && a.bits_per_sample != 16) {
    return false;
  }
  p->audio_source = src;
  LE_SOUND_WaveFormat out{};
  out.format_tag = 1;
  out.channels = src.channels;
  out.samples_per_second = src.samples_per_second ? src.samples_per_second : sound_primary_rate;
  out.bits_per_sample = src.bits_per_sample == 8 ? 8 : 16;
  out.block_align = static_cast<std::uint16_t>(out.channels * out.bits_per_sample / 8);
  out.bytes_per_second = out.block_align * out.samples_per_second;
  // The staging area must hold the largest chunk, in 1/60 s. 44100 bytes at 176400 bytes per
  // second give 15, and the added 1 covers the rounding down. More than a minute is refused.
  const std::uint64_t staging = largest * 60 / src.bytes_per_second + 1;
  if (staging > 60 * 60) return false;
  // The ring of 481 sixtieths holds about eight seconds of sound.
  p->audio = LE_SOUND_CreateStream(&src, &out, nullptr, 0, 0, 0, nullptr, 0, static_cast<std::uint32_t>(staging), 481);
  return p->audio != nullptr;
}

}  // namespace

// Returns null on any failure with everything already released. On success the caller owns the
// player and ends it with LE_VIDEO_CloseAVI.
LE_VIDEO_PlayerRecord* LE_VIDEO_OpenAVI(const char* file_name, const LE_VIDEO_OutputHeader* header, std::int32_t width,
                                        std::int32_t height, int loop, int top_down, int decode_video, int play_audio,
                                        int /*three_d*/, int /*indeo_option*/, int force_zoom) {
  if (file_name == nullptr || file_name[0] == '\0' || std::strlen(file_name) > kMaxNameChars) return nullptr;
  auto* p = new LE_VIDEO_PlayerRecord();
  const auto fail = [&]() -> LE_VIDEO_PlayerRecord* {
    FreePlayer(p);
    return nullptr;
  };
  p->file = plat::OpenFile(file_name, "rb");
  if (p->file == nullptr) return fail();
  if (!LE_VIDEO_ReadFileLayout(p->file, &p->layout)) return fail();
  p->loop = loop != 0;
  p->mirror_y = top_down == 0;
  // Turning the sound off also hands the clock to the caller, who then names the frame to show.
  p->no_audio = p->layout.audio_stream < 0 || !play_audio;
  p->decode_video = decode_video != 0;
  if (!SizeReadBuffers(p)) return fail();

  // The output: the caller's header, or the screen's format at its size.
  if (header != nullptr) {
    p->out = *header;
  } else {
    // Compression 3 is the bitmap form with colour masks; 24-bit pixels have a fixed layout and
    // use 0.
    p->out.bit_count = static_cast<std::uint16_t>(grafix_screen_depth);
    p->out.compression = grafix_screen_depth == 24 ? 0 : 3;
    p->out.red_mask = grafix_red_mask;
    p->out.green_mask = grafix_green_mask;
    p->out.blue_mask = grafix_blue_mask;
    p->out.width = width;
    p->out.height = height;
  }
  // Without decoding no codec is needed; frames are then only counted and buffers released.
  if (p->decode_video) {
    plat::VideoStreamFormat f{p->layout.video_handler, p->layout.compression, p->layout.width,
                              p->layout.height,        p->layout.bit_count,   p->layout.video_extra};
    p->decoder = plat::VideoDecoder::Open(f);
    if (!p->decoder) {
      plat::MessageBox(plat::Window{},
                       "Unable to locate the required video codec (" +
                           plat::VideoDecoder::HandlerText(p->layout.video_handler) +
                           "). Please install the video codec and play the video again.\n",
                       "", plat::MB_ICONERROR);
      return fail();
    }
  }
  // Frames are enlarged when the element is exactly twice the video's size
  // (or that is asked for) and the destination holds them at that size.
  const std::int32_t vw = p->layout.width, vh = std::abs(p->layout.height);
  const std::int32_t out_h = p->out.height < 0 ? -p->out.height : p->out.height;
  // A 320 by 240 video in a 640 by 480 element is doubled; at 640 by 470 it keeps its own size
  // unless the zoom is forced.
  if ((force_zoom || (width == 2 * vw && height == 2 * vh)) && p->out.width >= 2 * vw && out_h >= 2 * vh) p->zoom = 2;
  if (!p->no_audio && !OpenAudio(p)) return fail();
  if (!LE_QUEUE_Create(&p->to_thread, kQueueMessages) || !LE_QUEUE_Create(&p->from_thread, kQueueMessages))
    return fail();
  // Started last, since the thread reads the layout, groups, buffers and sound setting without a
  // lock.
  p->thread = std::thread(DataBufferingThread, p);
  LE_QUEUE_PostMessage(&p->to_thread, LE_VIDEO_MSG_FILL, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
  LE_QUEUE_MessageRecord m;
  // Waits for the first fill, so the first frame is in memory before the player is handed out and
  // an early read error fails the open.
  if (!LE_QUEUE_WaitForMessage(&p->from_thread, &m)) return fail();
  const std::uint8_t answer = m.type;
  LE_QUEUE_FreeMessage(&m);
  if (answer != LE_VIDEO_MSG_FILLED) return fail();
  return p;
}

namespace {

// Feeds the sound of the buffers in frame order, as far as the stream takes it.
void FeedAudio(LE_VIDEO_PlayerRecord* p) {
  const LE_VIDEO_FileLayout& l = p->layout;
  // Slots need not be in playing order, so the pass repeats while one was finished. If frame 60 is
  // due and slot 0 starts at 90 but slot 1 at 60, the first pass feeds slot 1 and the second slot
  // 0.
  for (bool moved = true; moved;) {
    moved = false;
    for (ReadBuffer& b : p->buffers) {
      if (b.free.load(std::memory_order_acquire) || b.first_frame != p->next_audio_frame) continue;
      while (b.audio_left) {
        std::size_t e = b.next_audio;
        while (e < b.end_entry && IsVideoChunk(l.index[e].id)) ++e;
        if (e == b.end_entry) {
          b.audio_left = false;
          break;
        }
        const LE_VIDEO_IndexEntry& entry = l.index[e];
        plat::ByteReader chunk(b.data.data(), b.data.size());
        chunk.Seek(entry.offset - b.span_start);
        chunk.Skip(8);
        const std::uint8_t* data = chunk.Bytes(entry.size);
        std::uint32_t n = data ? entry.size : 0;
        if (p->audio_decoder) {
          // Samples left from a refused attempt are offered again; decoding the chunk twice would
          // disturb a codec that carries state from chunk to chunk.
          if (p->decoded_audio.empty()) {
            std::vector<std::int16_t> samples;
            if (!p->audio_decoder->Decode(data, n, &samples)) samples.clear();
            for (std::int16_t s : samples) {
              p->decoded_audio.push_back(static_cast<std::uint8_t>(s));
              p->decoded_audio.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
            }
          }
          data = p->decoded_audio.data();
          n = static_cast<std::uint32_t>(p->decoded_audio.size());
        }
        // Only whole sample blocks are fed: with a block of 4, 1001 bytes become 1000.
        n -= n % std::max<std::uint16_t>(1, p->audio_source.block_align);
        if (n > 0) {
          // Times in video frames from the bytes fed so far, so they never drift.
          const std::uint64_t fed = p->audio_bytes_fed + n;
          // Seconds fed times frames per second, rounded to nearest: 88200 bytes at 176400 per
          // second and 30 frames per second end at frame 15.
          const auto end = static_cast<std::int32_t>(
              (fed * l.video_rate * 2 + static_cast<std::uint64_t>(l.video_scale) * p->audio_source.bytes_per_second) /
              (2ull * l.video_scale * p->audio_source.bytes_per_second));
          std::int32_t accepted = 0;
          LE_SOUND_FeedStream(p->audio, n, data, &accepted, 0, nullptr, nullptr, nullptr, p->audio_time, end, 0);
          // Neither next_audio nor the decoded samples have changed yet, so the next call offers
          // the same chunk again.
          if (!accepted) return;  // the stream is full: the rest waits for the next call
          p->audio_bytes_fed = fed;
          p->audio_time = end;
        }
        p->decoded_audio.clear();
        b.next_audio = e + 1;
      }
      p->next_audio_frame = b.end_frame;
      moved = true;
    }
  }
}

// Decodes frame h of buffer b, catching up from the last decoded frame or the
// key frame before h.
bool DecodeFrame(LE_VIDEO_PlayerRecord* p, ReadBuffer& b, std::int32_t h) {
  const LE_VIDEO_FileLayout& l = p->layout;
  std::vector<std::size_t> frames;  // video entries of the buffer from its first frame
  // Stops once frame h is in, so h is the last element and element i is frame first_frame + i.
  for (std::size_t e = b.first_entry; e < b.end_entry && b.first_frame + static_cast<std::int32_t>(frames.size()) <= h;
       ++e)
    if (IsVideoChunk(l.index[e].id)) frames.push_back(e);
  if (frames.empty()) return false;
  const std::size_t target = frames.size() - 1;
  std::size_t start = target;
  // The decoder's state is of use only if its last frame lies in this buffer and before h; a step
  // backwards has to restart from a key frame.
  const bool follows = p->last_decoded >= b.first_frame && p->last_decoded < h;
  // Walks back to a key frame, the frame after the last decoded one, or the buffer's start, which
  // begins a group. With a buffer from frame 60, frame 70 decoded and h 73, it stops at 71 and
  // decodes 71 to 73, if no key frame comes later.
  while (start > 0 && !(l.index[frames[start]].flags & LE_VIDEO_KEY_FRAME) &&
         !(follows && b.first_frame + static_cast<std::int32_t>(start) == p->last_decoded + 1))
    --start;
  for (std::size_t i = start; i <= target; ++i) {
    const LE_VIDEO_IndexEntry& e = l.index[frames[i]];
    plat::ByteReader chunk(b.data.data(), b.data.size());
    chunk.Seek(e.offset - b.span_start);
    const std::uint32_t id = chunk.U32();
    const std::uint32_t size = chunk.U32();
    const std::uint8_t* frame = chunk.Bytes(e.size);
    // The chunk in the file must be the one the index names.
    if (!frame || id != e.id || size != e.size) return false;
    ++p->decoded;
    // The last argument is true for the catch-up frames before h and false for h itself.
    if (!p->decoder->Decode(frame, e.size, (e.flags & LE_VIDEO_KEY_FRAME) != 0, i != target)) return false;
  }
  return true;
}

// Copies the decoder's frame to x, y of the output.
bool PresentHeldFrame(const LE_VIDEO_PlayerRecord* p, void* output_bits, std::int32_t x, std::int32_t y) {
  plat::FrameTarget t;
  t.bits = static_cast<std::uint8_t*>(output_bits);
  t.width = p->out.width;
  t.height = p->out.height < 0 ? -p->out.height : p->out.height;
  t.bits_per_pixel = p->out.bit_count;
  t.pitch = LE_BLT_Pitch(t.width, t.bits_per_pixel);
  t.red_mask = p->out.red_mask;
  t.green_mask = p->out.green_mask;
  t.blue_mask = p->out.blue_mask;
  // Turns a distance from the bottom edge into one from the top: a 240-line video at y 100 in a
  // 480-line output lands at 480 - 240 - 100 = 140.
  if (p->mirror_y) y = t.height - std::abs(p->layout.height) * p->zoom - y;
  return p->decoder->Present(t, x, y, p->zoom);
}

}  // namespace

// One step of playback: takes the thread's answers, feeds sound, picks frame h, draws it and gives
// back used buffers. Returns 0 on failure. With sound, frame is only written; without sound it
// must hold the wanted frame on entry.
int LE_VIDEO_PresentFrame(LE_VIDEO_PlayerRecord* p, std::int32_t* frame, void* output_bits, std::int32_t x,
                          std::int32_t y, std::uint16_t, std::uint16_t, std::uint16_t, int* finished) {
  if (finished) *finished = 0;
  if (p == nullptr || p->failed) return 0;
  LE_QUEUE_MessageRecord m;
  while (LE_QUEUE_GetMessage(&p->from_thread, &m)) {
    const std::uint8_t type = m.type;
    LE_QUEUE_FreeMessage(&m);
    if (type == LE_VIDEO_MSG_FILLED) p->fill_pending = false;
    if (type == LE_VIDEO_MSG_QUIT_DONE || type == LE_VIDEO_MSG_FAILED) {
      // Stays set, so every later call returns 0 at once.
      p->failed = true;
      return 0;
    }
  }
  std::int32_t h;
  if (p->no_audio) {
    if (frame == nullptr) return 0;
    h = *frame;
  } else {
    FeedAudio(p);
    // Once everything is read and its sound fed, the end is marked with an empty feed, twice at
    // most. The length changes to the sound's end because the stream's time is the clock, and a
    // sound shorter than the picture might not reach the frame count.
    if (p->end_reached.load() && !p->loop && p->flushes < 2 &&
        std::none_of(std::begin(p->buffers), std::end(p->buffers),
                     [](const ReadBuffer& b) { return !b.free.load(std::memory_order_acquire) && b.audio_left; })) {
      p->length = p->audio_time;
      LE_SOUND_FeedStream(p->audio, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, p->audio_time, p->audio_time, 0);
      ++p->flushes;
    }
    h = LE_SOUND_GetStreamTime(p->audio);
    // A stream time below zero is treated as frame 0.
    if (h < 0) h = 0;
    if (frame) *frame = h;
  }
  if (h == p->last_decoded && output_bits != nullptr && p->decode_video && p->decoder && h >= 0) {
    // The same frame again: what it was drawn over may have been drawn since.
    if (!PresentHeldFrame(p, output_bits, x, y)) return 0;
  } else if (h != p->last_decoded) {
    const bool stop_reading = p->end_reached.load() && !p->loop;
    bool want_fill = false;
    for (ReadBuffer& b : p->buffers) {
      if (b.free.load(std::memory_order_acquire)) {
        want_fill = true;
        continue;
      }
      if (h >= b.first_frame && h < b.end_frame) {
        if (p->decode_video) {
          if (!DecodeFrame(p, b, h)) return 0;
          if (output_bits != nullptr && !PresentHeldFrame(p, output_bits, x, y)) return 0;
        }
        // Set without decoding too, so a repeated call with the same frame does not search the
        // buffers again.
        p->last_decoded = h;
      } else if (b.end_frame <= h && !b.audio_left) {
        // The frames are past and the sound is fed, so the thread may overwrite the buffer;
        // nothing in it may be touched after this store.
        b.free.store(true, std::memory_order_release);
        want_fill = true;
      }
    }
    if (want_fill && !stop_reading && !p->fill_pending) {
      // If the post fails, the mark stays false and the request is made again at a later frame
      // change.
      p->fill_pending = LE_QUEUE_PostMessage(&p->to_thread, LE_VIDEO_MSG_FILL, 0, 0, 0, 0, 0, 0, 0, nullptr, 0) != 0;
    }
  }
  // A looping video reports no end. Otherwise the frame handed back is capped at the length.
  if (!p->loop && h >= p->length) {
    if (frame) *frame = p->length;
    p->end_reached.store(false);
    p->next_audio_frame = 0;
    p->audio_time = 0;
    p->last_decoded = -1;
    if (finished) *finished = 1;
  }
  return 1;
}

int LE_VIDEO_GetPlaybackInfo(LE_VIDEO_PlayerRecord* p, LE_VIDEO_PlaybackInfo* out) {
  if (p == nullptr || out == nullptr) return 0;
  out->last_decoded_frame = p->last_decoded;
  out->audio_time = p->audio ? LE_SOUND_GetStreamTime(p->audio) : 0;
  out->length = p->length;
  // The stream is only lent: the player still owns it and closes it in FreePlayer.
  out->audio_stream = p->audio;
  return 1;
}

// Blocks until the reading thread has ended, including any read it is in the middle of.
int LE_VIDEO_CloseAVI(LE_VIDEO_PlayerRecord* p) {
  if (p == nullptr) return 0;
  FreePlayer(p);
  return 1;
}

// A null player gives the default counters. The read count is atomic because the thread adds to
// it; frames are decoded on the caller's side only.
LE_VIDEO_Counters LE_VIDEO_GetCounters(const LE_VIDEO_PlayerRecord* p) {
  LE_VIDEO_Counters c;
  if (p) {
    c.decoded = p->decoded;
    c.reads = p->reads.load();
  }
  return c;
}
