#include <algorithm>
// The strategy-file reader over arbitrary files: it never fails on a line,
// reads only finite numbers, keeps the counts it clamps in range, and the
// check that follows leaves a block with nothing more to refuse; and the
// seat-blob reader over the same bytes.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/ai/AIStrategy.h"
#include "platform/files.h"
#include "platform/msgbox.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "estatory-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    plat::SetHomeFolder(pattern + "/");
    plat::SetBoxPresenter([](const plat::BoxRequest&) { return plat::IDOK; });
    return pattern + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + "fuzz.ai";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  AIStrategy fallback{};
  fallback.minimum_pause = 1;
  fallback.maximum_pause = 2;
  fallback.trade_pause = 1;
  fallback.turns_before_forgetting = 1;
  fallback.cash_liquid_assets_dependance = 1.0f;
  for (TradeBand& band : fallback.bands) band.factor = 1.0;
  for (int level = 1; level <= 3; ++level) {
    ai_strategies[0] = AIStrategy{};
    // OK answers every question; a file of blanks alone is refused.
    const bool blank = std::all_of(data, data + size,
                                   [](std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    if (AI_ReadStrategyFile(u"fuzz.ai", 0, level) != (blank ? 0 : 1)) std::abort();
    AIStrategy& b = ai_strategies[0];
    if (b.max_trades < 0 || b.times_consider_trade < 0 || b.times_consider_trade > 3) std::abort();
    for (const TradeBand& band : b.bands)
      if (!std::isfinite(band.factor)) std::abort();
    AI_ValidateStrategy(&b, fallback);
    if (AI_ValidateStrategy(&b, fallback) != 0) std::abort();
  }
  // The same bytes as a seat blob from a saved game or a peer: refused, or
  // a block the check makes playable.
  AIStrategy blob{};
  if (AI_ReadSeatBlob(data, size, &blob)) {
    if (size < AI_SEAT_BLOB_BYTES || std::memcmp(data, "AISV", 4) != 0) std::abort();
    AI_ValidateStrategy(&blob, fallback);
    if (AI_ValidateStrategy(&blob, fallback) != 0) std::abort();
  }
  drone_config = DroneConfig{};
  AI_ReadDroneConfig(u"fuzz.ai");
  if (drone_config.token_count < 0 || drone_config.token_count > AI_DRONE_MAX_TOKENS) std::abort();
  return 0;
}
