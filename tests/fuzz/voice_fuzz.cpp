// Voice packets from a peer over arbitrary bytes, on the null sound device:
// whatever the records say, the walk stays inside the block and the talker
// slots stay ten.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Voice.h"
#include "platform/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    LI_MEMORY_InitSystem();
    plat::ForceNullSoundDevice(true);
    return LI_SOUND_InitSystem() == 1;
  }();
  if (!ready || size < 1 || size > 0xFFFFFFFFu) return 0;
  LE_VOICE_Endpoint endpoint;
  // The first byte picks the sender; two blocks from two senders.
  const std::size_t half = (size - 1) / 2;
  LE_VOICE_ReceivePacket(data + 1, static_cast<std::uint32_t>(half), data[0] & 3, &endpoint);
  LE_VOICE_ReceivePacket(data + 1 + half, static_cast<std::uint32_t>(size - 1 - half), (data[0] >> 2) & 3, &endpoint);
  int talkers = 0;
  for (const LE_VOICE_Talker& t : endpoint.talkers) talkers += t.stream != nullptr;
  if (talkers > LE_VOICE_TALKERS) std::abort();
  LE_VOICE_StopAllPlayback(&endpoint);
  return 0;
}
