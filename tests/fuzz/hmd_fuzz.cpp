// The HMD mesh loader over arbitrary blocks: offsets, counts, indices and
// chains of sets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PC3D/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> block(data, data + size);
  releaseTexturesAfterLoad = size % 2 == 0;
  {
    Mesh mesh;
    if (mesh.LoadHmd(block) == 1) {
      for (std::size_t i = 0; i < mesh.PartCount(); ++i)
        for (std::uint16_t index : mesh.GetPart(i)->Indices())
          if (index >= mesh.Vertices().size()) __builtin_trap();
    }
    Mesh again;
    again.LoadHmd(block);
  }
  ReleaseTextureCache();
  FreeMaterialList();
  return 0;
}
