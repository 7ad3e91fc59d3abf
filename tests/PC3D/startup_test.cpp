// The display's start-up: the settings file written, read back and rewritten
// when stale, the chooser, the modes, the surfaces, and failed starts.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "restore.h"

namespace {

// The first start has no file and must create it. The second must accept that file as it is, so
// the text stays identical and the rewritten flag stays clear.
TEST_F(DisplayTest, FirstStartWritesTheDefaultChoiceAndTheSecondReadsItBack) {
  ASSERT_FALSE(temp.Exists("DirectX.ini"));
  ASSERT_EQ(Start(), 1);
  ASSERT_NE(pGlobalData, nullptr);
  EXPECT_EQ(Setting("SelectedDirectDrawDriver"), "0");
  EXPECT_EQ(Setting("Selected3DDevice"), "0");
  EXPECT_EQ(Setting("WindowedMode"), "0");
  EXPECT_EQ(Setting("SelectedResolution"), "640X480X16");
  // With this at 0 the recorded 640X480X16 is not used, which is why the render surface below is
  // 800 x 600.
  EXPECT_EQ(Setting("UseSelectedResolution"), "0");
  EXPECT_NE(Ini().find("ScreenResolution_003=800X600X32"), std::string::npos);
  // Full screen with the hardware device: a flipping chain, 800 x 600 in RGB 5-6-5 with a Z buffer.
  EXPECT_EQ(pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED, 0);
  EXPECT_TRUE(CurrentDeviceIsHardware());
  EXPECT_TRUE(plat::NullBackendFullscreen());
  plat::SurfaceDesc rt;
  PC3DGetRenderSurface()->GetSurfaceDesc(rt);
  EXPECT_EQ(rt.width, 800u);
  EXPECT_EQ(rt.height, 600u);
  EXPECT_EQ(rt.format, plat::FormatRGB565());
  EXPECT_TRUE(rt.caps & plat::CAPS_BACKBUFFER);
  EXPECT_NE(pGlobalData->zBuffer.surface, nullptr);
  std::uint32_t z_on = 0;
  PC3DGetDevice()->GetRenderState(7, z_on);
  EXPECT_EQ(z_on, 1u);
  // The text is kept before the shutdown and compared after the second start, so a change made by
  // either of them would be seen.
  const std::string written = Ini();
  PC3DShutDown();
  EXPECT_FALSE(plat::NullBackendFullscreen());

  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(Ini(), written);
  EXPECT_EQ(pGlobalData->flags & GLOBALDATA_FLAG_SETTINGS_REWRITTEN, 0);
}

// A file edited by hand or left by another machine: a choice that names no
// driver, device or mode of this one falls back to the default and the file is written again.
struct StaleCase {
  const char* name;
  const char* section;
  const char* key;
  // The text put under the key. Null removes the key, which is how the missing cases are made.
  const char* value;
};
const StaleCase kStale[] = {
    {"device number of no device", "Settings", "Selected3DDevice", "5"},
    {"driver number of no driver", "Settings", "SelectedDirectDrawDriver", "7"},
    {"driver number far out", "Settings", "SelectedDirectDrawDriver", "4000000000"},
    {"device missing", "Settings", "Selected3DDevice", nullptr},
    {"device GUID of another device", "DirectDrawDriver_00", "3DDevice_00_GUID_DATA1", "12345"},
    {"device GUID damaged", "DirectDrawDriver_00", "3DDevice_00_GUID_DATA2", "x"},
    {"driver name missing", "DirectDrawDriver_00", "DriverName", nullptr},
    {"driver GUID of no driver", "DirectDrawDriver_00", "DriverGUID_DATA1", "99"},
};

// Each case makes a good file, damages one choice in it and starts again. The start must succeed,
// raise the rewritten flag and bring back the good text.
TEST_F(DisplayTest, AStaleOrDamagedChoiceIsRewrittenWithTheDefault) {
  for (const StaleCase& c : kStale) {
    SCOPED_TRACE(c.name);
    temp.Write("DirectX.ini", "");
    // With the file gone, the next start writes the defaults afresh, and no damage carries over
    // from the previous case.
    std::remove((temp.path() + "DirectX.ini").c_str());
    ASSERT_EQ(Start(), 1);
    PC3DShutDown();
    const std::string good = Ini();
    plat::WritePrivateProfileString(c.section, c.key, c.value, temp.path() + "DirectX.ini");
    if (std::string(c.key) == "DriverGUID_DATA1") {
      // Guid keys for the driver make it a secondary driver, which this machine has not.
      for (const char* k : {"DriverGUID_DATA2", "DriverGUID_DATA3", "DriverGUID_DATA4_01", "DriverGUID_DATA4_02",
                            "DriverGUID_DATA4_03", "DriverGUID_DATA4_04", "DriverGUID_DATA4_05", "DriverGUID_DATA4_06",
                            "DriverGUID_DATA4_07", "DriverGUID_DATA4_08"})
        plat::WritePrivateProfileString(c.section, k, "1", temp.path() + "DirectX.ini");
    }
    ASSERT_EQ(Start(), 1);
    EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_SETTINGS_REWRITTEN);
    // The whole text is compared, so the rewrite has to undo changed and removed keys and also
    // drop keys that were added.
    EXPECT_EQ(Ini(), good);
    PC3DShutDown();
  }
}

