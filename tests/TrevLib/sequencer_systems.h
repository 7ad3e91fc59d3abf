// The engine systems a sequencer runs on, for tests and benchmarks alike.
#pragma once
#include "TrevLib/L_Chunk.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Seqncr.h"
#include "TrevLib/L_Sound.h"
#include "TrevLib/L_Timers.h"
#include "platform/audio.h"

// The engine systems a sequencer runs on, started and stopped in order,
// with the clock at 0 and the null sound device (positions follow the clock).
inline void StartSequencerSystems() {
  LI_MEMORY_InitSystem();
  LI_QUEUE_InitSystem();
  LI_DATA_InitSystem();
  LI_CHUNK_InitSystem();
  timers_clock = 0;
  plat::ForceNullSoundDevice(true);
  LI_SOUND_InitSystem();
  LI_SEQNCR_InitSystem();
}
inline void StopSequencerSystems() {
  LI_SOUND_RemoveRenderers();
  LI_SEQNCR_RemoveSystem();
  LI_SOUND_RemoveSystem();
  plat::ForceNullSoundDevice(false);
  LI_CHUNK_RemoveSystem();
  LI_DATA_RemoveSystem();
  LI_QUEUE_RemoveSystem();
  LI_MEMORY_RemoveSystem();
}
