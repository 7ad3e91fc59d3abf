/*
 * Fills a house rules record with defaults, forces its values into range, and converts it to and
 * from a RIFF form of five chunks. Reading lays the chunks over a copy of the caller's record,
 * keeps the copy only if the whole read succeeds, and clamps the record either way. Writing runs
 * in layers, from the form to a byte vector to a block attached to a game message, and does not
 * clamp, so callers must pass rules already in range. Two rules are stored both in an older form
 * and in a later chunk, and the later chunk must be read second because it wins.
 */
#include "game/core/Options.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/wstr.h"

namespace {

constexpr std::uint32_t kRul1 = plat::FourCC("RUL1");
constexpr std::uint32_t kRul2 = plat::FourCC("RUL2");
constexpr std::uint32_t kUsr1 = plat::FourCC("USR1");
constexpr std::uint32_t kVoc1 = plat::FourCC("VOC1");
constexpr std::uint32_t kVoc2 = plat::FourCC("VOC2");
constexpr std::size_t kRul1Size = 56;
constexpr std::size_t kRul2Size = 3;
constexpr std::size_t kUsr1Size = 2;
constexpr std::size_t kVoc1Size = 8;
constexpr std::size_t kVoc2MaxBytes = 2 * (GAME_CODEC_CHARS - 1);
// "RUL1" bytes that stand for older forms of two rules.
constexpr int kRul1DealTwoLots = 50;
constexpr int kRul1BankruptcyTwo = 51;
// A written block of this length or less holds no rules.
constexpr std::uint32_t kLeastBlock = 11;

// The fields of "RUL1" by offset and width, for reading and writing alike.
template <class Rules, class Visit>
void VisitRul1(Rules& r, Visit&& field) {
  // These offsets are the stored layout, so moving one changes how existing data is read. Bytes 50
  // and 51 are left out because they hold the older forms handled separately. Several int32 flags
  // take a single byte, so only their low eight bits survive a write.
  field(0, 4, r.start_cash);
  field(4, 4, r.salary);
  field(8, 4, r.mortgage_interest);
  field(12, 4, r.income_tax_percent);
  field(16, 4, r.income_tax_fixed);
  field(20, 4, r.luxury_tax);
  field(24, 4, r.jail_fine);
  field(28, 4, r.pot_seed);
  field(32, 2, r.idle_seconds);
  field(34, 2, r.time_limit);
  field(36, 1, r.hotel_level);
  field(37, 1, r.bank_houses);
  field(38, 1, r.bank_hotels);
  field(39, 1, r.even_building);
  field(40, 1, r.order_roll);
  field(41, 1, r.debug_actions);
  field(42, 1, r.count_mortgaged);
  field(43, 1, r.house_shortage);
  field(44, 1, r.hotel_shortage);
  field(45, 1, r.auction_pace);
  field(46, 1, r.jail_rolls);
  field(47, 1, r.future_rent_deals);
  field(48, 1, r.immunity_deals);
  field(49, 1, r.take_over);
  field(52, 1, r.free_parking);
  field(53, 1, r.double_salary);
}

std::uint32_t GetField(const std::uint8_t* p, int width) {
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return plat::GetLE16(p);
    default:
      return plat::GetLE32(p);
  }
}

void PutField(std::uint8_t* p, int width, std::uint32_t v) {
  switch (width) {
    case 1:
      p[0] = static_cast<std::uint8_t>(v);
      break;
    case 2:
      plat::PutLE16(p, static_cast<std::uint16_t>(v));
      break;
    default:
      plat::PutLE32(p, v);
      break;
  }
}

template <class T>
T Clamp(T v, T lo, T hi) {
  return std::min(std::max(v, lo), hi);
}

std::size_t CodecLength(const HouseRules& r) { return plat::WStrLen(r.voice_codec, GAME_CODEC_CHARS - 1); }

