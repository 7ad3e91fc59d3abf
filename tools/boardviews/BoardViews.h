// The 2D board views and 2D ownership markers, drawn at build time by the
// game's own 3D view and software device from the camera presets, so that the
// 2D board shows what the 3D board would from the same camera.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/datamaker/CustomBoard.h"
#include "tools/datawriter/DataWriter.h"
#include "tools/datawriter/ItemPack.h"

namespace boardviews {

constexpr int kViewWidth = 800, kViewHeight = 450;
constexpr int kBoards = 11;  // 0 the classic board, 1-10 the cities
constexpr int kOwnerColours = 6;
constexpr int kMarkerLots = 28;
// The token screen's pictures: token t's at TokenPictureId(t), a medallion of
// kTokenPictureSide with the rendered token on it and its name below, placed
// at kTokenPictureX, kTokenPictureY.
constexpr std::uint32_t TokenPictureId(int token) { return 0x51723u + static_cast<std::uint32_t>(token); }
constexpr int kTokenPictureSide = 200, kTokenPictureX = 530, kTokenPictureY = 236;

// Data IDs of the pictures (group 6, the mortgaged markers group 7).
constexpr std::uint32_t FullViewId(int board, int preset) { return 0x60000u + preset + 39u * board; }
constexpr std::uint32_t HalfViewId(int board, int preset) { return 0x60000u + 429u + preset + 39u * board; }
constexpr std::uint32_t MarkerId(int preset, int lot, int colour, bool mortgaged) {
  return (mortgaged ? 0x70000u : 0x6035Au) + 168u * preset + 6u * lot + colour;
}

// A picture of 0xRRGGBB pixels, rows top to bottom.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// At most `entries` colours chosen by median cut over 5-bit channels, then
// every pixel mapped to its nearest entry; entries start at `first` (the
// entries below it stay black). Where `mask` is given, only its set pixels
// count and are mapped; the others get entry 0.
datawriter::IndexedPicture Quantize(const RgbPicture& picture, int first, int entries,
                                    const std::vector<std::uint8_t>* mask = nullptr);
// Each 2 x 2 block averaged.
RgbPicture HalfSize(const RgbPicture& picture);

// The board's 3D view: 800 x 450 as renderer 1 draws it (near 10, far 1540, a
// quarter turn of field of view), with the board view's two soft lights and
// its ambient grey, high quality (bilinear filtering).
class ViewRenderer {
 public:
  ViewRenderer();
  ~ViewRenderer();
  ViewRenderer(const ViewRenderer&) = delete;
  ViewRenderer& operator=(const ViewRenderer&) = delete;

  // Loads a model block (copied) under its own texture set; false when the
  // block is refused.
  bool LoadBoard(const datawriter::Bytes& block);
  // The board from camera preset p.
  RgbPicture DrawBoard(int preset);
  // The marker model of `colour`/`mortgaged` alone at square's marker spot
  // seen from preset p: its covered rectangle's pixels with the mask of what
  // it covers; false when none of it is in view.
  bool LoadMarkers(const std::vector<datawriter::Bytes>& blocks);  // 2 x 6: owner, mortgaged
  bool DrawMarker(int preset, int square, int colour, bool mortgaged, RgbPicture* picture,
                  std::vector<std::uint8_t>* mask, int* x, int* y);
  // Token t's model (meshwriter::TokenModel) alone, turned a little towards
  // the camera, filling about kTokenPictureSide: the pixels round it with the
  // mask of those it covers.
  bool DrawToken(int token, RgbPicture* picture, std::vector<std::uint8_t>* mask);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Every item of a view-builder pack (see datawriter::RenderedPackJobOf):
// a board's full and half-size views from content_dir, or the markers of a
// run of presets.
bool RenderPack(std::size_t pack, const std::string& content_dir, datawriter::PackedItems* items, std::string* error);

// The custom board's 39 views, drawn from its own board mesh, as 24-bit
// bitmap files of its folder ("custbrds/<name>/2DBoards/2DVIEWnn.BMP").
bool RenderCustomBoardViews(const datawriter::CustomBoardDesign& design, std::vector<datawriter::DataSetFile>* files,
                            std::string* error);

}  // namespace boardviews
