// Golden-image comparison: a picture drawn by a test against a PNG kept in
// tests/golden/, byte for byte. On a mismatch the actual picture and a
// difference picture are written to golden-out/ in the test's working folder.
// ESTATORY_UPDATE_GOLDEN=1 rewrites the kept PNGs instead (see tests/golden/README.md).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/png.h"

#ifndef ESTATORY_GOLDEN_DIR
#error "ESTATORY_GOLDEN_DIR must name tests/golden"
#endif

// The name may include a subfolder, which is then used under both the golden and the output
// folder. The result carries its own message, so it can go straight into EXPECT_TRUE.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const plat::RgbaImage& actual) {
  const std::string kept = std::string(ESTATORY_GOLDEN_DIR) + "/" + name + ".png";
  const char* update = std::getenv("ESTATORY_UPDATE_GOLDEN");
  // Only the first character counts, so "0" or an unset variable compares as usual. An update run
  // returns before any comparison.
  if (update && *update == '1') {
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    if (!plat::PngWrite(kept, actual)) return ::testing::AssertionFailure() << "cannot write " << kept;
    return ::testing::AssertionSuccess();
  }
  plat::RgbaImage expected;
  const bool have = plat::PngRead(kept, expected);
  std::size_t differing = 0;
  // The sizes must agree before the loop, which uses one offset for both pixel arrays. A missing
  // or differently sized image skips it and falls through to the failure path.
  if (have && expected.width == actual.width && expected.height == actual.height) {
    for (std::size_t i = 0; i < actual.pixels.size(); i += 4)
      for (int c = 0; c < 4; ++c)
        if (actual.pixels[i + c] != expected.pixels[i + c]) {
          ++differing;
          // Counts pixels, not channels: one that differs in red and blue adds 1.
          break;
        }
    if (differing == 0) return ::testing::AssertionSuccess();
  }
  const std::filesystem::path out_dir = std::filesystem::current_path() / "golden-out";
  const std::filesystem::path out = out_dir / (name + ".png");
  std::filesystem::create_directories(out.parent_path());
  plat::PngWrite(out.string(), actual);
  auto failure = ::testing::AssertionFailure();
  if (!have) return failure << "no golden image " << kept << " (actual written to " << out.string() << ")";
  if (expected.width != actual.width || expected.height != actual.height)
    return failure << name << ": size " << actual.width << "x" << actual.height << ", golden " << expected.width << "x"
                   << expected.height << " (actual written to " << out.string() << ")";
  // Both early returns above must come first, since this part again reads the two images at the
  // same offsets.
  plat::RgbaImage diff = actual;
  for (std::size_t i = 0; i < diff.pixels.size(); i += 4) {
    bool same = true;
    for (int c = 0; c < 4; ++c) same = same && actual.pixels[i + c] == expected.pixels[i + c];
    // Differing pixels become pure red. Equal ones lose their red and keep a quarter of green and
    // blue, so (200, 100, 40) turns into (0, 25, 10) and red marks differences alone.
    diff.pixels[i] = same ? 0 : 255;
    diff.pixels[i + 1] = same ? actual.pixels[i + 1] / 4 : 0;
    diff.pixels[i + 2] = same ? actual.pixels[i + 2] / 4 : 0;
    // Opaque throughout, so a pixel that differs only in alpha still shows.
    diff.pixels[i + 3] = 255;
  }
  const std::filesystem::path diff_path = out_dir / (name + ".diff.png");
  plat::PngWrite(diff_path.string(), diff);
  return failure << name << ": " << differing << " pixels differ (actual " << out.string() << ", difference "
                 << diff_path.string() << ")";
}
