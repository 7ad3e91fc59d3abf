// The 2D board pictures the builder draws: the palette reduction, the views
// against the game's 3D renderer from the same camera, the markers where the
// 3D markers stand, repeatable bytes, the packs that carry them, and the
// program's bitmap resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <zlib.h>

#include "PC3D/Matrix.h"
#include "PC3D/Rend3D.h"
#include "PC3D/board_fixture.h"
#include "PC3D/items_fixture.h"
#include "TrevLib/L_Seqncr.h"
#include "game/board/BoardGeometry.h"
#include "tools/boardviews/BoardViews.h"
#include "tools/datawriter/ItemPack.h"
#include "tools/meshwriter/Models.h"
#include "tools/boardviews/Resources.h"

namespace {

using boardviews::RgbPicture;

// The colour of each pixel of an indexed picture (0xRRGGBB).
std::vector<std::uint32_t> Colours(const datawriter::IndexedPicture& p) {
  // An index beyond the palette makes at() throw, so a bad picture fails its test instead of
  // reading past the colours.
  std::vector<std::uint32_t> out;
  for (std::uint8_t i : p.indices) out.push_back(p.colours.at(i));
  return out;
}

// Channel 0 is blue, 1 green and 2 red: Channel(0x804040, 2) is 0x80. The result is a signed int
// so that callers can subtract two channels and take abs().
int Channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (8 * c)) & 0xFF); }

TEST(BoardViewPalette, FewColoursStayExactAndTheMaskKeepsEntryZero) {
  // Black and grey stand here twice, so the eight pixels hold six different colours, well under
  // the limit of 16 and so kept exactly.
  RgbPicture p{4, 2, {0x000000, 0xF80000, 0x00F800, 0x0000F8, 0x808080, 0x808080, 0xF8F8F8, 0x000000}};
  const datawriter::IndexedPicture all = boardviews::Quantize(p, 0, 16);
  EXPECT_EQ(Colours(all), p.pixels);
  EXPECT_EQ(all.colours.size(), 6u);  // one entry a colour

  // Pixels 0 and 7 are both black and pixels 4 and 5 both grey, yet one of each pair is masked
  // out. Entry 0 must therefore follow the mask and not the colour.
  const std::vector<std::uint8_t> mask = {1, 1, 0, 1, 0, 1, 1, 0};
  // With 1 as the first entry and 255 as the limit, the counted pixels use entries 1 to 255 and
  // entry 0 stays free for the masked-out ones.
  const datawriter::IndexedPicture masked = boardviews::Quantize(p, 1, 255, &mask);
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) {
      EXPECT_EQ(masked.indices[i], 0) << i;
    } else {
      EXPECT_GE(masked.indices[i], 1) << i;
      // The palette is indexed with the pixel's own value, with no offset, so entry 0 has its slot
      // in colours even though no counted pixel uses it.
      EXPECT_EQ(masked.colours[masked.indices[i]], p.pixels[i]) << i;
    }
  }
  // Nothing counted: every pixel entry 0.
  const std::vector<std::uint8_t> none(8, 0);
  const datawriter::IndexedPicture empty = boardviews::Quantize(p, 1, 255, &none);
  EXPECT_EQ(empty.indices, std::vector<std::uint8_t>(8, 0));
}

TEST(BoardViewPalette, ASmoothPictureKeepsCloseToItsColours) {
  // Red is x * 2, green y * 2 and blue x + y, which reaches 254 at most and so does not wrap. No
  // two pixels agree, so 16384 colours have to be reduced to 256.
  RgbPicture p{128, 128, {}};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      p.pixels.push_back(static_cast<std::uint32_t>(x * 2) << 16 | static_cast<std::uint32_t>(y * 2) << 8 |
                         static_cast<std::uint32_t>((x + y) & 0xFF));
  const datawriter::IndexedPicture q = boardviews::Quantize(p, 0, 256);
  ASSERT_LE(q.colours.size(), 256u);
  const std::vector<std::uint32_t> got = Colours(q);
  double sum = 0;
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(Channel(got[i], c) - Channel(p.pixels[i], c));
      // The sum gives the average error over the whole picture and worst the largest error of a
      // single channel. Both are needed, since a few badly wrong pixels hardly move an average.
      sum += d, worst = std::max(worst, d);
    }
  EXPECT_LT(sum / (3.0 * got.size()), 6.0);
  EXPECT_LE(worst, 40);
}

