// The dice on the board: the throws that land on each pair of faces, the
// resting dice of each pair, and the 2D die faces and rolling dice of the
// control bar.
#pragma once
#include <cstdint>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// Group 8 item of the die model the sequences show.
constexpr std::uint32_t kDieModelItem = 0x11;
// Ticks from the throw's start until both dice lie still.
constexpr int kDiceThrowTicks = 54;
// Half the die's side in board units (the model is 110 mesh units across).
constexpr float kDieHalfSide = 5.5f;

// The row-vector matrix (rows 0-2 the die's axes, 12-14 its centre, board
// units, the mesh scale of 0.1 included) of die 0 or 1 lying still with d1,
// d2 (1-6) on top.
void DiceRestMatrix(int d1, int d2, int die, float out[16]);
// Die `die` of the throw landing on d1, d2 at `tick` (0 to kDiceThrowTicks).
void DiceThrowMatrix(int d1, int d2, int die, int tick, float out[16]);

// Chunky sequences (group 8): the throw of d1, d2, two die meshes moved by
// tweekers that end on the resting pose, and the resting dice themselves.
Bytes DiceThrowSequence(int d1, int d2);
Bytes DiceRestSequence(int d1, int d2);

// The 2D face f (1-6) and the looping dice of the roll prompt, which shows
// the faces' pictures in turn.
IndexedPicture DieFacePicture(int face);
// Where the faces sit: the scene starts them at (24 d - 35, 0), which puts
// them in the control bar's gap between the deed strip's halves, on the
// place a click rolls the dice (390-459, 483-530).
constexpr int kDieFaceX = 435, kDieFaceY = 496;
// The scene starts the faces (0x20096-0x2009B) by command, which places a
// bare picture without its own offset; so those are sequences, and the
// pictures with their offsets are the six items from here on.
constexpr std::uint32_t kDieFacePictureIds = 0x20860;
Bytes DicePromptSequence();

}  // namespace datawriter