TEST_F(DisplayTest, AFileThatIsNotSettingsIsRewritten) {
  // The length is given because the text begins with a zero byte. Without it the string would end
  // there and the file would be empty.
  temp.Write("DirectX.ini", std::string("\x00\xff[Settings\n=\n\x01garbage", 20));
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(Setting("Selected3DDevice"), "0");
  EXPECT_EQ(Setting("WindowedMode"), "0");
}

// The selected resolution: used when listed, else the default after the two messages.
struct ResolutionCase {
  const char* name;
  const char* use;       // UseSelectedResolution, null = absent
  const char* selected;  // SelectedResolution
  int width, height, bits;
  // True when the text parses but names a mode that is not listed. Text that does not parse falls
  // back to the default without a message.
  bool warned;
  // The use flag after the start. It turns to 0 only in the warned cases; otherwise it stays as
  // written, and \"(missing)\" stands for an absent key.
  const char* use_after;
};
// The separator is a run of capital X, so XX1280XX1024X16 gives 1280, 1024 and 16. 1024X768 gives
// only two numbers and quietly leads to 800 x 600, while 999X999X16 parses, is not found, and
// gives both messages and a cleared flag.
const ResolutionCase kResolutions[] = {
    {"listed mode used", "1", "1024X768X32", 1024, 768, 32, false, "1"},
    {"absent use flag counts as set", nullptr, "1024X768X16", 1024, 768, 16, false, "(missing)"},
    {"use flag 0", "0", "1024X768X16", 800, 600, 16, false, "0"},
    {"empty use flag counts as 0", "", "1024X768X16", 800, 600, 16, false, ""},
    {"runs of X are one separator", "1", "XX1280XX1024X16", 1280, 1024, 16, false, "1"},
    {"lower-case x does not parse", "1", "1024x768x16", 800, 600, 16, false, "1"},
    {"two parts do not parse", "1", "1024X768", 800, 600, 16, false, "1"},
    {"mode not listed", "1", "999X999X16", 800, 600, 16, true, "0"},
    {"depth not listed", "1", "800X600X24", 800, 600, 16, true, "0"},
    {"huge numbers", "1", "4294967295X4294967295X4294967295", 800, 600, 16, true, "0"},
};

// The settings file lives on from case to case, so both keys are written each time. A flag cleared
// by a warned case would otherwise decide the next one.
TEST_F(DisplayTest, TheSelectedResolutionIsUsedWhenListedElseTheDefault) {
  ASSERT_EQ(Start(), 1);
  PC3DShutDown();
  for (const ResolutionCase& c : kResolutions) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    WriteSetting("UseSelectedResolution", c.use);
    WriteSetting("SelectedResolution", c.selected);
    ASSERT_EQ(Start(), 1);
    plat::SurfaceDesc rt;
    PC3DGetRenderSurface()->GetSurfaceDesc(rt);
    EXPECT_EQ(static_cast<int>(rt.width), c.width);
    EXPECT_EQ(static_cast<int>(rt.height), c.height);
    EXPECT_EQ(static_cast<int>(rt.format.bitCount), c.bits);
    EXPECT_EQ(boxes.size(), c.warned ? 2u : 0u);
    // EXPECT_EQ lets the test go on after a mismatch, so the size is checked again before the two
    // messages are indexed.
    if (c.warned && boxes.size() == 2) {
      EXPECT_EQ(
          boxes[0].rfind("FATAL ERROR!: The selected display driver does not support the requested video mode", 0), 0u);
      // Searching backwards from position 0 can only match at the start, so the result is 0
      // exactly when the message begins with this text.
      EXPECT_EQ(boxes[1].rfind("Warning: Failed to set the selected display mode", 0), 0u);
    }
    EXPECT_EQ(Setting("UseSelectedResolution"), c.use_after);
    PC3DShutDown();
  }
}

