// Display drivers, their modes and 3D devices, and the list of drivers.
#include <algorithm>
#include <cstring>

#include "PC3D/PC3D.h"
#include "PC3D/Texture.h"

// Builds the list of display drivers and finds out what each can do. DriverList::Enumerate creates
// a DisplayDriver, initialises its interfaces, then has it gather its modes and devices. Each
// Device3D is created briefly on a temporary surface to read its formats, and gets its real
// surface later through AttachRenderTarget. Ownership runs downwards: the list deletes its drivers
// and a driver deletes its devices. DefaultChoice works apart from these, on summaries alone.
DisplayDriver* pCurrentDriver = nullptr;

// ---------------------------------------------------------------- Device3D

Device3D::~Device3D() { Release(); }

// Drops the d3dDevice pointer without releasing it, so a live device must go through Release
// instead.
void Device3D::Clear() {
  if (ownsTarget) delete target;
  owner = nullptr;
  d3dDevice = nullptr;
  guid = Guid{};
  name.clear();
  description.clear();
  target = nullptr;
  ownsTarget = false;
  hardwareDesc = plat::DeviceDesc{};
  emulationDesc = plat::DeviceDesc{};
  modeSwitched = 0;
  zBufferFormats.SetSize(0, -1);
  textureFormats.SetSize(0, -1);
}

void Device3D::Release() {
  if (d3dDevice) d3dDevice->Release();
  d3dDevice = nullptr;
  Clear();
}

// Returns 1 once the probe has filled the format lists, leaving neither device nor surface behind.
// If the probe fails, the owner, GUID and capabilities stay set but the name and lists are not
// filled.
int Device3D::Initialise(DisplayDriver* device_owner, const Guid& device_guid, const std::string& device_name,
                         const std::string& device_description, const plat::DeviceDesc* hardware,
                         const plat::DeviceDesc* emulation) {
  if (!device_owner || !hardware || !emulation) return 0;
  owner = device_owner;
  hardwareDesc = *hardware;
  emulationDesc = *emulation;
  if (!CreateProbeDevice(device_guid)) return 0;
  name = device_name.substr(0, kNameLength - 1);
  description = device_description.substr(0, kNameLength - 1);
  for (const plat::PixelFormat& f : owner->direct3D->EnumZBufferFormats(guid.bytes)) AddZBufferFormat(f);
  // Only the formats the device can draw from are kept.
  for (const plat::PixelFormat& f : d3dDevice->EnumTextureFormats()) {
    plat::RasterFormat drawable;
    if (TextureRasterFormat(f, drawable)) AddTextureFormat(f);
  }
  // The order is bit depth, then alpha mask, then red mask: a 16-bit format without alpha comes
  // before one with alpha, and both before a 32-bit one.
  std::stable_sort(textureFormats.data, textureFormats.data + textureFormats.count,
                   [](const plat::PixelFormat& a, const plat::PixelFormat& b) {
                     if (a.bitCount != b.bitCount) return a.bitCount < b.bitCount;
                     if (a.aMask != b.aMask) return a.aMask < b.aMask;
                     return a.rMask < b.rMask;
                   });
  // The probe surface goes; the probe device stays until the display releases it.
  d3dDevice->Release();
  // Both pointers must end up null: AttachRenderTarget releases a device it still finds and
  // refuses to run while a target is set.
  d3dDevice = nullptr;
  if (ownsTarget) delete target;
  target = nullptr;
  ownsTarget = false;
  return 1;
}

// On success the surface stays in place for Initialise, which frees it after reading the texture
// formats.
int Device3D::CreateProbeDevice(const Guid& device_guid) {
  guid = device_guid;
  if (!owner || target) return 0;
  // Failure is carried in ok rather than returned at once, so a recorded mode switch is undone on
  // both paths.
  int ok = CreateProbeSurface();
  if (ok) {
    d3dDevice = owner->CreateDevice(guid, target->surface);
    ok = d3dDevice != nullptr;
  }
  // The desktop comes back whatever happened.
  if (modeSwitched) {
    owner->directDraw->RestoreDisplayMode();
    owner->directDraw->SetCooperativeLevel(owner->hwnd, plat::COOP_NORMAL);
    modeSwitched = 0;
  }
  if (!ok) {
    if (ownsTarget) delete target;
    target = nullptr;
    ownsTarget = false;
  }
  return ok;
}

