// The house-rules block reader over arbitrary bytes: whatever it reads is in
// range, a block it refuses changes nothing, and a block it accepts writes a
// block that reads back to the same block. (Records may differ after the
// codec name's terminator: a shorter name overlays the old one.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/core/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HouseRules rules;
  OPTS_SetDefaultRules(&rules);
  const HouseRules before = rules;
  const bool ok = OPTS_ReadRules(data, size, &rules);
  HouseRules clamped = rules;
  OPTS_ClampRules(&clamped);
  if (!(clamped == rules)) std::abort();
  if (!ok) {
    if (!(rules == before)) std::abort();
    return 0;
  }
  std::vector<std::uint8_t> block, again_block;
  if (!OPTS_WriteRulesBlock(&rules, &block)) std::abort();
  HouseRules again;
  OPTS_SetDefaultRules(&again);
  if (!OPTS_ReadRules(block.data(), block.size(), &again)) std::abort();
  if (!OPTS_WriteRulesBlock(&again, &again_block) || again_block != block) std::abort();
  return 0;
}
