/*
 * Carries voice chat both ways for one endpoint. LI_VOICE_LoadSettings must succeed first;
 * LE_VOICE_StartRecording then announces the codec format to the peers, and repeated calls of
 * LE_VOICE_Poll take new sound from the capture buffer, reduce it to the codec's rate, drop
 * silence, encode the rest and hand tagged records to the send callback. In the other direction,
 * LE_VOICE_ReceivePacket walks such records, opens a decoding stream for a sender on CHAT, feeds
 * it on DAT1 and DATN and closes it on STOP. Both directions keep their state in the endpoint, so
 * saving settings ends recording and playback alike.
 */
#include "TrevLib/L_Voice.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TrevLib/L_DirIni.h"
#include "TrevLib/L_Timers.h"
#include "platform/audio_capture.h"
#include "platform/audio_convert.h"
#include "platform/ini.h"
#include "platform/riff.h"

LE_VOICE_Endpoint voice_endpoint;

// Closes the streams only; no STOP goes out from here, so peers learn of the end only through
// LE_VOICE_StopRecording.
LE_VOICE_Endpoint::~LE_VOICE_Endpoint() {
  if (encoder) LE_SOUND_CloseStream(encoder);
  for (LE_VOICE_Talker& t : talkers)
    if (t.stream) LE_SOUND_CloseStream(t.stream);
}

namespace {

constexpr char kSection[] = "Voice Chat";
// Bytes in front of each record's data: a four-byte tag and a little-endian length that does not
// count these eight bytes.
constexpr std::uint32_t kHeader = 8;
// Bounds when Poll may start another feed, not the final size: with the header counted, a feed may
// still begin at 4995 compressed bytes, and its output is added to them.
constexpr std::uint32_t kRecordLimit = 5003;
constexpr std::uint32_t kFeedPiece = 3000;

// A null endpoint selects the shared one, so each public function resolves its argument here
// before using it.
LE_VOICE_Endpoint* Of(LE_VOICE_Endpoint* e) { return e ? e : &voice_endpoint; }

std::uint32_t Tag(const char (&s)[5]) { return plat::FourCC(s); }

// A key's text, or false when it is missing.
bool ReadKey(const char* key, std::string* out) {
  // Without an ini path every key counts as missing, and the callers keep the values they already
  // have.
  if (dirini_ini_path[0] == '\0') return false;
  char buffer[64];
  // The default is a text no setting is written with, which tells a missing key from one that is
  // present but empty.
  plat::GetPrivateProfileString(kSection, key, "\x01", buffer, sizeof buffer, dirini_ini_path);
  if (std::strcmp(buffer, "\x01") == 0) return false;
  *out = buffer;
  return true;
}
// A missing key leaves *value alone. Text that is not a number parses as 0 and is then clamped; a
// herald delay of 500 becomes 120.
void ReadInt(const char* key, std::int32_t* value, std::int32_t low, std::int32_t high) {
  std::string s;
  if (!ReadKey(key, &s)) return;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  *value = static_cast<std::int32_t>(std::clamp<long>(v, low, high));
}
void WriteInt(const char* key, std::int32_t value) {
  plat::WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), dirini_ini_path);
}

LE_SOUND_WaveFormat Pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
  LE_SOUND_WaveFormat f;
  f.format_tag = 1;
  f.channels = channels;
  f.samples_per_second = rate;
  f.bits_per_sample = bits;
  // Bytes of one frame over all channels: 16-bit stereo gives 4, and so 44100 bytes a second at
  // 11025 Hz.
  f.block_align = static_cast<std::uint16_t>(channels * bits / 8);
  f.bytes_per_second = rate * f.block_align;
  return f;
}

// The wave format's 18 + extra bytes as a packet carries it.
void PutFormat(const LE_SOUND_WaveFormat& f, std::vector<std::uint8_t>* out) {
  std::uint8_t b[18 + LE_SOUND_FORMAT_MAX_EXTRA];
  const std::uint32_t n = LE_SOUND_PutFormatBytes(f, b);
  out->insert(out->end(), b, b + n);
}