// Stays in the desktop mode when the device can draw at its depth. Otherwise it goes to 640x480 at
// the first usable depth of 16, 24 and 32: on an 8-bit desktop, a device that handles 16 and 32
// gets 16. If none fits, the surface is tried in the desktop mode anyway.
int Device3D::CreateProbeSurface() {
  modeSwitched = 0;
  plat::SurfaceDesc desktop;
  if (owner->directDraw->GetDisplayMode(desktop) != plat::DD_OK) return 0;
  if (owner->directDraw->SetCooperativeLevel(owner->hwnd, plat::COOP_NORMAL) != plat::DD_OK) return 0;
  if (!CanRenderAtDepth(static_cast<int>(desktop.format.bitCount))) {
    for (int bits : {16, 24, 32}) {
      if (!CanRenderAtDepth(bits)) continue;
      if (owner->directDraw->SetCooperativeLevel(owner->hwnd, plat::COOP_EXCLUSIVE | plat::COOP_FULLSCREEN) !=
              plat::DD_OK ||
          !owner->SetDisplayMode(640, 480, bits))
        return 0;
      // Set before the surface is made, so CreateProbeDevice restores the desktop even if
      // CreateSurface fails.
      modeSwitched = 1;
      break;
    }
  }
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT;
  d.width = d.height = 50;
  d.caps = plat::CAPS_3DDEVICE | (IsHardware() ? plat::CAPS_VIDEOMEMORY : 0);
  plat::DisplaySurface* s = owner->CreateSurface(d);
  if (!s) return 0;
  target = new Surface;
  target->Attach(s);
  ownsTarget = true;
  return 1;
}

int Device3D::AddZBufferFormat(const plat::PixelFormat& format) { return zBufferFormats.Append(format); }
int Device3D::AddTextureFormat(const plat::PixelFormat& format) { return textureFormats.Append(format); }

// Needs a device whose probe found at least one Z-buffer format and one texture format, and which
// has no target yet. The surface remains the caller's, so Clear will not delete it.
int Device3D::AttachRenderTarget(Surface* surface) {
  if (!owner || !surface || zBufferFormats.GetCount() == 0 || textureFormats.GetCount() == 0 || target) return 0;
  if (d3dDevice) d3dDevice->Release();
  target = surface;
  ownsTarget = false;
  d3dDevice = owner->CreateDevice(guid, surface->surface);
  if (!d3dDevice) {
    target = nullptr;
    return 0;
  }
  return 1;
}

void Device3D::SetDefaultRenderStates() {
  if (!d3dDevice) return;
  SetRenderState(9, 2);  // Gouraud shading
  SetRenderState(8, 3);  // solid fill
  SetRenderState(4, 1);  // perspective-correct textures
  if (pGlobalData && pGlobalData->zBuffer.surface) {
    SetRenderState(7, 1);   // Z test
    SetRenderState(14, 1);  // Z write
  }
}

// The result is the matching capability bit, not 1, so test it against zero. Depths other than 8,
// 16, 24 and 32 give 0.
std::uint32_t Device3D::CanRenderAtDepth(int bits) const {
  std::uint32_t bit = 0;
  switch (bits) {
    case 8:
      bit = plat::BD_8;
      break;
    case 16:
      bit = plat::BD_16;
      break;
    case 24:
      bit = plat::BD_24;
      break;
    case 32:
      bit = plat::BD_32;
      break;
    default:
      return 0;
  }
  return (IsHardware() ? hardwareDesc.renderBitDepths : emulationDesc.renderBitDepths) & bit;
}

int Device3D::HasTextureFormat(const plat::PixelFormat& format) const {
  for (int i = 0; i < textureFormats.GetCount(); ++i)
    if (std::memcmp(textureFormats.At(i), &format, sizeof format) == 0) return 1;
  return 0;
}

