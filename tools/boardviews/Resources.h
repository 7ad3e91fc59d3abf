// The program's bitmap resources, the files "Resources\<number>.bmp" of the
// game folder: 104 the background behind the 3D board (160 x 90, 24 bits),
// 106 the picture that crosses the screen while the render test draws
// (199 x 227, 24 bits), 107 the render test's message screen (800 x 600,
// 8 bits).
#pragma once
#include <string>

#include "tools/datawriter/DataWriter.h"

namespace boardviews {

datawriter::IndexedPicture ResourcePicture(int number);  // 104, 106 or 107; empty for others
bool WriteResourcePictures(const std::string& folder, std::string* error);

}  // namespace boardviews