// Reads the chunk's first n bytes; false when it is shorter.
bool ReadFixed(plat::RiffReader& reader, const plat::RiffChunk& form, std::uint32_t id, std::uint8_t* out,
               std::size_t n, bool* found) {
  plat::RiffChunk chunk;
  *found = reader.FindChunk(form, id, &chunk);
  // A chunk that is absent is no error and leaves its rules as they were; only a broken reader
  // fails. A chunk longer than n is accepted and its extra bytes are ignored.
  if (!*found) return !reader.broken();
  return reader.Read(chunk, 0, out, n) == n;
}

bool ReadChunks(plat::RiffReader& reader, const plat::RiffChunk& form, HouseRules* r) {
  bool found = false;
  std::uint8_t rul1[kRul1Size];
  if (!ReadFixed(reader, form, kRul1, rul1, kRul1Size, &found)) return false;
  if (found) {
    VisitRul1(*r, [&](int offset, int width, auto& v) {
      // The cast to the field's own type restores the sign of four-byte values: 0xFFFFFFFF becomes
      // -1, which OPTS_ClampRules later raises to the lower limit.
      v = static_cast<std::remove_reference_t<decltype(v)>>(GetField(rul1 + offset, width));
    });
    // Only a set byte changes anything; a zero leaves the record's own deal and bankruptcy values
    // in place.
    if (rul1[kRul1DealTwoLots]) {
      r->free_deal = 0;
      r->lots_per_seat = 2;
    }
    if (rul1[kRul1BankruptcyTwo]) r->bankruptcy_limit = 2;
  }

  std::uint8_t rul2[kRul2Size];
  if (!ReadFixed(reader, form, kRul2, rul2, kRul2Size, &found)) return false;
  if (found) {
    // These replace what the older bytes set: with byte 50 set and a stored lot count of 3, the
    // result is 3 lots per seat, not 2.
    r->free_deal = rul2[0];
    r->lots_per_seat = rul2[1];
    r->bankruptcy_limit = rul2[2];
  }

  std::uint8_t usr1[kUsr1Size];
  if (!ReadFixed(reader, form, kUsr1, usr1, kUsr1Size, &found)) return false;
  if (found) {
    r->user_option = usr1[0];
    r->ai_pacing = usr1[1];
  }

  std::uint8_t voc1[kVoc1Size];
  if (!ReadFixed(reader, form, kVoc1, voc1, kVoc1Size, &found)) return false;
  if (found) {
    r->voice_rate = static_cast<std::int32_t>(plat::GetLE32(voc1));
    r->voice_bits = voc1[4];
  }

  plat::RiffChunk voc2;
  if (reader.FindChunk(form, kVoc2, &voc2)) {
    // The name's bytes overlay the record's, so a shorter name keeps the old tail.
    std::uint8_t bytes[kVoc2MaxBytes];
    // Unlike the other chunks this one may have any length, so a short read is accepted and bytes
    // beyond the limit are dropped.
    std::size_t n = reader.Read(voc2, 0, bytes, kVoc2MaxBytes);
    for (std::size_t b = 0; b < n; ++b) {
      char16_t& c = r->voice_codec[b / 2];
      // Even bytes set the low half of a character and odd bytes the high half, so an odd byte
      // count changes only the low half of the last one.
      c = (b & 1) ? static_cast<char16_t>((c & 0x00FF) | (bytes[b] << 8))
                  : static_cast<char16_t>((c & 0xFF00) | bytes[b]);
    }
    r->voice_codec[GAME_CODEC_CHARS - 1] = 0;
  } else if (reader.broken()) {
    return false;
  }
  return true;
}

bool WriteChunk(plat::RiffWriter* writer, std::uint32_t id, const std::uint8_t* data, std::size_t n) {
  // The steps stop at the first failure, so a failed write never reaches the close.
  return writer->CreateChunk(id) && writer->Write(data, n) && writer->Close() != 0;
}

}  // namespace