// d3dDevice must exist when this or the three setters below are called; unlike the viewport and
// scene calls, they do not test it.
int Device3D::SetRenderState(std::uint32_t state, std::uint32_t value) {
  return d3dDevice->SetRenderState(state, value) == plat::DD_OK;
}
int Device3D::SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
  return d3dDevice->SetTextureStageState(stage, state, value) == plat::DD_OK;
}
int Device3D::SetLightState(std::uint32_t state, std::uint32_t value) {
  return d3dDevice->SetLightState(state, value) == plat::DD_OK;
}
int Device3D::SetTransform(std::uint32_t kind, const Matrix4& matrix) {
  plat::Matrix16 m;
  std::copy(matrix.e, matrix.e + 16, m.begin());
  return d3dDevice->SetTransform(kind, m) == plat::DD_OK;
}
int Device3D::GetTransform(std::uint32_t kind, Matrix4& out) {
  // 1 on success (a getter that reported success as failure helps nobody).
  plat::Matrix16 m;
  if (!d3dDevice || d3dDevice->GetTransform(kind, m) != plat::DD_OK) return 0;
  std::copy(m.begin(), m.end(), out.e);
  return 1;
}
int Device3D::AddViewport(plat::ViewportObject* v) { return d3dDevice && d3dDevice->AddViewport(v) == plat::DD_OK; }
int Device3D::DeleteViewport(plat::ViewportObject* v) {
  return d3dDevice && d3dDevice->DeleteViewport(v) == plat::DD_OK;
}
int Device3D::SetCurrentViewport(plat::ViewportObject* v) {
  return d3dDevice && d3dDevice->SetCurrentViewport(v) == plat::DD_OK;
}
plat::ViewportObject* Device3D::GetCurrentViewport() {
  plat::ViewportObject* v = nullptr;
  if (!d3dDevice || d3dDevice->GetCurrentViewport(&v) != plat::DD_OK) return nullptr;
  // The reference is given back at once, so the caller receives a borrowed pointer and must not
  // release it.
  v->Release();
  return v;
}
int Device3D::BeginScene() { return d3dDevice && d3dDevice->BeginScene() == plat::DD_OK; }
int Device3D::EndScene() { return d3dDevice && d3dDevice->EndScene() == plat::DD_OK; }

// ---------------------------------------------------------------- DisplayDriver

DisplayDriver::~DisplayDriver() {
  // Devices go before the interfaces they were created from.
  FreeModes();
  if (direct3D) direct3D->Release();
  if (directDraw) directDraw->Release();
  direct3D = directDraw = nullptr;
}

int DisplayDriver::CreateInterfaces(const Guid* driver_guid) {
  if (directDraw || direct3D) return 0;
  // The machine has one driver, the primary display driver, which has no GUID.
  if (driver_guid) return 0;
  directDraw = plat::CreateDisplayObject();
  if (!directDraw) return 0;
  // Two pointers to one object need two references, which the destructor gives back one by one.
  directDraw->AddRef();
  direct3D = directDraw;
  return 1;
}

int DisplayDriver::Initialise(plat::Window window, const char* driver_name, const char* driver_description,
                              const Guid* driver_guid) {
  if (!plat::IsWindow(window)) return 0;
  hwnd = window;
  if (!CreateInterfaces(driver_guid)) return 0;
  hasGuid = driver_guid != nullptr;
  if (driver_guid) guid = *driver_guid;
  std::string n = driver_name ? driver_name : "", d = driver_description ? driver_description : "";
  // If either text is missing, both are taken from the driver's own identity, even if the caller
  // supplied the other.
  if (!driver_name || !driver_description) {
    plat::DriverIdentity id;
    directDraw->GetDeviceIdentifier(id);
    n = id.name;
    d = id.description;
  }
  name = n.substr(0, kNameLength - 1);
  description = d.substr(0, kNameLength - 1);
  if (directDraw->GetCaps(&hardwareCaps, &emulationCaps) != plat::DD_OK) return 0;
  // The result is ignored: a failed measurement does not fail the driver.
  MeasureVideoMemory();
  return 1;
}

