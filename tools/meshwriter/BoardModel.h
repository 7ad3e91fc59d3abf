// The board meshes: the 40 squares, the corners and the middle of the board
// on a slab, in mesh units (10 to a board unit), the squares' pictures drawn
// into images at the layout positions that replacement pictures are matched
// by.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/BoardGeometry.h"
#include "tools/meshwriter/Canvas.h"
#include "tools/meshwriter/MeshWriter.h"

namespace meshwriter {

struct BoardSquare {
  std::string kind;  // corner, lot, railway, utility, deck1, deck2 or tax
  int group = -1;    // colour group 0-7 of a lot
  int price = 0;     // 0: none shown
  std::u16string name;
};

struct BoardDescription {
  std::array<std::uint32_t, 8> group_colour{};  // 0xRRGGBB
  std::array<BoardSquare, 40> squares;
  int city = 0;  // 0 the classic board, 1-10 a city: whose photos are drawn
};

// The lines of board.tsv; every square and group must be given once.
[[nodiscard]] bool ParseBoard(std::string_view text, BoardDescription* board, std::string* error);

// Board meshes by item: 0 city high, 1 city medium, 2 classic high, 3 classic medium.
constexpr int kBoardMeshes = 4;
// The layout positions (x, y) of a mesh's images: photos, board pictures,
// common pictures, in that order. Everything a board names (its squares'
// names and prices) lies in its board pictures; photos are the city's own;
// the common pictures (corners, deck places, emblem and title) are the same
// on every board of a detail.
struct ImageSlot {
  int x, y;
};
const std::vector<ImageSlot>& BoardImageSlots(int mesh);
int BoardPhotoCount(int mesh);
int BoardPictureCount(int mesh);  // board pictures, after the photos

// Draws a text into a canvas rectangle [x0, x1) x [y0, y1), its rows
// `stretch` texel rows high (the pictures are squeezed on the board); null
// draws none. The text is set at most `points` high.
using TextPainter = void (*)(Canvas& canvas, int x0, int y0, int x1, int y1, std::u16string_view text,
                             std::uint32_t rgb, double stretch, int points);

// The board rectangle of square n (0-39) in board units: x0 <= x <= x1,
// z0 <= z <= z1.
struct BoardRect {
  double x0, z0, x1, z1;
};
BoardRect BoardSquareRect(int n);

// The pictures of a mesh's images in slot order, drawn `scale` times the
// built-in size of 128 texels a side (the replacement files of 256 are drawn
// at scale 2).
std::vector<Canvas> BoardPictures(int mesh, const BoardDescription& board, TextPainter text, int scale);

// Board picture `picture` (0 .. BoardPictureCount - 1) of a mesh alone, as
// BoardPictures draws it.
Canvas BoardSquaresPicture(int mesh, int picture, const BoardDescription& board, TextPainter text, int scale);

bool BoardModel(int mesh, const BoardDescription& board, TextPainter text, Bytes* out, std::string* error);

// The picture that tells a board from the others, 128 texels a side: a
// city's first photo, or the classic board's emblem (city 0).
Canvas BoardMiddlePicture(int city);

}  // namespace meshwriter
