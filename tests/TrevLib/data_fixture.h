// The data module over a fresh engine heap, with data files written by the
// data-file writer into a temporary folder and boxes answered by a script.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrevLib/L_Data.h"
#include "TrevLib/L_Memory.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "temp_folder.h"
#include "tools/datawriter/DataWriter.h"

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SelectBackend(plat::Backend::Null);
    LI_MEMORY_InitSystem();
    LI_DATA_InitSystem();
    plat::SetBoxPresenter([this](const plat::BoxRequest& r) {
      shown.push_back(r);
      return answer;
    });
  }
  void TearDown() override {
    LI_DATA_RemoveSystem();
    LI_MEMORY_RemoveSystem();
    plat::SetBoxPresenter(nullptr);
    data_memory_budget = 31457280;
  }

  // Writes a data file of these items; its name in game form.
  std::string Write(const std::string& name, const std::vector<datawriter::Item>& items) {
    return WriteBytes(name, datawriter::BuildDataFile(items));
  }
  std::string WriteBytes(const std::string& name, const datawriter::Bytes& bytes) {
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    return folder.game_path() + name;
  }
  static datawriter::Bytes Pattern(std::size_t size, std::uint32_t seed) {
    datawriter::Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
      seed = seed * 214013 + 2531011;
      b[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    return b;
  }
  static std::vector<std::uint8_t> ItemBytes(LE_DATA_DataId id) {
    const auto* p = static_cast<const std::uint8_t*>(LE_DATA_Use(id));
    if (p == nullptr) return {};
    return std::vector<std::uint8_t>(p, p + LE_DATA_GetCurrentSize(id));
  }

  TempFolder folder;
  std::vector<plat::BoxRequest> shown;
  int answer = plat::IDNO;
};