void OPTS_SetDefaultRules(HouseRules* r) {
  if (!r) return;
  *r = HouseRules{};
  // Fields not named from here on keep the initial values of HouseRules.
  r->hotel_level = 5;
  r->bank_houses = 32;
  r->bank_hotels = 12;
  r->mortgage_interest = 10;
  r->start_cash = 1500;
  r->salary = 200;
  r->luxury_tax = 75;
  r->income_tax_percent = 10;
  r->income_tax_fixed = 200;
  r->pot_seed = 500;
  r->even_building = 1;
  r->ai_pacing = 1;
  r->take_over = 1;
  r->jail_rolls = 3;
  r->jail_fine = 50;
  r->count_mortgaged = 1;
  r->house_shortage = 5;
  r->hotel_shortage = 3;
  r->auction_pace = 5;
  r->voice_rate = 11025;
  r->voice_bits = 8;
  const char16_t codec[] = u"GSM 6.10";
  // The array's end includes its zero, so the terminator is copied with the name.
  std::copy(std::begin(codec), std::end(codec), r->voice_codec);
}

void OPTS_ClampRules(HouseRules* r) {
  if (!r) return;
  // This must come before the bank minimum, which is 12 houses for level 5 and 9 for level 4. An
  // unchecked level of 0 would give -3, which turns into 253 as a byte.
  if (r->hotel_level != 5) r->hotel_level = 4;
  r->bank_houses = std::max<std::uint8_t>(r->bank_houses, static_cast<std::uint8_t>(3 * r->hotel_level - 3));
  r->mortgage_interest = Clamp(r->mortgage_interest, 0, 1000);
  r->start_cash = Clamp(r->start_cash, 0, 10000000);
  r->salary = Clamp(r->salary, 0, 1000000);
  r->luxury_tax = Clamp(r->luxury_tax, 0, 1000000);
  r->income_tax_percent = Clamp(r->income_tax_percent, 0, 100);
  r->income_tax_fixed = Clamp(r->income_tax_fixed, 0, 1000000);
  r->pot_seed = Clamp(r->pot_seed, 0, 1000000);
  for (std::int32_t* flag :
       {&r->free_parking, &r->double_salary, &r->user_option, &r->even_building, &r->order_roll, &r->debug_actions,
        &r->ai_pacing, &r->future_rent_deals, &r->immunity_deals, &r->take_over, &r->free_deal, &r->count_mortgaged})
    *flag = Clamp(*flag, 0, 1);
  r->lots_per_seat = std::min<std::uint8_t>(r->lots_per_seat, 28);
  r->bankruptcy_limit = std::min<std::uint8_t>(r->bankruptcy_limit, 6);
  r->jail_rolls = std::min<std::uint8_t>(r->jail_rolls, 100);
  r->jail_fine = Clamp(r->jail_fine, 0, 1000000);
  // The shortage limits follow the bank counts, so they are capped after the house count has been
  // raised to its minimum.
  r->house_shortage = std::min(r->house_shortage, r->bank_houses);
  r->hotel_shortage = std::min(r->hotel_shortage, r->bank_hotels);
  r->auction_pace = Clamp<std::uint8_t>(r->auction_pace, 1, 240);
  r->idle_seconds = std::min<std::uint16_t>(r->idle_seconds, 600);
  // Values from 1 to 59 become 0 instead of being raised to 60; 60 itself is kept.
  if (r->time_limit < 60) r->time_limit = 0;
  r->time_limit = std::min<std::uint16_t>(r->time_limit, 43200);
  r->voice_codec[GAME_CODEC_CHARS - 1] = 0;
}

bool OPTS_ReadRules(const void* block, std::size_t block_size, HouseRules* rules) {
  if (!rules) return false;
  bool ok = false;
  if (block) {
    plat::RiffReader reader(block, block_size);
    plat::RiffChunk form;
    // Starting from the caller's record lets absent chunks keep its values, while a failure
    // halfway through leaves none of the chunks read so far in it.
    HouseRules read = *rules;
    if (reader.FindForm(OPTS_FORM_TYPE, &form) && ReadChunks(reader, form, &read)) {
      *rules = read;
      ok = true;
    }
  }
  // The clamp also runs after a failed or missing read, so the record may change even when false
  // is returned.
  OPTS_ClampRules(rules);
  return ok;
}

