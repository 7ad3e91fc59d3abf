// A display with the data and sequencer systems and a data file of mesh
// items in group 8, for the tests that load models as the game does.
#pragma once
#include <string>
#include <vector>

#include "PC3D/Rend3D.h"
#include "PC3D/Texture.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/seqncr_fixture.h"
#include "display_fixture.h"
#include "mesh_fixture.h"
#include "tools/datawriter/DataWriter.h"

class MeshItemsTest : public DisplayTest {
 protected:
  // Starts the display and the systems and opens the items as group 8.
  void StartWithItems(const std::vector<datawriter::Item>& items) {
    ASSERT_EQ(Start(), 1);
    StartItems(items);
  }
  // The same without starting the display.
  void StartItems(const std::vector<datawriter::Item>& items) {
    meshtest::MeshTest::Reset();
    StartSequencerSystems();
    LI_REND3D_InitSystem();
    const datawriter::Bytes file = datawriter::BuildDataFile(items);
    temp.Write("m.dat", std::string(file.begin(), file.end()));
    ASSERT_TRUE(LE_DATA_InitDatafile((temp.game_path() + "m.dat").c_str(), 8, 0, nullptr));
  }
  void StopItems() {
    StopSequencerSystems();
    meshtest::MeshTest::Reset();
    FreeMaterialList();
  }
};
