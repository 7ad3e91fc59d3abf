// The tokens' moves and the jail escort as chunky 3D sequences: a mesh of one
// key frame moved by tweekers that blend timed transforms, so every hop is
// drawn at the point and heading the scene starts it at and ends where the
// next one starts. Positions are in board units; the meshes are in mesh
// units (ten to a board unit), scaled inside the sequences.
#pragma once
#include <cstdint>
#include <vector>

namespace tokenmoves {

using Bytes = std::vector<std::uint8_t>;

// The escort's model item in group 8 (relative to the group).
constexpr std::uint32_t kEscortModelItem = 179;
constexpr int kMovesPerToken = 99;
constexpr int kEscortSequences = 6;  // 0x805C7-0x805CC

// A pose of a moving model in the frame the scene starts the sequence in.
struct Pose {
  float x = 0, y = 0, z = 0;
  float heading = 0;  // radians about y
  float scale = 1;
};
struct Key {
  std::int32_t tick;
  Pose pose;
};

// The keys of item `offset` (0-98) of a token's block; empty for the offsets
// that hold nothing.
std::vector<Key> TokenMoveKeys(int token, int offset);
// The sequence of a token's item: its model (item 6 + token) moved along the
// keys; a still sequence for the offsets that hold nothing.
Bytes TokenMoveSequence(int token, int offset);
// The escort's sequence 0-5 (after the arrest, arrived, waiting, setting
// off, at the jail, driving).
Bytes EscortSequence(int which);
// The escort itself: a small van, in mesh units, facing +z.
Bytes EscortModel();

}  // namespace tokenmoves