// Appends, so records can be joined or nested. With n of 0 data may be null, as for STOP and for
// the DAT1 header whose length is filled in later.
void PutRecord(std::vector<std::uint8_t>* out, const char (&tag)[5], const void* data, std::uint32_t n) {
  std::uint8_t h[8];
  plat::PutLE32(h, Tag(tag));
  plat::PutLE32(h + 4, n);
  out->insert(out->end(), h, h + 8);
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (n) out->insert(out->end(), p, p + n);
}

// False without a callback or when the callback returns 0. CHAT and STOP ask for certain delivery;
// sound records do not, since a lost one costs only a gap.
bool Send(LE_VOICE_Endpoint* e, const std::vector<std::uint8_t>& packet, int must_deliver) {
  return e->callback && e->callback(packet.data(), static_cast<std::uint32_t>(packet.size()), must_deliver) != 0;
}

// The reset clears the stream pointer, which is what marks a slot as free.
void CloseTalker(LE_VOICE_Talker* t) {
  if (t->stream) LE_SOUND_CloseStream(t->stream);
  *t = LE_VOICE_Talker{};
}

// Each part is checked on its own, so this also cleans up a recording that failed halfway through
// its start.
void ReleaseCapture(LE_VOICE_Endpoint* e) {
  if (e->capture) e->capture->Stop();
  e->capture.reset();
  if (e->encoder) LE_SOUND_CloseStream(e->encoder);
  e->encoder = nullptr;
}

// A format that a peer may make us decode: our codec, mono, at a sane rate.
bool AcceptablePeerFormat(const LE_SOUND_WaveFormat& f) {
  if (f.format_tag != plat::kWaveFormatGsm610 || f.channels != 1 || f.samples_per_second < 4000 ||
      f.samples_per_second > 48000 || f.block_align != plat::kGsmBlockBytes)
    return false;
  // The stream's buffers are sized by the byte rate: it must be the one
  // the sample rate gives (rounded either way).
  const std::uint32_t rate = f.samples_per_second * plat::kGsmBlockBytes / plat::kGsmBlockSamples;
  // At 11025 Hz, 11025 * 65 / 320 is 2239.45, so both 2239 and 2240 are accepted.
  return f.bytes_per_second == rate || f.bytes_per_second == rate + 1;
}

}  // namespace

// Fills n unsigned 8-bit samples, where 128 is silence, with a square wave 20 above and below it.
// Type 0 plays three parts with periods of 32, 16 and 32 samples, type 1 a falling tone, and other
// types silence.
void LI_VOICE_MakeHerald(int type, std::uint32_t n, std::uint8_t* out) {
  if (type == 0) {
    const std::uint32_t part = n / 3;
    const std::uint32_t periods[3] = {32, 16, 32};
    for (std::uint32_t i = 0; i < n; ++i) {
      // The inner maximum avoids a division by zero when n is below 3. The outer minimum puts the
      // remainder in the last part: for n of 100 a part is 33, and sample 99 would otherwise index
      // 3.
      const std::uint32_t p = periods[std::min<std::uint32_t>(i / std::max<std::uint32_t>(part, 1), 2)];
      out[i] = (i % p) < p / 2 ? 148 : 108;
    }
  } else if (type == 1) {
    for (std::uint32_t i = 0; i < n; ++i) {
      // k counts down to 1, and the squared term makes the phase run faster while k is large:
      // about twice as fast at 4096 as near the end, where the period settles at 32 samples. 64
      // bits keep k * k from overflowing.
      const std::uint64_t k = n - i;
      out[i] = ((k + k * k / 8192) & 0x10) ? 108 : 148;
    }
  } else {
    std::memset(out, 128, n);
  }
}

