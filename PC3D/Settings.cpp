// The device settings file DirectX.ini and the "Choose Driver" dialog.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PC3D/PC3D.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/wstr.h"

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kDrivers = "DirectDrawDrivers";
// The default handed to the file read for a missing key. It is 0xFFFFFFFF in decimal, the value
// ReadIniNumber reports as a failure.
constexpr const char* kMissing = "4294967295";

std::string Section(const char* stem, int n) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s_%02d", stem, n);
  return buffer;
}

// With an empty `what` this gives the prefix for a device's GUID keys: device 3 gives
// "3DDevice_03_", and the GUID functions append "GUID_DATA1" and so on.
std::string DeviceKey(int n, const char* what) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "3DDevice_%02d_%s", n, what);
  return buffer;
}

// While the file is written afresh, its keys gather here in order and go to
// the file a section at a time; reads see them.
struct GatheredKey {
  std::string section, key, value;
};
// Null except while DriverList::WriteIni builds the file; it then points at a vector local to that
// call, so it must be cleared before the call returns.
std::vector<GatheredKey>* gathered = nullptr;

// Searches from the newest entry back, so a key written twice reads as its last value. Section and
// key compare without regard to case. The pointer is into the vector and holds only until the next
// key is gathered.
const GatheredKey* Gathered(const char* section, const char* key) {
  if (!gathered || !section || !key) return nullptr;
  const auto same = [](const std::string& a, const char* b) {
    return std::equal(a.begin(), a.end(), b, b + std::strlen(b), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  };
  for (auto k = gathered->rbegin(); k != gathered->rend(); ++k)
    if (same(k->section, section) && same(k->key, key)) return &*k;
  return nullptr;
}

// Writes the gathered keys, one replacement of the file per section.
bool WriteGathered(const std::vector<GatheredKey>& keys) {
  // Sections are written in the order they first appeared, and keys within a section in the order
  // they were gathered.
  std::vector<std::string> sections;
  for (const GatheredKey& k : keys)
    if (std::find(sections.begin(), sections.end(), k.section) == sections.end()) sections.push_back(k.section);
  for (const std::string& section : sections) {
    std::vector<plat::ProfileWrite> writes;
    // The writes borrow the text of the values, so `keys` must stay unchanged until the call below
    // has finished.
    for (const GatheredKey& k : keys)
      if (k.section == section) writes.push_back({k.key, k.value.c_str()});
    // Stops at the first section that fails; the sections before it stay written.
    if (!plat::WritePrivateProfileKeys(section.c_str(), writes, IniPath())) return false;
  }
  return true;
}

std::string ReadText(const char* section, const char* key, std::size_t size) {
  // `size` counts the terminator, as it does for the file read below: 260 gives at most 259
  // characters from either source.
  if (const GatheredKey* k = Gathered(section, key)) return k->value.substr(0, size ? size - 1 : 0);
  std::string out(size, '\0');
  const std::uint32_t n = plat::GetPrivateProfileString(section, key, "", out.data(), static_cast<std::uint32_t>(size),
                                                        IniPath());
  // Cuts the buffer to the characters actually read, dropping the zero filling. A missing key
  // gives an empty string, which callers take as absent.
  out.resize(n);
  return out;
}

bool WriteText(const char* section, const char* key, const std::string& value) {
  if (gathered) {
    // Refused as the file would refuse it.
    if (!plat::IniEdit("", section, key, value.c_str())) return false;
    gathered->push_back({section, key, value});
    return true;
  }
  return plat::WritePrivateProfileString(section, key, value.c_str(), IniPath());
}

// An unsigned decimal number; false for anything else (a value that does not convert is 0).
std::uint32_t ToNumber(const std::string& text) {
  // Wider than the result, so the step that passes 32 bits can be seen before it wraps. Reading
  // stops at the first character that is not a digit: "16abc" gives 16, while "-1" and "" give 0.
  // Anything above 0xFFFFFFFF is held at that value, which ReadIniNumber refuses.
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// The path is built again on each call, so it follows the home folder. The reference is to one
// shared string that the next call assigns again.
const std::string& IniPath() {
  static std::string path;
  path = plat::HomeFolder() + "DirectX.ini";
  return path;
}

int IniFileExists() {
  std::FILE* f = plat::OpenNativeFile(IniPath(), "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

// Fails for a missing key, an empty value and any number of 4294967295 or more. In the last case,
// as for a missing key, `out` has already been set to 0xFFFFFFFF, so callers must test the result
// before using it.
int ReadIniNumber(const char* section, const char* key, std::uint32_t& out) {
  char buffer[20];
  plat::GetPrivateProfileString(section, key, kMissing, buffer, sizeof buffer, IniPath());
  const GatheredKey* g = Gathered(section, key);
  // A gathered value takes the place of the one in the file and is cut to 19 characters, the
  // length the buffer allows.
  const std::string text = g ? g->value.substr(0, sizeof buffer - 1) : std::string(buffer);
  if (text.empty()) return 0;
  out = ToNumber(text);
  return out != 0xFFFFFFFFu;
}

// Writing 0xFFFFFFFF, which is also what -1 becomes when cast, stores a number that ReadIniNumber
// later treats as missing.
int WriteIniNumber(const char* section, const char* key, std::uint32_t value) {
  return WriteText(section, key, std::to_string(value));
}

// Rebuilds the 16 bytes from eleven numbers, and any one missing fails the whole read. `out` is
// assigned only at the end, so a failure leaves the caller's value alone.
int ReadIniGuid(const char* section, const char* prefix, Guid& out) {
  Guid g;
  const std::string p = prefix;
  const std::string keys[3] = {p + "GUID_DATA1", p + "GUID_DATA2", p + "GUID_DATA3"};
  std::uint32_t v = 0;
  if (!ReadIniNumber(section, keys[0].c_str(), v)) return 0;
  // The first number fills bytes 0 to 3, lowest byte first: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) g.bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
  for (int part = 1; part < 3; ++part) {
    if (!ReadIniNumber(section, keys[part].c_str(), v)) return 0;
    // Part 1 lands in bytes 4 and 5 and part 2 in bytes 6 and 7, again lowest byte first.
    g.bytes[2 + part * 2] = static_cast<std::uint8_t>(v);
    g.bytes[3 + part * 2] = static_cast<std::uint8_t>(v >> 8);
  }
  for (int i = 0; i < 8; ++i) {
    char key[64];
    std::snprintf(key, sizeof key, "%sGUID_DATA4_%02d", prefix, i + 1);
    if (!ReadIniNumber(section, key, v)) return 0;
    g.bytes[8 + i] = static_cast<std::uint8_t>(v);
  }
  // A GUID equal to a default one counts as none stored.
  if (g == Guid{}) return 0;
  out = g;
  return 1;
}

// The counterpart of ReadIniGuid, with the same key names and byte order. It stops at the first
// key refused, and the keys before it stay written.
int WriteIniGuid(const char* section, const char* prefix, const Guid& guid) {
  const std::string p = prefix;
  const std::uint8_t* b = guid.bytes;
  // The top byte is widened to unsigned before its shift, because a byte of 0x80 or more moved up
  // 24 bits does not fit a signed int.
  const std::uint32_t data1 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  if (!WriteIniNumber(section, (p + "GUID_DATA1").c_str(), data1) ||
      !WriteIniNumber(section, (p + "GUID_DATA2").c_str(), static_cast<std::uint32_t>(b[4] | (b[5] << 8))) ||
      !WriteIniNumber(section, (p + "GUID_DATA3").c_str(), static_cast<std::uint32_t>(b[6] | (b[7] << 8))))
    return 0;
  for (int i = 0; i < 8; ++i) {
    char key[64];
    std::snprintf(key, sizeof key, "%sGUID_DATA4_%02d", prefix, i + 1);
    if (!WriteIniNumber(section, key, b[8 + i])) return 0;
  }
  return 1;
}

// Splits text such as "640X480X16" at each capital X into width, height and bits. The outputs are
// set only when three parts were found; anything after the third is ignored.
int ReadIniResolution(const char* section, const char* key, int& w, int& h, int& bits) {
  const std::string text = ReadText(section, key, 260);
  if (text.empty()) return 0;
  std::uint32_t parts[3];
  int found = 0;
  std::size_t i = 0;
  // Runs of X are skipped first, so "640XX480X16" reads the same as "640X480X16". `i` is left on
  // the X that ended a part, and the next round steps over it.
  while (found < 3) {
    while (i < text.size() && text[i] == 'X') ++i;
    if (i >= text.size()) break;
    const std::size_t end = text.find('X', i);
    parts[found++] = ToNumber(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
    if (end == std::string::npos) break;
    i = end;
  }
  if (found < 3) return 0;
  w = static_cast<int>(parts[0]);
  h = static_cast<int>(parts[1]);
  bits = static_cast<int>(parts[2]);
  return 1;
}

int WriteIniResolution(const char* section, const char* key, int w, int h, int bits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%dX%dX%d", w, h, bits);
  return WriteText(section, key, buffer);
}

// Matches the option anywhere in the command line, letter case included. DriverList::WriteIni then
// makes no default choice, which leads to the dialog.
int ChooseSettingsRequested() {
  return plat::WideToUtf8(plat::GetCommandLineW()).find("-choosesettings") != std::string::npos;
}

int ReadSelectedDriver(std::uint32_t& out) { return ReadIniNumber(kSettings, "SelectedDirectDrawDriver", out); }
int ReadSelected3DDevice(std::uint32_t& out) { return ReadIniNumber(kSettings, "Selected3DDevice", out); }
int ReadDriverDeviceCount(int driver, std::uint32_t& out) {
  return ReadIniNumber(Section("DirectDrawDriver", driver).c_str(), "NumberOf3DDevices", out);
}
int WriteSelected3DDevice(std::uint32_t device) { return WriteIniNumber(kSettings, "Selected3DDevice", device); }

// `running_device` is shared by all drivers of the file. If the first driver has two devices they
// are numbered 0 and 1, and the next driver's first device is 2. A driver without devices answers
// 0, which makes the whole DriverList::WriteIni fail.
int DisplayDriver::WriteIni(const char* section, int& running_device) {
  if (devices.empty()) return 0;
  if (!WriteText(section, "DriverName", name) || !WriteText(section, "DriverDescription", description)) return 0;
  // The GUID keys are left out for a driver without one; CreateSelectedDriver then passes a null
  // GUID.
  if (hasGuid && !WriteIniGuid(section, "Driver", guid)) return 0;
  if (!WriteIniNumber(section, "NumberOfScreenResolutions", static_cast<std::uint32_t>(modes.size())) ||
      !WriteIniNumber(section, "NumberOf3DDevices", static_cast<std::uint32_t>(devices.size())))
    return 0;
  for (Device3D* d : devices) {
    const std::string prefix = DeviceKey(running_device, "");
    if (!WriteText(section, DeviceKey(running_device, "Name").c_str(), d->name) ||
        !WriteText(section, DeviceKey(running_device, "Description").c_str(), d->description) ||
        !WriteIniGuid(section, prefix.c_str(), d->guid))
      return 0;
    ++running_device;
  }
  // Modes are numbered within their driver from 0, with three digits: "ScreenResolution_000" comes
  // first.
  for (std::size_t i = 0; i < modes.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "ScreenResolution_%03d", static_cast<int>(i));
    if (!WriteIniResolution(section, key, static_cast<int>(modes[i].width), static_cast<int>(modes[i].height),
                            static_cast<int>(modes[i].format.bitCount)))
      return 0;
  }
  return 1;
}

// Builds the settings file afresh: enumerate, choose, delete the old file, then write. The choice
// comes before the file is touched.
int DriverList::WriteIni(std::uint32_t memory_need) {
  if (!Enumerate()) return 0;
  // `index` is the device's place within its driver and `running` its place over all drivers. The
  // file stores `running`; the choice kept in memory uses `index`. If all stay -1, ChooseSettings
  // asks the user.
  int driver = -1, index = -1, running = -1;
  if (!ChooseSettingsRequested() && !drivers.empty()) {
    std::vector<DriverSummary> summary;
    // The second device is looked at only when there are at least two.
    for (DisplayDriver* d : drivers)
      summary.push_back(
          {static_cast<int>(d->devices.size()), d->devices.size() >= 2 && d->devices[1]->IsHardware(), d->videoMemory});
    DefaultChoice(summary, memory_need, driver, index, running);
  }
  plat::DeleteFile(IniPath());
  std::remove(IniPath().c_str());
  if (drivers.empty()) return 0;
  // Written straight to the file, since nothing is being gathered yet. This shows whether the file
  // can be written, and it also creates the file and the driver count that ReadIniDriverList needs
  // if the dialog opens.
  if (!WriteIniNumber(kDrivers, "NumberOfDirectDrawDrivers", static_cast<std::uint32_t>(drivers.size()))) {
    // An unwritable file: the choice is kept in memory for this start.
    chosenDriver = driver;
    chosenDevice = index;
    windowed = 0;
    return 1;
  }
  // The rest of the file gathers in memory and is written a section at a
  // time, not a key at a time.
  std::vector<GatheredKey> keys;
  gathered = &keys;
  const auto write_rest = [&] {
    int running_device = 0;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      const std::string section = Section("DirectDrawDriver", static_cast<int>(i));
      if (!WriteText(kDrivers, section.c_str(), drivers[i]->name)) return 0;
      if (!drivers[i]->WriteIni(section.c_str(), running_device)) return 0;
    }
    // Only after the loop, which still reads the drivers. The dialog does not need them: it lists
    // what was gathered, read back through ReadText and ReadIniNumber.
    FreeDrivers();
    if (!ChooseSettings(driver, running, 0)) return 0;
    return WriteIniResolution(kSettings, "SelectedResolution", 640, 480, 16) &&
                   WriteText(kSettings, "UseSelectedResolution", "0")
               ? 1
               : 0;
  };
  const int made = write_rest();
  // Cleared whether or not the writing succeeded, before `keys` goes out of scope. If write_rest
  // failed, none of the gathered keys reaches the file.
  gathered = nullptr;
  return made && WriteGathered(keys) ? 1 : 0;
}

// Makes a new driver object that the caller owns, or null. A choice held in memory wins over the
// file, and if it is out of range the file is not tried instead.
DisplayDriver* DriverList::CreateSelectedDriver() {
  auto* driver = new DisplayDriver;
  int ok = 0;
  if (chosenDriver != -1) {
    if (chosenDriver >= 0 && chosenDriver < static_cast<int>(drivers.size())) {
      const DisplayDriver* d = drivers[static_cast<std::size_t>(chosenDriver)];
      ok = driver->Initialise(hwnd, d->name.c_str(), d->description.c_str(), d->hasGuid ? &d->guid : nullptr);
    }
  } else if (IniFileExists()) {
    std::uint32_t number = 0;
    // The number comes from a file that can be edited, so it is bounded before it is made into a
    // section name.
    if (ReadSelectedDriver(number) && number < kMaxDrivers) {
      const std::string section = Section("DirectDrawDriver", static_cast<int>(number));
      const std::string n = ReadText(section.c_str(), "DriverName", 260);
      const std::string d = ReadText(section.c_str(), "DriverDescription", 260);
      Guid g;
      const bool has_guid = ReadIniGuid(section.c_str(), "Driver", g);
      // Name and description must both be present; the GUID may be absent.
      if (!n.empty() && !d.empty()) ok = driver->Initialise(hwnd, n.c_str(), d.c_str(), has_guid ? &g : nullptr);
    }
  }
  if (ok) return driver;
  delete driver;
  return nullptr;
}

// Gets the chosen device's GUID from memory or from the file, then looks it up among the devices
// of the driver passed in. The result comes from that driver and not from the list, so the pointer
// suits the driver in use.
Device3D* DriverList::FindSelectedDevice(DisplayDriver* driver) {
  if (!driver) return nullptr;
  Guid g;
  bool have = false;
  // In memory `chosenDevice` counts within the chosen driver, so it indexes that driver's devices
  // directly. The number in the file counts over all drivers and is used only to form the key.
  if (chosenDevice != -1) {
    if (chosenDriver >= 0 && chosenDriver < static_cast<int>(drivers.size())) {
      const DisplayDriver* d = drivers[static_cast<std::size_t>(chosenDriver)];
      if (chosenDevice >= 0 && chosenDevice < static_cast<int>(d->devices.size())) {
        g = d->devices[static_cast<std::size_t>(chosenDevice)]->guid;
        have = true;
      }
    }
  } else if (IniFileExists()) {
    std::uint32_t number = 0, device = 0;
    if (ReadSelectedDriver(number) && ReadSelected3DDevice(device) && number < kMaxDrivers &&
        device < kMaxDrivers * kMaxDevices) {
      const std::string section = Section("DirectDrawDriver", static_cast<int>(number));
      have = ReadIniGuid(section.c_str(), DeviceKey(static_cast<int>(device), "").c_str(), g);
    }
  }
  return have ? driver->FindDevice(&g) : nullptr;
}

// Returns -1 when there is no file, no driver count or no room, and otherwise the number of
// drivers read, which may be 0. During a rebuild the reads see the gathered keys too.
int ReadIniDriverList(ChooserData& data, int maximum) {
  if (maximum <= 0 || !IniFileExists()) return -1;
  std::uint32_t count = 0;
  if (!ReadIniNumber(kDrivers, "NumberOfDirectDrawDrivers", count)) return -1;
  const int n = static_cast<int>(std::min<std::uint32_t>(count, static_cast<std::uint32_t>(maximum)));
  data.drivers.clear();
  int running = 0;
  for (int i = 0; i < n; ++i) {
    const std::string section = Section("DirectDrawDriver", i);
    ChooserDriver d;
    d.name = ReadText(section.c_str(), "DriverName", kNameLength);
    d.description = ReadText(section.c_str(), "DriverDescription", kNameLength);
    std::uint32_t devices = 0;
    // An incomplete driver ends the list; the complete ones before it are kept.
    if (d.name.empty() || d.description.empty() || !ReadIniNumber(section.c_str(), "NumberOf3DDevices", devices)) break;
    // The file's own numbering runs on, whatever this driver's entries hold.
    const int listed = static_cast<int>(std::min<std::uint32_t>(devices, 64));
    for (int k = 0; k < listed; ++k, ++running) {
      // Devices beyond the limit are passed over, but `running` still advances so that the next
      // driver's keys are found.
      if (static_cast<int>(d.devices.size()) >= kMaxDevices) continue;
      const std::string name = ReadText(section.c_str(), DeviceKey(running, "Name").c_str(), kNameLength);
      const std::string desc = ReadText(section.c_str(), DeviceKey(running, "Description").c_str(), kNameLength);
      if (name.empty() || desc.empty()) {
        // The break skips the loop's own step, so the rest of this driver's numbers are added
        // here. With 3 devices starting at 0 and the second unreadable, `running` is 1 and `k` is
        // 1, so adding 2 gives 3, the next driver's first number.
        running += listed - k;
        break;
      }
      d.devices.emplace_back(name, desc);
    }
    data.drivers.push_back(std::move(d));
  }
  return static_cast<int>(data.drivers.size());
}

// Shows the two lists and the window box, then stores the answer in `data`. The device is returned
// as a running number, unlike the index that DriverList keeps.
void RunChooserDialog(ChooserData& data) {
  constexpr int kOk = 1, kDriverList = 2000, kDeviceList = 2001, kWindowed = 2002;
  plat::Dialog dialog;
  dialog.title = "Choose Driver";
  dialog.width = 360;
  dialog.height = 110;
  dialog.default_id = kOk;
  plat::DialogControl drivers = plat::DialogControl::Of(kDriverList, plat::DialogControlKind::List);
  for (const ChooserDriver& d : data.drivers) drivers.items.push_back(d.description);
  plat::DialogControl devices = plat::DialogControl::Of(kDeviceList, plat::DialogControlKind::List);
  plat::DialogControl windowed = plat::DialogControl::Of(kWindowed, plat::DialogControlKind::Check, "In a window");
  windowed.checked = data.windowed != 0;
  plat::DialogControl ok = plat::DialogControl::Of(kOk, plat::DialogControlKind::Button, "OK");
  // The dialog gets copies of the controls, so from here on they are reached through Find and not
  // through the local variables.
  dialog.controls = {drivers, devices, windowed, ok};
  // Refills the device list for the driver now selected and puts its selection back to the first
  // entry, since the old place may not exist in the new list. It holds `data` by reference, which
  // lasts as long as the dialog runs.
  auto fill_devices = [&data](plat::Dialog& dlg) {
    const int chosen = dlg.Find(kDriverList)->selection;
    plat::DialogControl* list = dlg.Find(kDeviceList);
    list->items.clear();
    list->selection = 0;
    if (chosen >= 0 && chosen < static_cast<int>(data.drivers.size()))
      for (const auto& dev : data.drivers[static_cast<std::size_t>(chosen)].devices) list->items.push_back(dev.first);
  };
  // Run once by hand so that the first driver shown has its devices before any change is reported.
  fill_devices(dialog);
  dialog.on_change = [fill_devices](plat::Dialog& dlg, int id) {
    if (id == kDriverList) fill_devices(dlg);
  };
  plat::ShowCursor(true);
  plat::RunDialog(pGlobalData ? pGlobalData->hwnd : nullptr, dialog);
  plat::ShowCursor(false);
  // Accepting: the device as a running number over the drivers before the chosen one.
  const int driver = dialog.Find(kDriverList)->selection;
  // Starts as the place within the driver; the loop adds the devices of the drivers before it.
  // With drivers of 2 and 3 devices, the second driver's entry 1 becomes 2 + 1 = 3.
  int device = dialog.Find(kDeviceList)->selection;
  for (int i = 0; i < driver && i < static_cast<int>(data.drivers.size()); ++i)
    device += static_cast<int>(data.drivers[static_cast<std::size_t>(i)].devices.size());
  data.chosenDriver = driver;
  data.chosenDevice = device;
  data.windowed = dialog.Find(kWindowed)->checked ? 1 : 0;
}

// Stores the given choice, or asks when driver and device are both -1. `device` is a running
// number over all drivers. While DriverList::WriteIni is gathering, the three writes go to memory
// with the rest.
int ChooseSettings(int driver, int device, int windowed) {
  ChooserData data;
  data.chosenDriver = driver;
  data.chosenDevice = device;
  data.windowed = windowed;
  if (driver == -1 && device == -1) {
    // Covers both -1, nothing readable, and 0, an empty list; there is nothing to offer in either
    // case.
    if (ReadIniDriverList(data, kChooserDrivers) <= 0) return 0;
    RunChooserDialog(data);
  }
  return WriteIniNumber(kSettings, "SelectedDirectDrawDriver", static_cast<std::uint32_t>(data.chosenDriver)) &&
         WriteIniNumber(kSettings, "Selected3DDevice", static_cast<std::uint32_t>(data.chosenDevice)) &&
         WriteIniNumber(kSettings, "WindowedMode", static_cast<std::uint32_t>(data.windowed));
}

// Asks using the drivers in memory and keeps the answer there, without writing the settings file.
int DriverList::RunChooser() {
  if (drivers.empty()) return 0;
  ChooserData data;
  for (std::size_t i = 0; i < drivers.size() && i < kChooserDrivers; ++i) {
    ChooserDriver d{drivers[i]->name, drivers[i]->description, {}};
    for (std::size_t k = 0; k < drivers[i]->devices.size() && k < kMaxDevices; ++k)
      d.devices.emplace_back(drivers[i]->devices[k]->name, drivers[i]->devices[k]->description);
    data.drivers.push_back(std::move(d));
  }
  RunChooserDialog(data);
  chosenDriver = data.chosenDriver;
  chosenDevice = data.chosenDevice;
  // Turns the running number back into a place within the driver, the reverse of the dialog's sum:
  // 3 less the first driver's 2 devices gives 1. Both use the same `data`, so the limits applied
  // above do not upset the result.
  for (int i = 0; i < chosenDriver; ++i)
    chosenDevice -= static_cast<int>(data.drivers[static_cast<std::size_t>(i)].devices.size());
  windowed = data.windowed;
  return 1;
}