TEST(BoardViewPalette, HalfSizeAveragesEachBlock) {
  // The first four values are the top row, so the left block is pixels 0, 1, 4 and 5 and the right
  // block 2, 3, 6 and 7.
  const RgbPicture p{4, 2, {0x000000, 0x040404, 0xFF0000, 0xFF0000, 0x000000, 0x040403, 0x00FF00, 0x0000FF}};
  const RgbPicture h = boardviews::HalfSize(p);
  ASSERT_EQ(h.width, 2);
  ASSERT_EQ(h.height, 1);
  EXPECT_EQ(h.pixels[0], 0x020202u);  // 8 / 4 = 2 and 7 / 4 rounds to 2
  // Red is 255 + 255 over four pixels, 127.5, which rounds up to 0x80. Green and blue are 255 / 4
  // = 63.75, which rounds to 0x40. Cutting off the fraction would give 0x7F3F3F.
  EXPECT_EQ(h.pixels[1], 0x804040u);
}

// The game's 3D renderer 1 over the headless display's 16-bit render target,
// lit as the board view lights it, drawing the classic board from a preset.
class BoardViewAgainstRenderer : public MeshItemsTest {
 protected:
  // The order matters: the display must exist before its buffers are taken, and the renderer
  // before its lights are made. If an ASSERT fails here, the test body is skipped but TearDown
  // still runs.
  void SetUp() override {
    DisplayTest::SetUp();
    // The bytes are kept in a member because the test later loads the same board into the
    // ViewRenderer. Both pictures then come from one model.
    board = meshtest::Board(2);
    StartWithItems({datawriter::Item{16, board}});
    // The renderer is handed the addresses of these two members, so they have to outlive SetUp.
    // Rendered() reads its pixels through render as well.
    render = pGlobalData->renderTarget.Memory();
    primary = pGlobalData->primary.Memory();
    ASSERT_EQ(LE_REND3D_InitRenderer(1, 0, 0, 800, 450, &render, &primary, 7), 1);
    const float ambient[3] = {0.53f, 0.53f, 0.53f};
    LE_REND3D_SetAmbientLight(1, ambient);
    // The two lights point opposite ways along the y axis, and the first is slightly stronger in
    // green. These values and the ambient light must agree with the lighting of the view under
    // test, or the average difference would leave its narrow limit.
    const float colours[2][4] = {{0.2625f, 0.301f, 0.2695f, 0}, {0.28f, 0.28f, 0.28f, 0}};
    const Vector3 directions[2] = {{0, 1, 0}, {0, -1, 0}};
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(LE_REND3D_CreateLight(1, i), 1);
      LE_REND3D_SetLightColour(1, i, colours[i]);
      LE_REND3D_SetLightDirection(1, i, &directions[i]);
      LE_REND3D_SetLightFlags(1, i, 1);
    }
    LE_REND3D_SetClearTarget(1, 1);
    // The best quality: bilinear filtering, no dithering.
    rend3d_dithering = 0;
    textureFilter[0] = textureFilter[1] = 2;
    // This comes after the dithering and filter globals have been set, because it is the call that
    // applies them.
    LI_REND3D_ApplyQuality();
  }
  void TearDown() override {
    // The parts are taken down in the reverse order of SetUp, so the renderer goes before the
    // display memory it draws into.
    LI_REND3D_RemoveSystem();
    StopItems();
    DisplayTest::TearDown();
  }
  // Renderer 1's picture from preset p, as 0xRRGGBB.
  std::vector<std::uint32_t> Rendered(int preset) {
    // The preset is used as an index without a check, so it must be a valid entry of
    // camera_presets.
    const CameraPreset& c = camera_presets[preset];
    const LE_MATH_Vector3D eye{c.eye.x, c.eye.y, c.eye.z}, direction{c.direction.x, c.direction.y, c.direction.z},
        up{c.up.x, c.up.y, c.up.z};
    // SetCamera is given these numbers as 32-bit patterns. A plain conversion would pass the
    // integer 10, where the pattern of 10.0f is 0x41200000.
    const auto bits = [](float f) {
      std::uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      return u;
    };
    // 0.7853982 is a quarter of pi, or 45 degrees. The marker test builds its projection from the
    // same angle, 10 and 1540, so the two describe one camera.
    LE_SEQNCR_SetCamera(&eye, &direction, &up, bits(0.7853982f), bits(10), bits(1540), 1);
    LE_SEQNCR_SetDefaultRenderers(7);
    LE_SEQNCR_Start3D(LE_DATA_IdFromGroupItem(8, 0), 1, 0, 0.1f, 0, 0);
    // The camera and the renderer choice are set and the board started before this frame runs. The
    // pixels below are read after it, from what this one frame drew.
    LE_SEQNCR_RunFrame(1);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 450; ++y) {
      // The pitch counts bytes, so the row is found through a byte pointer before the cast to
      // 16-bit pixels. A row may take up more than the 1600 bytes of its 800 pixels.
      const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(render.pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * render.pitch);
      for (int x = 0; x < 800; ++x) {
        const std::uint32_t v = row[x], r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The top bits of each channel are repeated in the low bits, so that the full range is
        // reached: red 31 becomes 248 | 7 = 255, and green 63 becomes 252 | 3 = 255. With the
        // shift alone white would come out as 0xF8FCF8 and add to the measured difference.
        out.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
      }
    }
    return out;
  }

  datawriter::Bytes board;
  plat::FrameBuffer render, primary;
};