// A windowed start draws to a plain off-screen surface, where a full-screen start draws to the
// back buffer of a flipping chain.
TEST_F(DisplayTest, WindowedModeFromTheFileCopiesInsteadOfFlipping) {
  ASSERT_EQ(Start(), 1);
  PC3DShutDown();
  WriteSetting("WindowedMode", "1");
  ASSERT_EQ(Start(), 1);
  EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED);
  EXPECT_FALSE(plat::NullBackendFullscreen());
  plat::SurfaceDesc rt;
  PC3DGetRenderSurface()->GetSurfaceDesc(rt);
  EXPECT_TRUE(rt.caps & plat::CAPS_OFFSCREENPLAIN);
  PC3DShutDown();
  // The argument overrides the file.
  ASSERT_EQ(Start(2), 1);
  EXPECT_FALSE(pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED);
}

// The presenter stands in for the user: it looks at the lists, makes a choice and returns 1 to
// accept it. The choice must reach the file and still hold at the next start without the switch.
TEST_F(DisplayTest, ChooseSettingsOpensTheChooserAndKeepsItsChoice) {
  ASSERT_EQ(Start(), 1);
  PC3DShutDown();
  SetArguments({"-choosesettings"});
  // The presenter holds a reference to this list and stays installed for the second start, so a
  // dialog shown then would add another title.
  std::vector<std::string> seen;
  plat::SetDialogPresenter([&seen](plat::Dialog& d) {
    seen.push_back(d.title);
    plat::DialogControl* drivers = d.Find(2000);
    plat::DialogControl* devices = d.Find(2001);
    EXPECT_EQ(drivers->items, std::vector<std::string>{"Software display"});
    EXPECT_EQ(devices->items, std::vector<std::string>{"Software 3D"});
    d.Select(2000, 5);  // clamped to the one driver
    // This box is the windowed choice. Ticking it gives WindowedMode=1 in the file and the
    // windowed flag in the running display.
    d.Find(2002)->checked = true;
    return 1;
  });
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(seen, std::vector<std::string>{"Choose Driver"});
  EXPECT_EQ(Setting("SelectedDirectDrawDriver"), "0");
  EXPECT_EQ(Setting("Selected3DDevice"), "0");
  EXPECT_EQ(Setting("WindowedMode"), "1");
  EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED);
  PC3DShutDown();
  // Without the switch the choice stays.
  SetArguments({});
  ASSERT_EQ(Start(), 1);
  // Still one title, so the second start took the choice from the file without asking.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(pGlobalData->flags & GLOBALDATA_FLAG_WINDOWED);
}

// Having no file and being told to choose must not open the chooser twice.
TEST_F(DisplayTest, ChooseSettingsOnAFirstStartWritesTheFileThenAsks) {
  SetArguments({"-choosesettings"});
  int asked = 0;
  plat::SetDialogPresenter([&asked](plat::Dialog&) {
    ++asked;
    return 1;
  });
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Setting("Selected3DDevice"), "0");
}

// The file cannot be written into a folder that does not exist, but the start must still succeed
// and have a device.
TEST_F(DisplayTest, AnUnwritableFolderKeepsTheChoiceInMemory) {
  plat::SetHomeFolder(temp.path() + "missing/");
  ASSERT_EQ(Start(), 1);
  EXPECT_NE(pGlobalData->device, nullptr);
  plat::SetHomeFolder(temp.path());
}

