/*
 * Tests how house rules are stored, limited and sent. Rules go through OPTS_WriteRulesBlock into a
 * RIFF form and back through OPTS_ReadRules, and the results are compared both as records and as
 * bytes. Hand-built forms cover chunk combinations that the writer does not make, and damaged ones
 * must leave the caller's record as it was. A table of single-field changes pins the limits of
 * OPTS_ClampRules, and the last test follows a rules block attached to a message until it is
 * freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "game/core/Net.h"
#include "game/core/Options.h"

namespace {

HouseRules Defaults() {
  HouseRules r;
  OPTS_SetDefaultRules(&r);
  return r;
}

// Also checks, for each block made here, that the reported length is the number of bytes produced.
std::vector<std::uint8_t> Block(const HouseRules& r) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t length = OPTS_WriteRulesBlock(&r, &bytes);
  EXPECT_EQ(length, bytes.size());
  return bytes;
}

// A block written chunk by chunk, for blocks the writer would not make.
std::vector<std::uint8_t> Form(const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& chunks) {
  std::vector<std::uint8_t> out;
  plat::RiffWriter w(&out);
  w.CreateForm(OPTS_FORM_TYPE);
  for (const auto& [id, data] : chunks) {
    // The four letters are read as a little-endian number, so they appear in the form in the order
    // they are spelled. The literal's terminator is not part of the id.
    w.CreateChunk(plat::GetLE32(reinterpret_cast<const std::uint8_t*>(id)));
    w.Write(data.data(), data.size());
    w.Close();
  }
  // The Close inside the loop ends a chunk. This last one ends the form, which completes its size
  // field.
  w.Close();
  return out;
}

TEST(HouseRules, DefaultBlockIs140BytesAndRoundTripsByteForByte) {
  std::vector<std::uint8_t> first = Block(Defaults());
  EXPECT_EQ(first.size(), 140u);
  HouseRules read;
  ASSERT_TRUE(OPTS_ReadRules(first.data(), first.size(), &read));
  EXPECT_EQ(read, Defaults());
  // Writing the record again must give the same bytes, which also covers anything the record
  // comparison would not notice.
  EXPECT_EQ(Block(read), first);
}

TEST(HouseRules, EveryFieldSurvivesTheBlock) {
  // The values set here lie within the limits of the clamp table below, so a mismatch means a
  // field was lost or misplaced, not limited.
  HouseRules r = Defaults();
  r.hotel_level = 4;
  r.bank_houses = 40;
  r.bank_hotels = 9;
  r.mortgage_interest = 17;
  r.start_cash = 2500;
  r.salary = 321;
  r.luxury_tax = 111;
  r.income_tax_percent = 12;
  r.income_tax_fixed = 222;
  r.pot_seed = 333;
  r.free_parking = r.double_salary = r.user_option = r.order_roll = r.debug_actions = 1;
  r.future_rent_deals = r.immunity_deals = r.free_deal = 1;
  r.even_building = r.ai_pacing = r.take_over = r.count_mortgaged = 0;
  r.lots_per_seat = 7;
  r.bankruptcy_limit = 3;
  r.jail_rolls = 9;
  r.jail_fine = 77;
  r.house_shortage = 6;
  r.hotel_shortage = 2;
  r.auction_pace = 200;
  r.idle_seconds = 599;
  r.time_limit = 43199;
  r.voice_rate = 22050;
  r.voice_bits = 16;
  // Clears the default name first. The copy brings 19 characters and no terminator, so the zero
  // left in the last of the 20 places ends the name.
  std::memset(r.voice_codec, 0, sizeof r.voice_codec);
  std::memcpy(r.voice_codec, u"ABCDEFGHIJKLMNOPQRS", 19 * sizeof(char16_t));
  std::vector<std::uint8_t> bytes = Block(r);
  HouseRules read;
  ASSERT_TRUE(OPTS_ReadRules(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read, r);
  EXPECT_EQ(Block(read), bytes);
}

TEST(HouseRules, ClampTable) {
  // One row of the table: set spoils a field of a default record, and holds tells whether the
  // clamped record is right.
  struct Case {
    const char* what;
    std::function<void(HouseRules&)> set;
    std::function<bool(const HouseRules&)> holds;
  };
  // Rows start from the default rules, so limits that depend on another field rest on its default.
  // At hotel level 5 a bank of 5 houses rises to 12, and a house shortage of 40 drops to the
  // bank's 32 houses. Not every value moves to the nearest limit: a time limit of 30 becomes 0,
  // not 60.
  const Case cases[] = {
      {"hotel level 3 becomes 4", [](auto& r) { r.hotel_level = 3; }, [](auto& r) { return r.hotel_level == 4; }},
      {"hotel level 5 stays", [](auto& r) { r.hotel_level = 5; }, [](auto& r) { return r.hotel_level == 5; }},
      {"houses at least 12 with hotel level 5", [](auto& r) { r.bank_houses = 5; },
       [](auto& r) { return r.bank_houses == 12; }},
      {"houses at least 9 with hotel level 4", [](auto& r) { r.hotel_level = 4, r.bank_houses = 0; },
       [](auto& r) { return r.bank_houses == 9; }},
      {"interest below 0", [](auto& r) { r.mortgage_interest = -5; }, [](auto& r) { return r.mortgage_interest == 0; }},
      {"interest above 1000", [](auto& r) { r.mortgage_interest = 1001; },
       [](auto& r) { return r.mortgage_interest == 1000; }},
      {"start cash", [](auto& r) { r.start_cash = 10000001; }, [](auto& r) { return r.start_cash == 10000000; }},
      {"start cash below 0", [](auto& r) { r.start_cash = -1; }, [](auto& r) { return r.start_cash == 0; }},
      {"salary", [](auto& r) { r.salary = 1000001; }, [](auto& r) { return r.salary == 1000000; }},
      {"luxury tax", [](auto& r) { r.luxury_tax = -3; }, [](auto& r) { return r.luxury_tax == 0; }},
      {"income tax percent", [](auto& r) { r.income_tax_percent = 101; },
       [](auto& r) { return r.income_tax_percent == 100; }},
      {"income tax fixed", [](auto& r) { r.income_tax_fixed = 2000000; },
       [](auto& r) { return r.income_tax_fixed == 1000000; }},
      {"pot seed", [](auto& r) { r.pot_seed = -9; }, [](auto& r) { return r.pot_seed == 0; }},
      {"flags above 1", [](auto& r) { r.free_parking = 5, r.take_over = 2, r.count_mortgaged = 9; },
       [](auto& r) { return r.free_parking == 1 && r.take_over == 1 && r.count_mortgaged == 1; }},
      {"flags below 0", [](auto& r) { r.debug_actions = -1, r.ai_pacing = -7; },
       [](auto& r) { return r.debug_actions == 0 && r.ai_pacing == 0; }},
      {"lots per seat", [](auto& r) { r.lots_per_seat = 29; }, [](auto& r) { return r.lots_per_seat == 28; }},
      {"bankruptcy limit", [](auto& r) { r.bankruptcy_limit = 7; }, [](auto& r) { return r.bankruptcy_limit == 6; }},
      {"jail rolls", [](auto& r) { r.jail_rolls = 101; }, [](auto& r) { return r.jail_rolls == 100; }},
      {"jail fine", [](auto& r) { r.jail_fine = 1000001; }, [](auto& r) { return r.jail_fine == 1000000; }},
      {"house shortage above the bank's houses", [](auto& r) { r.house_shortage = 40; },
       [](auto& r) { return r.house_shortage == 32; }},
      {"hotel shortage above the bank's hotels", [](auto& r) { r.hotel_shortage = 13; },
       [](auto& r) { return r.hotel_shortage == 12; }},
      {"auction pace 0 becomes 1", [](auto& r) { r.auction_pace = 0; }, [](auto& r) { return r.auction_pace == 1; }},
      {"auction pace above 240", [](auto& r) { r.auction_pace = 241; }, [](auto& r) { return r.auction_pace == 240; }},
      {"idle seconds", [](auto& r) { r.idle_seconds = 700; }, [](auto& r) { return r.idle_seconds == 600; }},
      {"time limit 30 becomes 0", [](auto& r) { r.time_limit = 30; }, [](auto& r) { return r.time_limit == 0; }},
      {"time limit 60 stays", [](auto& r) { r.time_limit = 60; }, [](auto& r) { return r.time_limit == 60; }},
      {"time limit above 43200", [](auto& r) { r.time_limit = 50000; }, [](auto& r) { return r.time_limit == 43200; }},
      {"codec name ends at 19 characters",
       [](auto& r) {
         // Fills the last place too, which leaves the name without a terminator. The clamp must
         // write a zero at index 19 and keep the 19 characters before it.
         for (auto& c : r.voice_codec) c = u'x';
       },
       [](auto& r) { return r.voice_codec[18] == u'x' && r.voice_codec[19] == 0; }},
      {"bank hotels, voice rate and bits are free",
       [](auto& r) { r.bank_hotels = 255, r.voice_rate = -1, r.voice_bits = 255; },
       [](auto& r) { return r.bank_hotels == 255 && r.voice_rate == -1 && r.voice_bits == 255; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HouseRules r = Defaults();
    c.set(r);
    OPTS_ClampRules(&r);
    EXPECT_TRUE(c.holds(r));
    // Clamping a clamped record changes nothing.
    HouseRules again = r;
    OPTS_ClampRules(&again);
    EXPECT_EQ(again, r);
  }
  // A null record must be accepted without a crash; there is no result to check.
  OPTS_ClampRules(nullptr);
}

TEST(HouseRules, OlderBytesOfTheMainChunk) {
  // A main chunk can carry the deal settings itself. Bytes 50 and 51 hold a number one less than
  // its meaning, so 1 gives two lots per seat and a bankruptcy limit of 2.
  std::vector<std::uint8_t> rul1(56, 0);
  rul1[36] = 5;  // hotel level
  rul1[45] = 5;  // auction pace
  rul1[50] = 1;  // two lots dealt, not free
  rul1[51] = 1;  // bankruptcy limit 2
  HouseRules r = Defaults();
  // Set beforehand so that the 0 expected below can only come from the block.
  r.free_deal = 1;
  std::vector<std::uint8_t> only_main = Form({{"RUL1", rul1}});
  ASSERT_TRUE(OPTS_ReadRules(only_main.data(), only_main.size(), &r));
  EXPECT_EQ(r.lots_per_seat, 2);
  EXPECT_EQ(r.free_deal, 0);
  EXPECT_EQ(r.bankruptcy_limit, 2);
  EXPECT_EQ(r.voice_rate, 11025);  // chunks that are missing leave their fields
  EXPECT_EQ(r.voice_codec[0], u'G');

  // The second chunk's bytes are free deal, lots per seat and bankruptcy limit, and they win over
  // the main chunk's 0, 2 and 2. It is placed first here to show that the result does not depend
  // on chunk order.
  std::vector<std::uint8_t> with_second = Form({{"RUL2", {1, 9, 4}}, {"RUL1", rul1}});
  ASSERT_TRUE(OPTS_ReadRules(with_second.data(), with_second.size(), &r));
  EXPECT_EQ(r.free_deal, 1);
  EXPECT_EQ(r.lots_per_seat, 9);
  EXPECT_EQ(r.bankruptcy_limit, 4);
}

TEST(HouseRules, CodecNameChunk) {
  // Thirty characters of two bytes each, low byte first, with the high bytes left zero. The reader
  // keeps the first 19, a to s, and ends them with a zero.
  std::vector<std::uint8_t> long_name(60);
  for (std::size_t i = 0; i < 30; ++i) long_name[2 * i] = static_cast<std::uint8_t>('a' + i % 26);
  HouseRules r = Defaults();
  // A form without a main chunk is still accepted, and the name alone is taken from it.
  std::vector<std::uint8_t> block = Form({{"VOC2", long_name}});
  ASSERT_TRUE(OPTS_ReadRules(block.data(), block.size(), &r));
  EXPECT_EQ(std::u16string(r.voice_codec), u"abcdefghijklmnopqrs");

  // A shorter name overlays the old one: the old tail stays after its terminator.
  r = Defaults();
  // Six bytes cover places 0 to 2, so place 3 still holds the space from the default name.
  block = Form({{"VOC2", {'A', 0, 'B', 0, 0, 0}}});
  ASSERT_TRUE(OPTS_ReadRules(block.data(), block.size(), &r));
  EXPECT_EQ(std::u16string(r.voice_codec), u"AB");
  EXPECT_EQ(r.voice_codec[3], u' ');
}

TEST(HouseRules, BrokenBlocksChangeNothing) {
  // The block to be damaged differs from this record in start cash and in salary, so even a partly
  // applied read would show in the comparison.
  HouseRules current = Defaults();
  current.start_cash = 1234;
  HouseRules other = Defaults();
  other.start_cash = 999;
  other.salary = 5;
  const std::vector<std::uint8_t> good = Block(other);

  // Every truncation.
  for (std::size_t n = 0; n < good.size(); ++n) {
    // A fresh copy for each length, so one bad read cannot hide or cause a failure in the next.
    HouseRules r = current;
    EXPECT_FALSE(OPTS_ReadRules(good.data(), n, &r)) << n;
    EXPECT_EQ(r, current) << n;
  }

  struct Corruption {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  // In the form, the size is at byte 4, the type at 8 and the first chunk's size at 16. The last
  // chunk's size sits 22 bytes before the end, with 18 bytes behind it, so a size of 200 runs past
  // the form.
  const Corruption corruptions[] = {
      {"form type", [](auto& b) { b[8] = 'X'; }},
      {"form size past the block", [](auto& b) { plat::PutLE32(b.data() + 4, 0xFFFFFFF0u); }},
      {"main chunk shorter than its record", [](auto& b) { plat::PutLE32(b.data() + 16, 40); }},
      {"main chunk past the form", [](auto& b) { plat::PutLE32(b.data() + 16, 0x7FFFFFFFu); }},
      {"last chunk past the form", [](auto& b) { plat::PutLE32(b.data() + b.size() - 22, 200); }},
  };
  for (const Corruption& c : corruptions) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = good;
    c.apply(bytes);
    HouseRules r = current;
    EXPECT_FALSE(OPTS_ReadRules(bytes.data(), bytes.size(), &r));
    EXPECT_EQ(r, current);
  }

  HouseRules r = current;
  // A null block is refused even when the length given with it is not zero.
  EXPECT_FALSE(OPTS_ReadRules(nullptr, 100, &r));
  EXPECT_EQ(r, current);
}

TEST(HouseRules, BlobIsAttachedOnlyToAMessageWithout) {
  // Counted before anything is attached, so the same count at the end shows that the block was
  // released.
  std::size_t live = GAME_BlocksLive();
  HouseRules r = Defaults();
  GameMessage m;
  ASSERT_TRUE(OPTS_AttachRulesBlob(&r, &m));
  EXPECT_EQ(m.blob_size, 140u);
  // The message holds the written length, 140, while the block's own size is OPTS_BLOB_BYTES. A
  // reader therefore passes blob_size and not the size of the block.
  EXPECT_EQ(GAME_BlockSize(m.blob), OPTS_BLOB_BYTES);
  // Taking a second block would overwrite the handle of the first, which could then no longer be
  // freed.
  EXPECT_FALSE(OPTS_AttachRulesBlob(&r, &m));
  HouseRules read;
  auto* data = static_cast<std::uint8_t*>(GAME_BlockLock(m.blob));
  EXPECT_TRUE(OPTS_ReadRules(data, m.blob_size, &read));
  EXPECT_EQ(read, r);
  GAME_BlockUnlock(m.blob);
  NET_FreeMessageBlob(&m);
  EXPECT_EQ(GAME_BlocksLive(), live);
}

}  // namespace
