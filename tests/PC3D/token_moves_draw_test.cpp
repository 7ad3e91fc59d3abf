// The builder's token moves and jail escort drawn by the 3D renderer on the
// running sequencer: a token halfway round a corner, the escort at the jail.
#include <cstring>

#include "PC3D/MeshItems.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Grafix.h"
#include "TrevLib/L_Rend2D.h"
#include "TrevLib/seqncr_fixture.h"
#include "board_fixture.h"
#include "display_fixture.h"
#include "game/board/BoardGeometry.h"
#include "golden.h"
#include "items_fixture.h"
#include "mesh_fixture.h"
#include "tests/platform/d3d_fixture.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/meshwriter/Models.h"
#include "tools/datamaker/TokenMoves.h"

namespace {

constexpr std::uint16_t kGroup = 8;
constexpr LE_DATA_DataId Id(std::uint32_t item) { return LE_DATA_IdFromGroupItem(kGroup, item); }
constexpr int kToken = 2;                                                   // the kite
constexpr std::uint32_t kCornerHop = 1, kIntoCell = 2, kEscortWaiting = 3;  // items of the fixture's file
constexpr plat::Rect kView{0, 0, 800, 450};

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The classic board, the kite and the escort at their items of group 8,
// three of the builder's sequences, renderer 1 over the render target.
class TokenMovesDraw : public MeshItemsTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    static const std::vector<std::uint8_t> board = meshtest::Board(2);
    std::vector<datawriter::Item> items(tokenmoves::kEscortModelItem + 1, datawriter::Item{12, {}});
    items[0] = {16, board};
    items[kCornerHop] = {12, tokenmoves::TokenMoveSequence(kToken, 1)};
    items[kIntoCell] = {12, tokenmoves::TokenMoveSequence(kToken, 98)};
    items[kEscortWaiting] = {12, tokenmoves::EscortSequence(2)};
    items[6 + kToken] = {16, meshwriter::TokenModel(kToken)};
    items[tokenmoves::kEscortModelItem] = {16, tokenmoves::EscortModel()};
    StartWithItems(items);
    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    ASSERT_EQ(LE_REND3D_InitRenderer(1, kView.left, kView.top, kView.right, kView.bottom, &render, &primary, 2), 1);
    const float ambient[3] = {0.84f, 0.84f, 0.84f};
    LE_REND3D_SetAmbientLight(1, ambient);
    LE_REND3D_SetClearTarget(1, 1);
    LE_SEQNCR_SetDefaultRenderers(2);
    LE_SEQNCR_Start3D(Id(0), 1, 0, 0.1f, 0, 0);
  }
  void TearDown() override {
    LI_REND3D_RemoveSystem();
    StopItems();
    DisplayTest::TearDown();
  }
  static void Camera(int preset) {
    const CameraPreset& p = camera_presets[preset];
    const LE_MATH_Vector3D eye{p.eye.x, p.eye.y, p.eye.z}, direction{p.direction.x, p.direction.y, p.direction.z},
        up{p.up.x, p.up.y, p.up.z};
    LE_SEQNCR_SetCamera(&eye, &direction, &up, Bits(0.785398163f), Bits(10), Bits(1540), 1);
  }
  static void StartAt(std::uint32_t item, std::uint16_t label, const BoardSpot& at) {
    LE_SEQNCR_Start3D(Id(item), label, at.heading, 1.0f, at.x, at.z);
    LE_SEQNCR_SetEndMode(Id(item), label, 2);
  }
  // Frames of one tick: the sequences keep to one tick a frame.
  static void Ticks(int n) {
    for (int i = 0; i < n; ++i) LE_SEQNCR_RunFrame(1);
  }
  static BoardSpot MeshPose(std::uint32_t item, std::uint16_t label) {
    LE_MATH_Matrix3D m{};
    EXPECT_EQ(LE_SEQNCR_GetMeshMatrix(Id(item), label, &m), 1);
    return {m.m[3][0], m.m[3][1], m.m[3][2], 0};
  }
  plat::FrameBuffer render, primary;
};

TEST_F(TokenMovesDraw, ATokenHalfwayRoundACorner) {
  Camera(16);
  const BoardSpot from = UDSCENE_GetSquareEdgePoint(9), to = UDSCENE_GetSquareEdgePoint(11);
  StartAt(kCornerHop, 100, from);
  Ticks(17);  // the second jump, at the corner
  const BoardSpot mid = MeshPose(kCornerHop, 100);
  EXPECT_GT(mid.y, 5.0f) << "in the air";
  EXPECT_GT(mid.z, from.z + 20);
  EXPECT_LT(mid.x, to.x - 20);
  EXPECT_LE(mid.z, to.z);
  EXPECT_TRUE(MatchesGolden("token_hop_corner", pGlobalData->renderTarget.surface->ToRgba()));
  Ticks(30);
  const BoardSpot end = MeshPose(kCornerHop, 100);
  EXPECT_NEAR(end.x, to.x, 0.5f);
  EXPECT_NEAR(end.z, to.z, 0.5f);
  EXPECT_NEAR(end.y, 0.0f, 0.01f);
}

// The token put down at the cell's front, where it rests until the turn
// passes and its slot walk takes it inside.
TEST_F(TokenMovesDraw, TheEscortAtTheJailWithTheTokenAtTheCell) {
  Camera(16);
  StartAt(kIntoCell, 77, UDSCENE_GetSquareEdgePoint(10));
  const BoardSpot j = UDSCENE_GetSquareEdgePoint(11);
  StartAt(kEscortWaiting, 78, {j.x, 0, j.z, BOARD_PI / 2});
  Ticks(60);
  const BoardSpot cell = UDSCENE_GetSquareEdgePoint(BOARD_SQUARE_JAIL);
  const BoardSpot token = MeshPose(kIntoCell, 77);
  EXPECT_NEAR(token.x, cell.x, 0.5f);
  EXPECT_NEAR(token.z, cell.z, 0.5f);
  EXPECT_TRUE(MatchesGolden("escort_at_jail", pGlobalData->renderTarget.surface->ToRgba()));
}

}  // namespace
