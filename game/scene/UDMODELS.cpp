/*
 * Loads the model items of one group under texture sets 1 to 3, after the board mesh under set 0.
 * The current texture set is global state that a load picks up, so each set is chosen before its
 * items are locked. Items in set 1 also get their depth bias, and the shadows among them their
 * blending and converted texture.
 */
#include "game/scene/UDMODELS.h"

#include <initializer_list>

#include "PC3D/Mesh.h"
#include "PC3D/MeshItems.h"
#include "PC3D/Texture.h"
#include "TrevLib/L_Data.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDSCENE.h"
#include "game/scene/UDSHADOW.h"
#include "game/scene/UDUTILS.h"

namespace {

constexpr std::uint16_t kModelGroup = 8;
constexpr std::uint8_t kModelZBias = 3, kShadowZBias = 2;
constexpr std::uint32_t kBlendZero = 1, kBlendSrcAlpha = 5;

struct ItemRange {
  std::uint16_t first, last;
};

// Loads the ranges under one texture set, sharing images within the group;
// the models stay locked.
void LoadGroup(std::uint16_t set, std::initializer_list<ItemRange> ranges) {
  SetTextureSet(set);
  SetReleaseTexturesAfterLoad(0);
  for (const ItemRange& r : ranges)
    for (std::uint16_t item = r.first; item <= r.last; ++item) {
      Mesh* mesh = PC3DMeshOfItem(LE_DATA_UseAndLock(LE_DATA_IdFromGroupItem(kModelGroup, item)));
      // Only set 1 needs the extra setup; a missing mesh is skipped.
      if (!mesh || set != 1) continue;
      if (item < kShadowFirstItem || item > kShadowLastItem) {
        mesh->SetZBias(kModelZBias);
        continue;
      }
      mesh->SetZBias(kShadowZBias);
      mesh->SetBlend(kBlendZero, kBlendSrcAlpha);
      MeshPart* part = mesh->GetPart(0);
      if (TextureEntry* texture = part ? part->Texture() : nullptr)
        UDUTILS_MakeShadowTexture(texture->TextureSurface());
    }
  ReleaseTextureCache();
  SetReleaseTexturesAfterLoad(1);
}

}  // namespace

void UDSCENE_LoadModels() {
  SetTextureSet(0);
  scene_texture_set = 0;
  if (render_settings[1] & 1) UDUTILS_SelectBoardMesh();
  else board_mesh_element = 0;
  LoadGroup(1, {{6, 226}});
  LoadGroup(2, {{233, 244}, {4, 5}});
  LoadGroup(3, {{227, 232}});
  SetTextureSet(4);
  // UDUTILS_RebuildShadows returns to this set after its own loads.
  scene_texture_set = 4;
}