int LI_VOICE_FindCodecFormat(LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  // The codecs we have: GSM 6.10, with one standard format at the reduced
  // capture rate; nearest to the wanted rate is that one.
  if (e->settings.codec_number != plat::kWaveFormatGsm610) return 0;
  const plat::WaveFormat g = plat::GsmFormat(LE_VOICE_RATE);
  LE_SOUND_WaveFormat f;
  f.format_tag = g.format_tag;
  f.channels = g.channels;
  f.samples_per_second = g.samples_per_second;
  f.bytes_per_second = g.bytes_per_second;
  f.block_align = g.block_align;
  // GSM 6.10 is a block codec, so its header has no bits per sample and carries the samples per
  // block in two extra bytes.
  f.bits_per_sample = 0;
  f.extra_size = 2;
  plat::PutLE16(f.extra, static_cast<std::uint16_t>(plat::kGsmBlockSamples));
  e->codec_format = f;
  e->settings.codec_number = f.format_tag;
  // Replaces the data rate read from the ini file with the one the format really has.
  e->settings.data_rate = static_cast<std::int32_t>(f.bytes_per_second);
  return 1;
}

int LI_VOICE_LoadSettings(LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  // Once ready, the ini file is not read again until LI_VOICE_SaveSettings clears the flag.
  if (e->capture_ready) return 1;
  LE_VOICE_StopRecording(e);
  LE_VOICE_StopAllPlayback(e);
  LE_VOICE_SettingsRecord& s = e->settings;
  // The defaults for missing keys; 49 is the wave format tag of GSM 6.10.
  s.codec_number = 49;
  s.data_rate = 2048;
  ReadInt("Enable", &s.enable, INT32_MIN, INT32_MAX);
  std::string text;
  if (ReadKey("Silence Threshold", &text)) {
    // Written with "%f": read without the locale's decimal mark.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    s.silence_threshold = static_cast<float>(v <= 0 ? 0.0 : v >= 1 ? 1.0 : v);
  }
  ReadInt("Codec Number", &s.codec_number, INT32_MIN, INT32_MAX);
  ReadInt("Data Rate", &s.data_rate, INT32_MIN, INT32_MAX);
  ReadInt("Herald Sound Type", &s.herald_sound_type, INT32_MIN, INT32_MAX);
  // Delays count sixtieths of a second, so the limit here is two seconds; it also keeps the
  // herald's sample count in Poll small.
  ReadInt("Herald Delay", &s.herald_delay, 0, 120);
  ReadInt("Post-Silence Delay", &s.post_silence_delay, 0, 240);
  ReadInt("Volume", &s.volume, 0, 100);
  ReadInt("Initialise Record before Play", &s.init_record_before_play, INT32_MIN, INT32_MAX);
  if (!s.enable) return 0;
  // With the record-first option set, loading succeeds before the sound device is open;
  // LE_VOICE_StartRecording still requires it.
  if (!plat::SoundDeviceIsOpen() && !s.init_record_before_play) return 0;
  if (!LI_VOICE_FindCodecFormat(e)) return 0;
  e->capture_ready = true;
  return 1;
}

void LI_VOICE_SaveSettings(LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  LE_VOICE_StopRecording(e);
  LE_VOICE_StopAllPlayback(e);
  // Cleared even when nothing can be written, so LI_VOICE_LoadSettings must run again before the
  // next recording.
  e->capture_ready = false;
  if (dirini_ini_path[0] == '\0') return;
  const LE_VOICE_SettingsRecord& s = e->settings;
  WriteInt("Enable", s.enable);
  // When voice is disabled the other keys keep what the file already holds.
  if (!s.enable) return;
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%f", static_cast<double>(s.silence_threshold));
  // "%f" in any locale writes a point here: the value is our own text.
  for (char* c = threshold; *c; ++c)
    if (*c == ',') *c = '.';
  plat::WritePrivateProfileString(kSection, "Silence Threshold", threshold, dirini_ini_path);
  WriteInt("Codec Number", s.codec_number);
  WriteInt("Data Rate", s.data_rate);
  WriteInt("Herald Sound Type", s.herald_sound_type);
  WriteInt("Herald Delay", s.herald_delay);
  WriteInt("Post-Silence Delay", s.post_silence_delay);
  WriteInt("Volume", s.volume);
  WriteInt("Initialise Record before Play", s.init_record_before_play);
}