TEST_F(BoardViewAgainstRenderer, TheClassicViewIsTheRenderersPictureThroughThePalette) {
  // The 16-bit target against the view's 256 colours: on average within 3 of
  // 255 a channel, and 99 pixels in 100 within 24.
  for (int preset : {1, 15}) {
    SCOPED_TRACE(preset);
    const std::vector<std::uint32_t> rendered = Rendered(preset);
    boardviews::ViewRenderer views;
    ASSERT_TRUE(views.LoadBoard(board));
    const std::vector<std::uint32_t> view = Colours(boardviews::Quantize(views.DrawBoard(preset), 0, 256));
    // The loop below indexes both pictures by i, so unequal sizes must stop the test here.
    ASSERT_EQ(view.size(), rendered.size());
    double sum = 0;
    std::size_t far_off = 0;
    for (std::size_t i = 0; i < view.size(); ++i) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(Channel(view[i], c) - Channel(rendered[i], c));
        sum += d, worst = std::max(worst, d);
      }
      // A pixel counts once, by its worst channel, however many of its channels are off. Of the
      // 360,000 pixels fewer than 3,600 may count.
      far_off += worst > 24;
    }
    EXPECT_LT(sum / (3.0 * view.size()), 3.0);
    EXPECT_LT(far_off, view.size() / 100);
  }
}

// A picture item's header and size.
struct Uap {
  int width, height, x, y;
  std::uint32_t flags;
  // These are the whole unpacked item, header included, so comparing them compares position and
  // size as well as the pixels.
  std::vector<std::uint8_t> bytes;
};
Uap Unpack(const datawriter::PackedItem& item) {
  Uap u{};
  u.bytes.resize(item.size);
  // zlib takes the room in the buffer through size and writes back the unpacked length. A stream
  // longer than item.size gives an error instead of overrunning the buffer.
  uLongf size = item.size;
  // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  // After a failure the fields are still read from the buffer, so item.size must cover the 12
  // bytes used below.
  EXPECT_EQ(uncompress(u.bytes.data(), &size, item.stream.data(), item.stream.size()), Z_OK);
  const auto word = [&](int at) { return static_cast<int>(u.bytes[at] | u.bytes[at + 1] << 8); };
  u.width = word(0), u.height = word(2);
  // The offsets are signed 16-bit numbers: 0xFFFD has to be read as -3, not as 65533.
  u.x = static_cast<std::int16_t>(word(4)), u.y = static_cast<std::int16_t>(word(6));
  u.flags = static_cast<std::uint32_t>(word(8) | word(10) << 16);
  return u;
}