// Works in bytes and rounds up to whole megabytes. With 8 MB video, 16 MB non-local and 24 MB
// texture memory, x drops to 8 MB, equals t, and t stays 8 MB. A 1024x768 desktop at 16 bits adds
// 1.5 MB, and 9.5 MB is stored as 10 MB.
int DisplayDriver::MeasureVideoMemory() {
  std::uint32_t t = 0, n = 0, x = 0, free = 0;
  if (directDraw->GetAvailableVidMem(plat::CAPS_VIDEOMEMORY, t, free) != plat::DD_OK ||
      directDraw->GetAvailableVidMem(plat::CAPS_NONLOCALVIDMEM, n, free) != plat::DD_OK ||
      directDraw->GetAvailableVidMem(plat::CAPS_TEXTURE, x, free) != plat::DD_OK)
    return 0;
  // Unsigned arithmetic, kept from wrapping below zero.
  if (n != 0) x = x > n ? x - n : 0;
  if (x != t) t = t > x ? t - x : t;
  if (!hasGuid) {
    plat::SurfaceDesc mode;
    if (directDraw->GetDisplayMode(mode) != plat::DD_OK) return 0;
    t += mode.width * mode.height * (mode.format.bitCount / 8);
  }
  constexpr std::uint64_t kMb = 1048576;
  // Done in 64 bits because adding almost a megabyte could wrap a 32-bit total. The cap is the
  // largest whole number of megabytes that 32 bits can hold.
  videoMemory = static_cast<std::uint32_t>(std::min<std::uint64_t>((t + kMb - 1) / kMb * kMb, 0xFFF00000u));
  return 1;
}

int DisplayDriver::AddMode(const plat::SurfaceDesc& mode) {
  if (static_cast<int>(modes.size()) >= kMaxModes) return 0;
  modes.push_back(mode);
  return 1;
}

int DisplayDriver::EnumerateModes() {
  for (const plat::SurfaceDesc& m : directDraw->EnumDisplayModes())
    if (!AddMode(m)) break;
  return 1;
}

// On success the driver owns the device and will delete it; on 0 the caller still does.
int DisplayDriver::AddDevice(Device3D* device) {
  if (!device || static_cast<int>(devices.size()) >= kMaxDevices) return 0;
  devices.push_back(device);
  return 1;
}

int DisplayDriver::EnumerateDevices() {
  for (const auto& info : direct3D->EnumDevices()) {
    Guid g;
    std::memcpy(g.bytes, info.guid, 16);
    if (wantedGuid && !(g == *wantedGuid)) continue;
    plat::DeviceDesc hw, em;
    direct3D->GetDeviceDesc(info.guid, &hw, &em);
    pCurrentDriver = this;
    auto* device = new Device3D;
    device->Clear();
    // The result is not checked, so a device whose probe failed is still listed; its empty format
    // lists make AttachRenderTarget refuse it.
    device->Initialise(this, g, info.name, info.description, &hw, &em);
    if (!AddDevice(device)) {
      delete device;
      break;
    }
    if (wantedGuid) break;
  }
  return 1;
}

// Passes the filter to EnumerateDevices through wantedGuid and expects the device list to be empty
// on entry. The one device found leaves the list without being deleted, so the caller takes it
// over.
Device3D* DisplayDriver::FindDevice(const Guid* wanted) {
  if (!wanted) return nullptr;
  wantedGuid = wanted;
  EnumerateDevices();
  wantedGuid = nullptr;
  if (devices.size() != 1) return nullptr;
  Device3D* d = devices.front();
  devices.clear();
  return d;
}

int DisplayDriver::HasMode(int w, int h, int bits) const {
  for (const plat::SurfaceDesc& m : modes)
    if (static_cast<int>(m.format.bitCount) == bits && static_cast<int>(m.width) == w &&
        static_cast<int>(m.height) == h)
      return 1;
  return 0;
}

// Size limits are inclusive. The mask takes 1 for 8 bits, 2 for 16, 4 for 24 and 8 for 32, so 10
// selects 16-bit and 32-bit modes; any other depth has no bit and is left out.
void DisplayDriver::GetModes(GrowArray<plat::SurfaceDesc>& out, std::uint32_t min_w, std::uint32_t max_w,
                             std::uint32_t min_h, std::uint32_t max_h, std::uint32_t depth_mask) const {
  out.SetSize(0, -1);
  for (const plat::SurfaceDesc& m : modes) {
    if (m.width < min_w || m.width > max_w || m.height < min_h || m.height > max_h) continue;
    std::uint32_t bit = 0;
    switch (m.format.bitCount) {
      case 8:
        bit = 1;
        break;
      case 16:
        bit = 2;
        break;
      case 24:
        bit = 4;
        break;
      case 32:
        bit = 8;
        break;
      default:
        break;
    }
    if (bit & depth_mask) out.Append(m);
  }
}

