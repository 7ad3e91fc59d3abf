// HMD items of the data files load as meshes and unload with them.
#include "PC3D/MeshItems.h"
#include "TrevLib/data_fixture.h"
#include "mesh_fixture.h"

namespace {

constexpr std::uint16_t kGroup = 8;
constexpr LE_DATA_DataId Id(std::uint32_t item) { return LE_DATA_IdFromGroupItem(kGroup, item); }

class MeshItemTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    meshtest::MeshTest::Reset();
    PC3DInstallMeshItems();
  }
  void TearDown() override {
    DataTest::TearDown();
    meshtest::MeshTest::Reset();
    FreeMaterialList();
  }
};

TEST_F(MeshItemTest, AnHmdItemBecomesAMeshAndABadOneFailsToLoad) {
  datawriter::Bytes bad = meshwriter::HouseModel();
  bad[4 * 3] = 0xFF;  // a block count past the end
  ASSERT_TRUE(LE_DATA_InitDatafile(
      Write("m.dat", {datawriter::Item{16, meshwriter::HouseModel()}, datawriter::Item{16, bad}}).c_str(), kGroup, 0,
      nullptr));
  const void* data = LE_DATA_Use(Id(0));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(LE_DATA_GetCurrentType(Id(0)), LE_DATA_DataMESHX);
  Mesh* mesh = PC3DMeshOfItem(data);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->PartCount(), 6u);  // walls, roof, door, window frames, glass, chimney
  EXPECT_TRUE(LE_DATA_Unload(Id(0)));

  EXPECT_EQ(LE_DATA_Use(Id(1)), nullptr);
  EXPECT_EQ(LE_DATA_GetCurrentType(Id(1)), LE_DATA_DataHMD);
}

}  // namespace