TEST(BoardViewMarkers, EachStandsWhereItsSquaresMarkerSpotIsSeen) {
  datawriter::PackedItems items;
  std::string error;
  const datawriter::RenderedPackJob job = datawriter::RenderedPackJobOf(11);
  ASSERT_TRUE(boardviews::RenderPack(11, ESTATORY_CONTENT_DIR, &items, &error)) << error;
  // A preset has 28 ownable lots, each in 6 colours, and each of those plain and mortgaged: 336
  // pictures.
  EXPECT_EQ(items.size(), static_cast<std::size_t>(job.end_preset - job.first_preset) * 28 * 6 * 2);
  for (int preset : {1, 2, 15}) {
    // The pack holds one range of presets. Those outside it have no pictures here, and at() below
    // would throw for them.
    if (preset < job.first_preset || preset >= job.end_preset) continue;
    const CameraPreset& c = camera_presets[preset];
    const Vector3 eye{c.eye.x, c.eye.y, c.eye.z};
    // ViewMatrix takes a point to look at and not a direction, so the direction is added to the
    // eye.
    const Matrix4 view = ViewMatrix(eye, eye + Vector3{c.direction.x, c.direction.y, c.direction.z},
                                    {c.up.x, c.up.y, c.up.z});
    const Matrix4 projection = ProjectionMatrix(10, 1540, 0.7853982f);
    const Matrix4 both = Product(view, projection);
    for (int square = 0; square < 40; ++square) {
      const int lot = ownable_lot_index[square];
      // Squares that cannot be owned have a negative lot index and no marker. The spot is looked
      // up by square, but the picture's ID by lot.
      if (lot < 0) continue;
      SCOPED_TRACE(::testing::Message() << "preset " << preset << " square " << square);
      const BoardSpot spot = UDBOARD_GetMarkerSpot(square);
      const float* m = both.e;
      // This is the spot multiplied as a row vector, with its height taken as 0, so the m[4] to
      // m[7] terms drop out. Dividing by w gives the perspective.
      const float w = spot.x * m[3] + spot.z * m[11] + m[15];
      const float sx = 400 + (spot.x * m[0] + spot.z * m[8] + m[12]) / w * 400;
      // Screen y grows downwards, hence the minus. The factor is 400, half the width, on both
      // axes, since the projection does not allow for the picture's shape; 225 only sets the
      // centre.
      const float sy = 225 - (spot.x * m[1] + spot.z * m[9] + m[13]) / w * 400;
      for (int colour = 0; colour < 6; ++colour) {
        const Uap plain = Unpack(items.at(boardviews::MarkerId(preset, lot, colour, false)));
        const Uap mortgaged = Unpack(items.at(boardviews::MarkerId(preset, lot, colour, true)));
        // Keyed pictures, near the spot's point on the screen.
        EXPECT_EQ(plain.flags, 0u);
        EXPECT_LE(plain.x - 4, sx);
        EXPECT_GE(plain.x + plain.width + 4, sx);
        // The room is uneven: the spot may lie up to 12 pixels above the picture's top edge, but
        // only 4 below its bottom or beyond its sides.
        EXPECT_LE(plain.y - 12, sy);
        EXPECT_GE(plain.y + plain.height + 4, sy);
        // A mortgage changes the picture, not its place (the barred plaque
        // may reach a pixel further).
        EXPECT_NEAR(mortgaged.x, plain.x, 2);
        EXPECT_NEAR(mortgaged.y, plain.y, 2);
        // Comparing the right and bottom edges as well as the corner also holds the size steady.
        EXPECT_NEAR(mortgaged.x + mortgaged.width, plain.x + plain.width, 2);
        EXPECT_NEAR(mortgaged.y + mortgaged.height, plain.y + plain.height, 2);
        EXPECT_NE(mortgaged.bytes, plain.bytes);
      }
    }
  }
}

TEST(BoardViewPacks, ABoardsViewsAreDrawnAgainByteForByte) {
  datawriter::PackedItems first, second;
  std::string error;
  ASSERT_TRUE(boardviews::RenderPack(0, ESTATORY_CONTENT_DIR, &first, &error)) << error;
  ASSERT_TRUE(boardviews::RenderPack(0, ESTATORY_CONTENT_DIR, &second, &error)) << error;
  ASSERT_EQ(first.size(), 78u);
  const datawriter::Bytes a = datawriter::WriteItemPack(first), b = datawriter::WriteItemPack(second);
  // The comparison is of the written packs, so it covers the IDs, the order and the compressed
  // streams together, not just the pixels.
  EXPECT_TRUE(a == b);
  // Full and half-size views, opaque, at the top-left corner.
  const Uap full = Unpack(first.at(boardviews::FullViewId(0, 15)));
  const Uap half = Unpack(first.at(boardviews::HalfViewId(0, 15)));
  EXPECT_EQ(full.width, 800);
  EXPECT_EQ(full.height, 450);
  EXPECT_EQ(half.width, 400);
  EXPECT_EQ(half.height, 225);
  // The full view carries flag 1, where the keyed marker pictures carry 0.
  EXPECT_EQ(full.flags, 1u);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  // The pack reads back as written.
  datawriter::PackedItems again;
  ASSERT_TRUE(datawriter::ReadItemPack(a, &again, &error)) << error;
  // Writing the pack again and comparing bytes shows that reading lost nothing that the format
  // stores.
  EXPECT_TRUE(datawriter::WriteItemPack(again) == a);
}