// A start that fails at any surface (the probe, the primary, the back
// buffer, the render target, the Z buffer) reports it, leaves nothing behind
// and frees nothing twice (the sanitizer build checks the last).
TEST_F(DisplayTest, AFailedStartLeavesNothing) {
  // A normal start first writes the settings, so the starts in the loop find a file and differ
  // only in which surface fails.
  ASSERT_EQ(Start(), 1);
  PC3DShutDown();
  for (int after = 0; after < 5; ++after) {
    SCOPED_TRACE(after);
    boxes.clear();
    // One creation fails after the given number have succeeded, so the values 0 to 4 move the
    // failure through the five surfaces in turn.
    plat::FailNextSurfaceCreations(1, after);
    const int started = Start();
    // A failure that was not used up is cancelled here, or it would strike in the next round.
    plat::FailNextSurfaceCreations(0);
    // Either outcome is accepted. A start that reports success must have a render target, and one
    // that reports failure must have cleared both globals, freed its surfaces and shown a message.
    if (started) {
      EXPECT_NE(pGlobalData->renderTarget.surface, nullptr);
    } else {
      EXPECT_EQ(pGlobalData, nullptr);
      EXPECT_EQ(pCurrentDriver, nullptr);
      EXPECT_EQ(plat::LiveSurfaceCount(), 0);
      EXPECT_FALSE(boxes.empty());
    }
    // This also runs after a failed start, so shutting down has to cope with a null pGlobalData.
    PC3DShutDown();
    EXPECT_EQ(plat::LiveSurfaceCount(), 0);
  }
}

TEST_F(DisplayTest, SurfacesThatCannotBeMadeGiveTheMessageAndFailTheStart) {
  // The count is far more than a start needs, so no surface can be made until it is reset.
  plat::FailNextSurfaceCreations(1000);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(pGlobalData, nullptr);
  plat::FailNextSurfaceCreations(0);
  EXPECT_EQ(plat::LiveSurfaceCount(), 0);
  // The failed start must not spoil the process: with surfaces available again, the same call
  // succeeds.
  ASSERT_EQ(Start(), 1);
}

// The check on the window comes before the settings are touched, so no file appears.
TEST_F(DisplayTest, ANullWindowFailsAtOnce) {
  EXPECT_EQ(PC3DInitialise(nullptr, 800, 600, 16, 1, 0, 0), 0);
  EXPECT_EQ(pGlobalData, nullptr);
  EXPECT_FALSE(temp.Exists("DirectX.ini"));
}

// The need is two buffers at the mode's depth, plus two bytes a pixel when the last argument is 1.
// For 800 x 600 x 16 that is 2 * 960000 + 960000 = 2880000; for 1600 x 1200 x 32 it is 2 * 7680000
// + 3840000 = 19200000.
TEST(DisplayMemory, NeedOfAMode) {
  EXPECT_EQ(DisplayMemoryNeed(800, 600, 16, 1), 2880000u);
  EXPECT_EQ(DisplayMemoryNeed(640, 480, 32, 0), 2457600u);
  EXPECT_EQ(DisplayMemoryNeed(1600, 1200, 32, 1), 19200000u);
}

// The default choice over what enumeration found.
struct ChoiceCase {
  const char* name;
  // Each entry gives the driver's number of devices, whether its second device is hardware, and
  // its video memory in bytes.
  std::vector<DriverSummary> drivers;
  std::uint32_t need;
  // running counts devices across all drivers. The second device of driver 1, after a driver with
  // three, is 3 + 1 = 4.
  int driver, running;
};

