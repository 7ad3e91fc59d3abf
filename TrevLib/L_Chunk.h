// CHUNK: the chunk reader of chunky sequence data.
#pragma once

void LI_CHUNK_InitSystem();
void LI_CHUNK_RemoveSystem();