// The token screen's pictures are each token's own model rendered: every
// token a picture of its own (no two share one, as letters on discs did), the
// model covering a good part of it in colours the coin does not have, and the
// picture placed where the token screen shows it.
TEST(BoardViewPacks, TheTokenPicturesAreRenderedFromEachTokensModel) {
  const std::vector<std::string> names = datawriter::RenderedPackNames();
  const auto pack = std::find(names.begin(), names.end(), "tokens.pack");
  // RenderPack takes the pack's position in the list of names. Without this check a missing name
  // would turn into a number one past the last pack.
  ASSERT_NE(pack, names.end());
  datawriter::PackedItems items;
  std::string error;
  ASSERT_TRUE(
      boardviews::RenderPack(static_cast<std::size_t>(pack - names.begin()), ESTATORY_CONTENT_DIR, &items, &error))
      << error;
  EXPECT_EQ(items.size(), static_cast<std::size_t>(meshwriter::kTokens));
  // Equal pictures fall together in the set, so its size reaches kTokens below only if no two are
  // the same.
  std::set<std::vector<std::uint8_t>> pictures;
  for (int t = 0; t < meshwriter::kTokens; ++t) {
    SCOPED_TRACE(t);
    const Uap u = Unpack(items.at(boardviews::TokenPictureId(t)));
    EXPECT_EQ(u.width, boardviews::kTokenPictureSide);
    EXPECT_EQ(u.x, boardviews::kTokenPictureX);
    EXPECT_EQ(u.y, boardviews::kTokenPictureY);
    pictures.insert(u.bytes);
    // The same model drawn alone covers a fair share of the picture.
    boardviews::ViewRenderer renderer;
    boardviews::RgbPicture model;
    std::vector<std::uint8_t> mask;
    ASSERT_TRUE(renderer.DrawToken(t, &model, &mask));
    const auto covered = std::count(mask.begin(), mask.end(), 1);
    // Between a twentieth and a half of the pixels must belong to the model. An empty drawing
    // fails the lower limit, and a model that fills the frame fails the upper one.
    EXPECT_GT(covered, static_cast<long>(mask.size() / 20));
    EXPECT_LT(covered, static_cast<long>(mask.size() / 2));
  }
  EXPECT_EQ(pictures.size(), static_cast<std::size_t>(meshwriter::kTokens));
}

TEST(BoardViewPacks, BrokenPacksAreRefused) {
  datawriter::PackedItems one;
  one[0x60000] = datawriter::Pack({3, datawriter::Bytes(40, 7)});
  const datawriter::Bytes good = datawriter::WriteItemPack(one);
  // The header case stops after 10 bytes, inside the first item's header, while the cut case loses
  // just the last byte of its stream.
  datawriter::Bytes cut(good.begin(), good.end() - 1), header(good.begin(), good.begin() + 10), bad_type = good,
                                                                                                twice = good;
  // Byte 4, after the four bytes of the ID, holds the item's type. The data-file test also has 18
  // refused, while 17 is accepted.
  bad_type[4] = 18;
  // Two whole copies follow each other. Each is well formed by itself, so the repeated ID is the
  // one fault.
  twice.insert(twice.end(), good.begin(), good.end());
  const struct {
    const char* name;
    datawriter::Bytes bytes;
  } cases[] = {
      {"stream cut short", cut}, {"header cut short", header}, {"unknown type", bad_type}, {"an ID twice", twice}};
  for (const auto& c : cases) {
    datawriter::PackedItems items;
    std::string error;
    EXPECT_FALSE(datawriter::ReadItemPack(c.bytes, &items, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ResourcePictures, TheGameFolderHoldsThemInTheirSizes) {
  const struct {
    int number, width, height, bits;
  } cases[] = {{104, 160, 90, 24}, {106, 199, 227, 24}, {107, 800, 600, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    datawriter::Bytes file;
    ASSERT_TRUE(datawriter::ReadFile(std::string(ESTATORY_GAME_DIR) + "/Resources/" + std::to_string(c.number) + ".bmp",
                                     &file));
    Bitmap bitmap;
    ASSERT_TRUE(ParseBitmapFile(file, bitmap));
    EXPECT_EQ(bitmap.width, c.width);
    EXPECT_EQ(bitmap.height, c.height);
    EXPECT_EQ(bitmap.bits, c.bits);
  }
}

}  // namespace