// A second driver is preferred to the first even when its only device is not hardware. Within the
// driver, the second device is taken only if it is hardware and the memory is greater than the
// need; equal memory is not enough.
TEST(DefaultChoice, ByDriversDevicesAndMemory) {
  const std::uint32_t mb = 1u << 20;
  const ChoiceCase cases[] = {
      {"software then hardware with room", {{2, true, 8 * mb}}, 2880000, 0, 1},
      {"second device not hardware", {{2, false, 8 * mb}}, 2880000, 0, 0},
      {"one device", {{1, false, 8 * mb}}, 2880000, 0, 0},
      {"second driver with a hardware second device", {{3, false, 0}, {2, true, 8 * mb}}, 2880000, 1, 4},
      {"the same without room", {{3, false, 0}, {2, true, 2 * mb}}, 2880000, 1, 3},
      {"second driver with one device", {{3, false, 0}, {1, false, 8 * mb}}, 2880000, 1, 3},
      {"need equal to the memory", {{2, true, 2880000}}, 2880000, 0, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The -1 values are no valid choice, so an output left unset fails the comparison.
    int driver = -1, index = -1, running = -1;
    DefaultChoice(c.drivers, c.need, driver, index, running);
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(running, c.running);
  }
}

TEST_F(DisplayTest, IniValueConventions) {
  // The largest number can be written, and appears unsigned in the file, but reading it back
  // counts as a failure, just like an absent key.
  ASSERT_TRUE(WriteIniNumber("S", "minus", 0xFFFFFFFFu));
  EXPECT_EQ(plat::GetProfileString(IniPath(), "S", "minus", ""), "4294967295");
  std::uint32_t v = 7;
  EXPECT_FALSE(ReadIniNumber("S", "minus", v));
  EXPECT_FALSE(ReadIniNumber("S", "absent", v));
  ASSERT_TRUE(WriteIniNumber("S", "n", 42));
  EXPECT_TRUE(ReadIniNumber("S", "n", v));
  EXPECT_EQ(v, 42u);
  Guid g;
  // The bytes run from 0xF0 to 0xFF, all with the top bit set, so a sign error in writing or
  // reading them would show.
  for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  ASSERT_TRUE(WriteIniGuid("S", "P_", g));
  Guid back;
  ASSERT_TRUE(ReadIniGuid("S", "P_", back));
  EXPECT_EQ(back, g);
  // A default Guid can be written but does not read back as a value, and the failed read leaves
  // the caller's Guid as it was.
  ASSERT_TRUE(WriteIniGuid("S", "Z_", Guid{}));
  EXPECT_FALSE(ReadIniGuid("S", "Z_", back));
  EXPECT_EQ(back, g);
}

TEST_F(DisplayTest, ModesOfTheDriverByFilter) {
  ASSERT_EQ(Start(), 1);
  DisplayDriver* driver = CurrentDriver();
  GrowArray<plat::SurfaceDesc> modes;
  // The limits on width and height include their ends, as the first mode is 800 wide and the last
  // 1600. The final argument is a mask of depths, in which 2 stands for 16 bits.
  driver->GetModes(modes, 800, 1600, 600, 1280, 0xA);
  ASSERT_EQ(modes.GetCount(), 8);
  EXPECT_EQ(modes.At(0)->width, 800u);
  EXPECT_EQ(modes.At(7)->width, 1600u);
  driver->GetModes(modes, 0, 100000, 0, 100000, 2);
  for (int i = 0; i < modes.GetCount(); ++i) EXPECT_EQ(modes.At(i)->format.bitCount, 16u);
  EXPECT_EQ(modes.GetCount(), 5);
  // No listed width lies between 801 and 1023. The array still held five modes, so a count of 0
  // also shows that each call empties it first.
  driver->GetModes(modes, 801, 1023, 0, 100000, 0xF);
  EXPECT_EQ(modes.GetCount(), 0);
  EXPECT_TRUE(driver->HasMode(800, 600, 16));
  EXPECT_FALSE(driver->HasMode(800, 600, 24));
  // 64 MB of video memory plus the desktop, rounded up to whole MB.
  EXPECT_EQ(driver->GetVideoMemory(), 66u << 20);
  EXPECT_TRUE(driver->GetHardwareCaps()->caps & plat::DDCAPS_BLT);
  EXPECT_TRUE(driver->GetHardwareCaps()->caps & plat::DDCAPS_BLTSTRETCH);
}

TEST_F(DisplayTest, TextureFormatsAreSortedAndChosenByDepthAndAlpha) {
  ASSERT_EQ(Start(), 1);
  Device3D* device = CurrentDevice();
  // The formats the device lists but cannot draw from are left out.
  ASSERT_EQ(device->textureFormats.GetCount(), 3);
  EXPECT_EQ(*device->textureFormats.At(0), plat::FormatRGB565());
  EXPECT_EQ(*device->textureFormats.At(1), plat::FormatARGB4444());
  EXPECT_EQ(*device->textureFormats.At(2), plat::FormatARGB8888());
  EXPECT_TRUE(device->HasTextureFormat(plat::FormatARGB4444()));
  EXPECT_FALSE(device->HasTextureFormat(plat::FormatARGB1555()));
  EXPECT_FALSE(device->HasTextureFormat(plat::FormatXRGB8888()));
  // Without alpha, the depths 8, 16 and 24 all lead to RGB 5-6-5, and 16 + 256 gives the same
  // result as 16. With alpha at 16 bits the width must match exactly: 4 finds ARGB 4-4-4-4, while
  // 1 and 8 find nothing.
  struct {
    int bits, alpha;
    int found;
    plat::PixelFormat format;
  } cases[] = {{16, 0, 1, plat::FormatRGB565()},   {24, 0, 1, plat::FormatRGB565()},
               {8, 0, 1, plat::FormatRGB565()},    {16, 1, 0, plat::PixelFormat{}},
               {16, 4, 1, plat::FormatARGB4444()}, {16 + 256, 0, 1, plat::FormatRGB565()},
               {16, 8, 0, plat::PixelFormat{}}};
  for (const auto& c : cases) {
    // The trace joins both inputs in one number: 16 bits with 4 of alpha shows as 1604.
    SCOPED_TRACE(c.bits * 100 + c.alpha);
    plat::PixelFormat out;
    EXPECT_EQ(ChooseTextureFormat(c.bits, c.alpha, out), c.found);
    if (c.found) {
      EXPECT_EQ(out, c.format);
    }
  }
  EXPECT_TRUE(device->CanRenderAtDepth(16));
  EXPECT_TRUE(device->CanRenderAtDepth(32));
  EXPECT_FALSE(device->CanRenderAtDepth(24));
  EXPECT_FALSE(device->CanRenderAtDepth(15));
}

// The shift is the position of the lowest set bit and the width the length of the run that starts
// there. 0x07E0 has bits 5 to 10, so 5 and 6; 0x0F0F has a gap, and only its lower four bits
// count. An empty mask gives 0 for both.
TEST(MaskBits, ShiftAndWidth) {
  const struct {
    std::uint32_t mask;
    int shift, width;
  } cases[] = {{0xF800, 11, 5}, {0x07E0, 5, 6}, {0x8000, 15, 1}, {0, 0, 0}, {0xFF000000u, 24, 8}, {0x0F0F, 0, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(MaskShift(c.mask), c.shift) << c.mask;
    EXPECT_EQ(MaskWidth(c.mask), c.width) << c.mask;
  }
}

TEST_F(DisplayTest, DitheringAndFilteringReachTheDevice) {
  // The settings changed here are globals, so they are put back when the test ends, even if an
  // ASSERT leaves it early.
  const Restore<int> dithering(rend3d_dithering);
  const Restore<std::uint8_t[3]> filters(textureFilter);
  ASSERT_EQ(Start(), 1);
  std::uint32_t v = 0;
  ASSERT_TRUE(SetDithering(1));
  PC3DGetDevice()->GetRenderState(26, v);
  EXPECT_EQ(v, 1u);
  ASSERT_TRUE(SetBilinearFiltering(0, 1));
  PC3DGetDevice()->GetTextureStageState(0, 16, v);
  EXPECT_EQ(v, 2u);
  PC3DGetDevice()->GetTextureStageState(0, 17, v);
  EXPECT_EQ(v, 2u);
  // Switching the filter off gives 1 in all three remembered values, where switching it on sent 2
  // to the device.
  ASSERT_TRUE(SetBilinearFiltering(0, 0));
  EXPECT_EQ(textureFilter[0], 1);
  EXPECT_EQ(textureFilter[1], 1);
  EXPECT_EQ(textureFilter[2], 1);
  // A stage the device has not: the first call fails and the second is not made.
  EXPECT_FALSE(SetBilinearFiltering(3, 1));
  Matrix4 m = identityMatrix, back;
  // One element that differs from the identity is enough to show that the view matrix went to the
  // device and came back in the same layout.
  m.e[12] = 5;
  ASSERT_TRUE(CurrentDevice()->SetTransform(plat::TRANSFORM_VIEW, m));
  EXPECT_EQ(CurrentDevice()->GetTransform(plat::TRANSFORM_VIEW, back), 1);
  EXPECT_EQ(back.e[12], 5);
  EXPECT_TRUE(CurrentDevice()->BeginScene());
  EXPECT_TRUE(CurrentDevice()->EndScene());
}

}  // namespace