int LE_VOICE_StartRecording(LE_VOICE_SendCallback callback, std::int32_t dims, LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  if (!plat::SoundDeviceIsOpen() || !e->capture_ready || callback == nullptr) return 0;
  LE_VOICE_StopRecording(e);
  // Undoes a partial start. Clearing the callback keeps a later stop from sending STOP for a
  // recording that never began.
  const auto fail = [&] {
    ReleaseCapture(e);
    e->callback = nullptr;
    return 0;
  };
  // The first format the device takes, four seconds of it.
  for (std::uint32_t rate : {11025u, 22050u, 44100u}) {
    for (std::uint16_t bits : {8, 16}) {
      for (std::uint16_t channels : {1, 2}) {
        // Leaves only the innermost loop; the remaining rounds of the outer ones end here at once,
        // so the first format found stays.
        if (e->capture) break;
        const LE_SOUND_WaveFormat f = Pcm(rate, bits, channels);
        e->capture = plat::CreateCaptureBuffer(LE_SOUND_PlatformFormat(f), f.bytes_per_second * 4);
        if (e->capture) e->capture_format = f;
      }
    }
  }
  if (!e->capture) return fail();
  // The samples are reduced to the codec's rate before they are encoded.
  const LE_SOUND_WaveFormat reduced = Pcm(LE_VOICE_RATE, 8, 1);
  e->encoder = LE_SOUND_CreateStream(&reduced, &e->codec_format, nullptr, 0, 0, 0, nullptr, 0, 20, 0);
  if (!e->encoder || !e->capture->Start()) return fail();
  // Set before the CHAT record goes out, because Send works through it.
  e->callback = callback;
  std::vector<std::uint8_t> fmt, sub, packet;
  PutFormat(e->codec_format, &fmt);
  PutRecord(&sub, "fmt ", fmt.data(), static_cast<std::uint32_t>(fmt.size()));
  std::uint8_t v[4];
  plat::PutLE32(v, static_cast<std::uint32_t>(dims));
  PutRecord(&sub, "dims", v, 4);
  plat::PutLE32(v, static_cast<std::uint32_t>(e->settings.volume));
  PutRecord(&sub, "volm", v, 4);
  // CHAT wraps the other records and must arrive first: a receiver opens its stream from the
  // format in it and ignores sound from a sender without one.
  PutRecord(&packet, "CHAT", sub.data(), static_cast<std::uint32_t>(sub.size()));
  if (!Send(e, packet, 1)) return fail();
  e->talk_state = 0;
  e->collection.clear();
  // Quiet at the start is not an utterance.
  e->last_loud_tick = timers_clock.load() - LE_VOICE_QUIET_TICKS - 1;
  e->last_read = e->capture->ReadCursor();
  return 1;
}

int LE_VOICE_StopRecording(LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  // The callback marks a running recording, so a second stop sends nothing.
  if (e->callback) {
    std::vector<std::uint8_t> stop;
    PutRecord(&stop, "STOP", nullptr, 0);
    Send(e, stop, 1);
    e->callback = nullptr;
  }
  ReleaseCapture(e);
  return 1;
}

