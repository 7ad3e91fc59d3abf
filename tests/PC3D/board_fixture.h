// The builder's board meshes, made from content/ as the data set makes them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/meshwriter/BoardModel.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datawriter/DataWriter.h"

namespace meshtest {

// Board mesh 0-3 as an HMD block.
inline std::vector<std::uint8_t> Board(int mesh) {
  datawriter::Bytes text;
  EXPECT_TRUE(datawriter::ReadFile(ESTATORY_CONTENT_DIR "/texts_en.tsv", &text));
  datawriter::TextTable texts;
  std::string error;
  EXPECT_TRUE(datawriter::ParseTextTable(std::string(text.begin(), text.end()), &texts, &error)) << error;
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(datawriter::BoardMesh(mesh, ESTATORY_CONTENT_DIR, texts, &out, &error)) << error;
  return out;
}

}  // namespace meshtest
