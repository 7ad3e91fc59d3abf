// The intro videos the builder makes: the same bytes every time, MS Video 1
// frames that the codec library reads back as the pictures drawn, and a
// sound track as long as the frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/riff.h"
#include "platform/video_codec.h"
#include "tools/videowriter/AviWriter.h"

namespace {

using plat::FourCC;

bool CodecLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libavcodec.so") != std::string::npos) return true;
  return false;
}

// A program loads the codec library only once it starts a codec: every
// other start of a program is spared it and the libraries it brings. The
// check runs in a fresh process of its own, whatever ran before it here.
TEST(CodecLibrary, IsLoadedWhenTheFirstCodecStartsAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool before = CodecLibraryMapped();
        const bool started = plat::VideoEncoder::OpenMsVideo1(16, 16, 15, 1) != nullptr;
        std::exit(!before && started && CodecLibraryMapped() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(IntroVideos, AreMadeAlikeEveryTimeAndDecodeToTheirPictures) {
  std::vector<videowriter::NamedFile> first, second;
  std::string error;
  ASSERT_TRUE(videowriter::MakeIntroVideos(&first, &error)) << error;
  ASSERT_TRUE(videowriter::MakeIntroVideos(&second, &error)) << error;
  ASSERT_EQ(first.size(), 3u);
  const char* names[3] = {"BLogo.avi", "TLogo.avi", "EIntro.avi"};
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    EXPECT_EQ(first[i].name, names[i]);
    EXPECT_EQ(first[i].bytes, second[i].bytes);
    const std::vector<std::uint8_t>& b = first[i].bytes;
    plat::RiffReader r(b.data(), b.size());
    plat::RiffChunk form, movi, idx1, hdrl, strl, strh;
    ASSERT_TRUE(r.FindForm(FourCC("AVI "), &form));
    ASSERT_TRUE(r.FindChunk(form, plat::kListId, &hdrl, FourCC("hdrl")));
    ASSERT_TRUE(r.FindChunk(hdrl, plat::kListId, &strl, FourCC("strl")));
    ASSERT_TRUE(r.FindChunk(strl, FourCC("strh"), &strh));
    std::uint8_t h[36];
    ASSERT_EQ(r.Read(strh, 0, h, sizeof h), sizeof h);
    EXPECT_EQ(plat::GetLE32(h + 4), plat::VideoEncoder::kHandler);
    const std::uint32_t fps = plat::GetLE32(h + 24) / plat::GetLE32(h + 20), frames = plat::GetLE32(h + 32);
    EXPECT_EQ(fps, 15u);
    ASSERT_TRUE(r.FindChunk(form, plat::kListId, &movi, FourCC("movi")));
    ASSERT_TRUE(r.FindChunk(form, FourCC("idx1"), &idx1));
    EXPECT_FALSE(r.broken());
    // Every frame decodes; the corner of the last keeps the first video's
    // background: red 40 at the top, green 30, blue 60.
    plat::VideoStreamFormat f{plat::VideoEncoder::kHandler, plat::VideoEncoder::kHandler, 400, 300, 16, {}};
    auto decoder = plat::VideoDecoder::Open(f);
    ASSERT_NE(decoder, nullptr);
    std::uint32_t video = 0, audio_bytes = 0;
    for (std::size_t e = 0; e + 16 <= idx1.size; e += 16) {
      std::uint8_t entry[16];
      r.Read(idx1, e, entry, 16);
      const std::size_t at = movi.offset + 8 + plat::GetLE32(entry + 8);
      const std::uint32_t size = plat::GetLE32(entry + 12);
      ASSERT_LE(at + 8 + size, b.size());
      if (plat::GetLE32(entry) == FourCC("01wb")) {
        audio_bytes += size;
        continue;
      }
      ++video;
      ASSERT_TRUE(decoder->Decode(b.data() + at + 8, size, (plat::GetLE32(entry + 4) & 0x10) != 0, false));
    }
    EXPECT_EQ(video, frames);
    EXPECT_NEAR(audio_bytes / 2.0 / 22050.0, static_cast<double>(frames) / fps, 1.0 / fps);
    if (i == 0) {
      const std::uint8_t* p = decoder->frame().data();
      EXPECT_LE(std::abs(p[0] - 40), 8);
      EXPECT_LE(std::abs(p[1] - 30), 8);
      EXPECT_LE(std::abs(p[2] - 60), 8);
    }
  }
}

}  // namespace