namespace {

// Sends one compressed piece by the talk state.
void SendPiece(LE_VOICE_Endpoint* e, const std::uint8_t* data, std::uint32_t n, std::uint32_t now) {
  if (n == 0) return;
  // State 1 is the start of an utterance, held back and collected; state 2 passes pieces straight
  // on. Poll sets 1 when speech begins and 0 when it ends.
  if (e->talk_state == 1) {
    // A delay of 30 holds the start for half a second; with 0 the first piece is due at once and
    // nothing is collected.
    const bool due = now - e->utterance_start >= static_cast<std::uint32_t>(e->settings.post_silence_delay);
    const std::size_t held = e->collection.empty() ? kHeader : e->collection.size();
    if (due || held + n + kHeader > LE_VOICE_COLLECTION_BYTES) {
      std::vector<std::uint8_t> piece;
      if (e->collection.size() > kHeader) {
        // The collection began with a length of 0, so its real length is patched in now. Either
        // branch opens the utterance with a single DAT1, the tag on which the receiver restarts
        // its stream.
        plat::PutLE32(e->collection.data() + 4, static_cast<std::uint32_t>(e->collection.size() - kHeader));
        Send(e, e->collection, 0);
        PutRecord(&piece, "DATN", data, n);
      } else {
        PutRecord(&piece, "DAT1", data, n);
      }
      e->collection.clear();
      Send(e, piece, 0);
      e->talk_state = 2;
    } else {
      if (e->collection.empty()) PutRecord(&e->collection, "DAT1", nullptr, 0);
      e->collection.insert(e->collection.end(), data, data + n);
    }
    return;
  }
  std::vector<std::uint8_t> piece;
  PutRecord(&piece, "DATN", data, n);
  Send(e, piece, 0);
}

}  // namespace