int DisplayDriver::SetDisplayMode(int w, int h, int bits) {
  const std::uint32_t vga = (w == 320 && h == 200 && bits == 8) ? 1 : 0;
  return directDraw && directDraw->SetDisplayMode(w, h, bits, 0, vga) == plat::DD_OK;
}

// Also deletes the devices, so pointers to them end here too.
void DisplayDriver::FreeModes() {
  modes.clear();
  FreeDevices();
}

void DisplayDriver::FreeDevices() {
  for (Device3D* d : devices) delete d;
  devices.clear();
}

plat::DisplaySurface* DisplayDriver::CreateSurface(const plat::SurfaceDesc& desc) {
  plat::DisplaySurface* s = nullptr;
  if (!directDraw || directDraw->CreateSurface(desc, &s) != plat::DD_OK) return nullptr;
  return s;
}

plat::DisplayPalette* DisplayDriver::CreatePalette(std::uint32_t palette_flags, const plat::PaletteEntry* entries) {
  plat::DisplayPalette* p = nullptr;
  if (!directDraw || directDraw->CreatePalette(palette_flags, entries, &p) != plat::DD_OK) return nullptr;
  return p;
}

plat::DeviceObject* DisplayDriver::CreateDevice(const Guid& device_guid, plat::DisplaySurface* surface) {
  plat::DeviceObject* d = nullptr;
  if (!direct3D || direct3D->CreateDevice(device_guid.bytes, surface, &d) != plat::DD_OK) return nullptr;
  return d;
}

plat::LightObject* DisplayDriver::CreateLight() { return direct3D ? plat::CreateLightObject() : nullptr; }
plat::MaterialObject* DisplayDriver::CreateMaterial() { return direct3D ? plat::CreateMaterialObject() : nullptr; }
plat::ViewportObject* DisplayDriver::CreateViewport() { return direct3D ? plat::CreateViewportObject() : nullptr; }

// ---------------------------------------------------------------- DriverList

DriverList::~DriverList() { Clear(); }

int DriverList::Add(DisplayDriver* driver) {
  if (!driver || static_cast<int>(drivers.size()) >= kMaxDrivers) return 0;
  drivers.push_back(driver);
  return 1;
}

// Returns 0 only without a window. A driver that fails a step is deleted and the result is still
// 1, so look at the list to learn whether one was added.
int DriverList::Enumerate() {
  if (!hwnd) return 0;
  // The machine's one display driver.
  auto* driver = new DisplayDriver;
  if (!driver->Initialise(hwnd, nullptr, nullptr, nullptr) || !driver->EnumerateModes() ||
      !driver->EnumerateDevices() || !Add(driver)) {
    delete driver;
  }
  return 1;
}

void DriverList::FreeDrivers() {
  for (DisplayDriver* d : drivers) delete d;
  drivers.clear();
}

void DriverList::Clear() {
  FreeDrivers();
  chosenDriver = chosenDevice = -1;
  windowed = 0;
}

// Prefers the second driver when there is one, and the chosen driver's second device only if that
// is hardware and memory_need is below, not equal to, the video memory. running_device counts
// across drivers: if the first has 3 devices and device 1 of the second is picked, it is 1 + 3 =
// 4.
void DefaultChoice(const std::vector<DriverSummary>& list, std::uint32_t memory_need, int& driver, int& device_index,
                   int& running_device) {
  driver = list.size() >= 2 ? 1 : 0;
  device_index = 0;
  running_device = 0;
  if (list.empty()) return;
  const DriverSummary& d = list[static_cast<std::size_t>(driver)];
  if (d.deviceCount >= 2 && d.secondDeviceIsHardware && memory_need < d.videoMemory) device_index = 1;
  running_device = device_index + (driver == 1 ? list[0].deviceCount : 0);
}