std::uint32_t OPTS_WriteRulesForm(const HouseRules* r, plat::RiffWriter* writer) {
  if (!r || !writer || !writer->CreateForm(OPTS_FORM_TYPE)) return 0;

  std::uint8_t rul1[kRul1Size] = {};
  VisitRul1(
      *r, [&](int offset, int width, const auto& v) { PutField(rul1 + offset, width, static_cast<std::uint32_t>(v)); });
  // The older byte can express only this one combination. Any other, such as 3 lots, writes 0 here
  // and is carried by "RUL2" alone.
  rul1[kRul1DealTwoLots] = r->lots_per_seat == 2 && r->free_deal == 0;
  rul1[kRul1BankruptcyTwo] = r->bankruptcy_limit == 2;
  const std::uint8_t rul2[kRul2Size] = {static_cast<std::uint8_t>(r->free_deal), r->lots_per_seat, r->bankruptcy_limit};
  const std::uint8_t usr1[kUsr1Size] = {static_cast<std::uint8_t>(r->user_option),
                                        static_cast<std::uint8_t>(r->ai_pacing)};
  std::uint8_t voc1[kVoc1Size] = {};
  plat::PutLE32(voc1, static_cast<std::uint32_t>(r->voice_rate));
  voc1[4] = r->voice_bits;
  std::uint8_t voc2[2 * GAME_CODEC_CHARS] = {};
  std::size_t chars = CodecLength(*r);
  // The buffer starts zeroed and the chunk is written with two bytes beyond the name, so an
  // 8-character name takes 18 bytes. That stored terminator hides any longer name the reader had
  // before.
  for (std::size_t i = 0; i < chars; ++i) plat::PutLE16(voc2 + 2 * i, r->voice_codec[i]);

  if (!WriteChunk(writer, kRul1, rul1, sizeof rul1) || !WriteChunk(writer, kRul2, rul2, sizeof rul2) ||
      !WriteChunk(writer, kUsr1, usr1, sizeof usr1) || !WriteChunk(writer, kVoc1, voc1, sizeof voc1) ||
      !WriteChunk(writer, kVoc2, voc2, 2 * chars + 2))
    return 0;
  // The closing result is what OPTS_AttachRulesBlob takes as the block's length; 0 means failure.
  return writer->Close();
}

std::uint32_t OPTS_WriteRulesBlock(const HouseRules* rules, std::vector<std::uint8_t>* block) {
  if (!block) return 0;
  block->clear();
  plat::RiffWriter writer(block);
  return OPTS_WriteRulesForm(rules, &writer);
}

bool OPTS_AttachRulesBlob(const HouseRules* rules, GameMessage* message) {
  // A message that already has a block is refused, since replacing the pointer would lose that
  // block.
  if (!message || message->blob) return false;
  std::vector<std::uint8_t> bytes;
  std::uint32_t length = OPTS_WriteRulesBlock(rules, &bytes);
  // This also catches the 0 of a failed write.
  if (length <= kLeastBlock) return false;
  MemBlock block = GAME_BlockAlloc(std::max<std::size_t>(OPTS_BLOB_BYTES, length));
  void* data = GAME_BlockLock(block);
  if (!data) {
    // The message has not received the block yet, so it must be freed here.
    GAME_BlockFree(block);
    return false;
  }
  std::memcpy(data, bytes.data(), length);
  GAME_BlockUnlock(block);
  message->blob = block;
  message->blob_offset = 0;
  // The size records the form's real length, which may be less than the block allocated for it.
  message->blob_size = length;
  // The block is handed over unlocked, and the null pointer makes NET_QueuePop lock it for whoever
  // takes the message.
  message->blob_data = nullptr;
  return true;
}
