#include "TrevLib/L_Chunk.h"

// The chunk reader keeps no state until chunky sequences are read.
void LI_CHUNK_InitSystem() {}
void LI_CHUNK_RemoveSystem() {}