// Returns 0 only when the encoder fails or refuses input. The capture buffer is a ring of four
// seconds, so polls must come more often than that: a full lap behind is indistinguishable from no
// new sound.
int LE_VOICE_Poll(LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  if (!e->capture || !e->encoder) return 1;
  const LE_SOUND_WaveFormat& cf = e->capture_format;
  const std::uint32_t size = e->capture->size();
  const std::uint32_t cursor = e->capture->ReadCursor();
  // Adding size first keeps the unsigned difference right after a wrap: with size 44100, last_read
  // 40000 and cursor 4000, 8100 bytes are new.
  const std::uint32_t available = (cursor + size - e->last_read) % size;
  // Works in steps of at least a quarter second; less is left for a later poll.
  if (available < cf.bytes_per_second / 4) return 1;
  std::vector<std::uint8_t> work(LE_VOICE_WORK_BYTES);
  std::uint32_t take = std::min(available, LE_VOICE_WORK_BYTES);
  // Only whole frames are taken; last_read moves by the same amount, so the rest is read next
  // time.
  take -= take % cf.block_align;
  e->capture->Copy(e->last_read, take, work.data());
  e->last_read = (e->last_read + take) % size;

  // Reduced in place to 11025 Hz 8-bit mono.
  const std::uint32_t step = std::max<std::uint32_t>(cf.samples_per_second / LE_VOICE_RATE, 1);
  const std::uint32_t frames = take / cf.block_align;
  std::uint32_t n = 0;
  // Keeps the first channel of every step-th frame. Writing in place works because n never passes
  // the frame being read.
  for (std::uint32_t i = 0; i < frames; i += step) {
    const std::uint8_t* p = work.data() + static_cast<std::size_t>(i) * cf.block_align;
    std::uint8_t s;
    if (cf.bits_per_sample == 16) {
      const auto v = static_cast<std::int16_t>(plat::GetLE16(p));
      // Signed 16-bit to unsigned 8-bit: -32768 gives 0, 0 gives 128 and 32767 gives 255.
      s = static_cast<std::uint8_t>(v / 256 + 128);
    } else {
      s = p[0];
    }
    work[n++] = s;
  }
  std::uint32_t sum = 0, counted = 0;
  // Loudness is the mean distance from silence of every sixteenth sample, scaled to 0 to 1: a mean
  // of 32 gives 0.25.
  for (std::uint32_t i = 0; i < n; i += 16, ++counted) sum += static_cast<std::uint32_t>(std::abs(work[i] - 128));
  const float loudness = counted ? static_cast<float>(sum) / static_cast<float>(counted) / 128.0f : 0.0f;
  const std::uint32_t now = timers_clock.load();
  if (loudness > e->settings.silence_threshold) {
    e->last_loud_tick = now;
  } else if (now - e->last_loud_tick > LE_VOICE_QUIET_TICKS) {
    // Only a long quiet ends the utterance; shorter pauses fall through and are sent. The samples
    // just read are dropped, as last_read has already moved on.
    e->talk_state = 0;
    return 1;
  }
  if (e->talk_state == 0) {
    e->talk_state = 1;
    e->collection.clear();
    e->utterance_start = e->last_loud_tick;
    const std::uint32_t d = static_cast<std::uint32_t>(e->settings.herald_delay);
    // Ticks to samples: 30 ticks at 11025 Hz are 5512.
    const std::uint32_t h = d * LE_VOICE_RATE / 60;
    // A herald that does not fit beside the speech is left out rather than cutting the speech
    // short.
    if (d > 0 && n + h <= LE_VOICE_WORK_BYTES) {
      // The speech moves back to put the herald in front of it; the ranges may overlap, hence
      // memmove.
      std::memmove(work.data() + h, work.data(), n);
      LI_VOICE_MakeHerald(e->settings.herald_sound_type, h, work.data());
      n += h;
    }
  }
  // Encode, sending each record of up to about 5000 compressed bytes.
  std::vector<std::uint8_t> packet(LE_VOICE_PACKET_BYTES);
  std::uint32_t fed = 0;
  while (fed < n) {
    // Each round of the outer loop fills and sends one record, gathering the output of several
    // feeds.
    std::uint32_t held = 0;
    while (fed < n && held + kHeader <= kRecordLimit) {
      const std::uint32_t piece = std::min(kFeedPiece, n - fed);
      std::int32_t accepted = 0;
      std::uint32_t copied = 0;
      // Output goes behind what is already held, and the room offered shrinks to match, so the
      // packet buffer cannot be overrun.
      if (!LE_SOUND_FeedStream(e->encoder, piece, work.data() + fed, &accepted, LE_VOICE_PACKET_BYTES - kHeader - held,
                               packet.data() + kHeader + held, &copied, nullptr, e->stamp_counter, e->stamp_counter + 1,
                               0))
        return 0;
      if (!accepted) return 0;
      ++e->stamp_counter;
      fed += piece;
      held += copied;
    }
    SendPiece(e, packet.data() + kHeader, held, now);
  }
  return 1;
}

// Records take effect one by one, so those before a malformed CHAT stand even though the result is
// 0. A record cut off at the end stops the walk but still returns 1.
int LE_VOICE_ReceivePacket(const void* block, std::uint32_t size, std::int32_t sender, LE_VOICE_Endpoint* ep) {
  LE_VOICE_Endpoint* e = Of(ep);
  if (block == nullptr || size == 0) return 0;
  const auto* b = static_cast<const std::uint8_t*>(block);
  LE_VOICE_Talker* slot = nullptr;
  LE_VOICE_Talker* free_slot = nullptr;
  for (LE_VOICE_Talker& t : e->talkers) {
    if (t.stream && t.sender == sender && !slot) slot = &t;
    if (!t.stream && !free_slot) free_slot = &t;
  }
  plat::ByteReader packet(b, size);
  while (packet.remaining() >= kHeader) {
    const std::uint32_t tag = packet.U32();
    const std::uint32_t length = packet.U32();
    const std::uint8_t* data = packet.Bytes(length);
    if (!data) break;  // runs past the block
    if (tag == Tag("CHAT")) {
      if (slot) {
        CloseTalker(slot);
        // Keeps free_slot the lowest free entry now that this one is free too.
        if (!free_slot || free_slot > slot) free_slot = slot;
        slot = nullptr;
      }
      if (!free_slot) continue;  // no room for another talker
      LE_VOICE_Talker* t = free_slot;
      int volume = -1;
      LE_SOUND_WaveFormat format;
      bool have_format = false;
      // The inner records may come in any order, and those not known here, such as dims, are
      // passed over.
      plat::ByteReader chunks(data, length);
      while (chunks.remaining() >= kHeader) {
        const std::uint32_t sub = chunks.U32();
        const std::uint32_t n = chunks.U32();
        const std::uint8_t* d = chunks.Bytes(n);
        if (!d) return 0;
        // A reader limited to this field keeps a short one from running into the next.
        plat::ByteReader field(d, n);
        if (sub == Tag("fmt ")) {
          // The format as far as its own length covers it.
          if (n < 18) return 0;
          format.format_tag = field.U16();
          format.channels = field.U16();
          format.samples_per_second = field.U32();
          format.bytes_per_second = field.U32();
          format.block_align = field.U16();
          format.bits_per_sample = field.U16();
          format.extra_size = field.U16();
          if (format.extra_size > LE_SOUND_FORMAT_MAX_EXTRA || !field.Read(format.extra, format.extra_size)) return 0;
          if (!AcceptablePeerFormat(format)) return 0;
          have_format = true;
        } else if (sub == Tag("volm") && n >= 4) {
          volume = static_cast<int>(field.U32() & 0xFF);
        }
      }
      if (!have_format) continue;
      const LE_SOUND_WaveFormat out = Pcm(format.samples_per_second, format.bits_per_sample == 16 ? 16 : 8,
                                          format.channels);
      t->stream = LE_SOUND_CreateStream(&format, &out, nullptr, 0, 0, 0, nullptr, 0, 20, 240);
      if (!t->stream) continue;
      t->sender = sender;
      t->counter = 0;
      // About a quarter second in whole codec blocks, at least one: 2239 / 4 is 559, which holds 8
      // blocks of 65, or 520 bytes.
      t->piece_size = std::max<std::uint32_t>(format.bytes_per_second / 4 / format.block_align, 1) * format.block_align;
      if (volume >= 0) LE_SOUND_SetStreamVolume(t->stream, volume);
      slot = t;
      free_slot = nullptr;
      // Looks again for a free slot, in case the same packet carries another CHAT.
      for (LE_VOICE_Talker& other : e->talkers)
        if (!other.stream && !free_slot) free_slot = &other;
    } else if ((tag == Tag("DAT1") || tag == Tag("DATN")) && slot) {
      const bool first = tag == Tag("DAT1");
      // Held while the utterance's first pieces are queued. The loop below leaves by break, not
      // return, so that the matching release always follows.
      if (first) LE_SOUND_PauseStream(slot->stream, 1);
      bool restart = first;
      plat::ByteReader samples(data, length);
      while (samples.remaining() > 0) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(slot->piece_size, samples.remaining()));
        std::int32_t accepted = 0, waiting = 0;
        if (!LE_SOUND_FeedStream(slot->stream, piece, samples.Bytes(piece), &accepted, 0, nullptr, nullptr, &waiting,
                                 slot->counter, slot->counter + 1, restart ? 1 : 0) ||
            !accepted)
          break;
        // Only the first piece of a DAT1 restarts the stream; the later ones continue it.
        restart = false;
        ++slot->counter;
        if (waiting) break;  // the rest is dropped
      }
      if (first) LE_SOUND_PauseStream(slot->stream, 0);
    } else if (tag == Tag("STOP") && slot) {
      CloseTalker(slot);
      slot = nullptr;
    }
  }
  return 1;
}

// Ends listening only and leaves recording alone. A sender is heard again only after a new CHAT.
int LE_VOICE_StopAllPlayback(LE_VOICE_Endpoint* ep) {
  for (LE_VOICE_Talker& t : Of(ep)->talkers) CloseTalker(&t);
  return 1;
}
