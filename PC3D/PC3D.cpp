// The display object: start-up with the choice of driver, device and mode,
// the surfaces, clearing and presenting, pause and resume, and the window
// messages it answers; the device helpers; the engine's table of entry points.
#include "PC3D/PC3D.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TrevLib/L_Grafix.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/region.h"

GlobalData* pGlobalData = nullptr;

namespace {

constexpr const char* kSettings = "Settings";
constexpr std::uint32_t kSystemModal = 0x1000;

// Formats take up to six ints and nothing else. Arguments beyond those a format uses are ignored
// by snprintf, and text over 511 characters is cut.
std::string Format(const char* format, int a, int b, int c, int d = 0, int e = 0, int f = 0) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
  return buffer;
}

void Box(const std::string& text, const char* caption, std::uint32_t flags) {
  plat::MessageBox(nullptr, text, caption, flags);
}

// pGlobalData is set before SetUp runs, so helpers such as CurrentDevice already reach the object
// during start-up. When SetUp returns 0 the object is deleted and both global pointers are null
// again, which lets PC3DInitialise be tried once more.
int CreateGlobalData(plat::Window window, int width, int height, int bits, int zbuffer, int multithreaded,
                     int window_mode) {
  plat::ShowWindow(window, plat::SW_SHOWNORMAL);
  auto* data = new GlobalData;
  pGlobalData = data;
  if (data->SetUp(window, width, height, bits, zbuffer, multithreaded, window_mode)) return 1;
  delete data;
  pGlobalData = nullptr;
  pCurrentDriver = nullptr;
  return 0;
}

}  // namespace

// For 640 x 480 x 16 with a Z buffer the area is 307200, the two colour buffers take 1228800 bytes
// and the Z buffer 614400, together 1843200. The sum is made in 64 bits and only its low 32 bits
// are returned.
std::uint32_t DisplayMemoryNeed(int width, int height, int bits, int zbuffer) {
  const std::uint64_t area = static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) *
                             static_cast<std::uint32_t>(height);
  std::uint64_t need = area * static_cast<std::uint32_t>(bits / 8) * 2;
  if (zbuffer) need += area * 2;
  return static_cast<std::uint32_t>(need);
}

GlobalData::~GlobalData() { ReleaseAll(); }

// Runs in a fixed order: driver, wanted size, window mode, device, then the surfaces. Each step
// uses what the one before it left in the object. A result of 0 leaves driver and device null.
int GlobalData::SetUp(plat::Window window, int width, int height, int bits, int zbuffer, int multithreaded,
                      int window_mode) {
  const std::uint32_t need = DisplayMemoryNeed(width, height, bits, zbuffer);
  if (!window) return 0;
  hwnd = window;
  DriverList list(window);
  if (IniFileExists() && ChooseSettingsRequested()) ChooseSettings(-1, -1, 0);
  driver = ChooseDriver(list, need);
  if (!driver) return 0;
  pCurrentDriver = driver;

  int w = width, h = height, b = bits;
  if (IniFileExists()) {
    char text[20];
    // A missing key gives the non-zero default, so the saved resolution counts unless the value is
    // empty, zero or not a number. It replaces the caller's size only if ReadIniResolution
    // succeeds too.
    plat::GetPrivateProfileString(kSettings, "UseSelectedResolution", "4294967295", text, sizeof text, IniPath());
    const bool use = text[0] != '\0' && std::strtoul(text, nullptr, 10) != 0;
    int sw = 0, sh = 0, sb = 0;
    if (use && ReadIniResolution(kSettings, "SelectedResolution", sw, sh, sb)) {
      w = sw;
      h = sh;
      b = sb;
    }
  }
  int windowed_mode = 0;
  // With window_mode 0 the file decides: a missing or empty key means full screen, otherwise the
  // lowest bit counts, so 3 is windowed and 2 is not. A window_mode of 1 forces a window, and
  // other values force full screen.
  if (window_mode == 0) {
    char text[20];
    plat::GetPrivateProfileString(kSettings, "WindowedMode", "4294967295", text, sizeof text, IniPath());
    const std::uint32_t v = text[0] ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 0xFFFFFFFFu;
    windowed_mode = v == 0xFFFFFFFFu ? 0 : static_cast<int>(v & 1);
  } else {
    windowed_mode = window_mode == 1 ? 1 : 0;
  }
  // Has to be set before SetDisplayMode, which turns the flag into the cooperative level.
  if (multithreaded) flags |= GLOBALDATA_FLAG_MULTITHREADED;
  // SetDisplayMode refuses a size that HasMode does not find, so the modes are collected first.
  driver->EnumerateModes();
  device = ChooseDevice(list, need);
  // A driver chosen in the list brings its own windowed setting, which overrides both the argument
  // and the file.
  if (list.chosenDriver != -1) windowed_mode = list.windowed;
  list.FreeDrivers();

  // A selection that is no mode of the driver falls back to the default below.
  int ready = device != nullptr && SetDisplayMode(windowed_mode, w, h, b, zbuffer);
  // Tried again only if the first attempt used something other than the caller's size, as the same
  // request would just be repeated.
  if (!ready && device && (w != width || h != height || b != bits)) {
    Box(Format("Failed to set the selected display mode: %d x %d x %d.\r\nAttempting to use the default mode: %d x "
               "%d x %d\r\n",
               w, h, b, width, height, bits),
        "Warning", plat::MB_OK | kSystemModal);
    ready = SetDisplayMode(windowed_mode, width, height, bits, zbuffer);
    // Turns the saved size off once the default has worked, so the next start does not run into
    // the same failure.
    if (ready) plat::WritePrivateProfileString(kSettings, "UseSelectedResolution", "0", IniPath());
  }
  if (ready) {
    flags |= GLOBALDATA_FLAG_READY;
    device->SetDefaultRenderStates();
    return 1;
  }
  flags &= static_cast<std::uint8_t>(~GLOBALDATA_FLAG_READY);
  // The pointers must be null afterwards: CreateGlobalData now deletes this object, and its
  // destructor runs ReleaseAll, which would delete both a second time.
  delete device;
  delete driver;
  device = nullptr;
  driver = nullptr;
  pCurrentDriver = nullptr;
  return 0;
}

// Tries the driver named in the file, rewrites the file at most once per start, and tries again.
// If the file was already written in this call and still names no usable driver, the answer is
// null. The settings-rewritten flag carries that fact on to ChooseDevice. Should writing fail, the
// chooser is run, but only when it was asked for.
DisplayDriver* GlobalData::ChooseDriver(DriverList& list, std::uint32_t memory_need) {
  flags &= static_cast<std::uint8_t>(~GLOBALDATA_FLAG_SETTINGS_REWRITTEN);
  auto rewrite = [&]() {
    const int ok = list.WriteIni(memory_need);
    if (ok) flags |= GLOBALDATA_FLAG_SETTINGS_REWRITTEN;
    return ok;
  };
  if (!IniFileExists()) {
    if (!rewrite()) {
      if (!ChooseSettingsRequested()) return nullptr;
      list.RunChooser();
    }
  }
  if (DisplayDriver* d = list.CreateSelectedDriver()) return d;
  if (flags & GLOBALDATA_FLAG_SETTINGS_REWRITTEN) return nullptr;
  // A stale or damaged file: written again once, with the default choice.
  if (!rewrite()) {
    if (!ChooseSettingsRequested()) return nullptr;
    list.RunChooser();
  }
  if (DisplayDriver* d = list.CreateSelectedDriver()) return d;
  if (!list.drivers.empty()) {
    DisplayDriver* d = list.drivers.front();
    // Taken out of the list so that the driver belongs to the caller and is not freed with the
    // list's remaining drivers.
    list.drivers.erase(list.drivers.begin());
    return d;
  }
  return nullptr;
}

// Follows the same pattern as ChooseDriver and shares its flag: a file rewritten there is not
// rewritten here. The last resort is the driver's first device, whatever memory_need says.
Device3D* GlobalData::ChooseDevice(DriverList& list, std::uint32_t memory_need) {
  if (!driver) return nullptr;
  if (Device3D* d = list.FindSelectedDevice(driver)) return d;
  if (flags & GLOBALDATA_FLAG_SETTINGS_REWRITTEN) return nullptr;
  const int ok = list.WriteIni(memory_need);
  if (ok) {
    flags |= GLOBALDATA_FLAG_SETTINGS_REWRITTEN;
    if (Device3D* d = list.FindSelectedDevice(driver)) return d;
  }
  if (!driver->devices.empty()) {
    Device3D* d = driver->devices.front();
    // Once out of the driver's list the device belongs to this object, which deletes it separately
    // from the driver.
    driver->devices.erase(driver->devices.begin());
    return d;
  }
  return nullptr;
}

// Can run again on the same object, as SetUp does for the default mode, so it first drops
// everything an earlier attempt left. The device goes before the surfaces it draws to, and the
// render target before the primary, whose back buffer it may be.
int GlobalData::SetDisplayMode(int windowed_mode, int width, int height, int bits, int zbuffer) {
  if (!driver || !device) return 0;
  driver->direct3D->EvictManagedTextures();
  if (device->d3dDevice) device->d3dDevice->Release();
  device->d3dDevice = nullptr;
  device->target = nullptr;
  renderTarget.Release();
  zBuffer.Release();
  primary.Release();
  if (windowed_mode) flags |= GLOBALDATA_FLAG_WINDOWED;
  else flags &= static_cast<std::uint8_t>(~GLOBALDATA_FLAG_WINDOWED);

  auto fail = [this]() {
    renderTarget.Release();
    zBuffer.Release();
    primary.Release();
    return 0;
  };
  // A depth of 0 stands for the one the display has now, so on a 32-bit desktop the mode looked up
  // next has 32 bits.
  if (bits == 0) {
    plat::SurfaceDesc mode;
    if (driver->directDraw->GetDisplayMode(mode) != plat::DD_OK) return fail();
    bits = static_cast<int>(mode.format.bitCount);
  }
  // Applies to windowed mode as well, so a window's size must also be one of the driver's modes.
  // No surface has been created yet, so a plain return is enough.
  if (!driver->HasMode(width, height, bits)) {
    Box(Format("The selected display driver does not support the requested video mode: %d x %d x %d\n", width, height,
               bits),
        "FATAL ERROR!", plat::MB_OK | kSystemModal);
    return 0;
  }
  if (windowed_mode) {
    plat::Rect client;
    plat::GetClientRect(hwnd, client);
    windowRect = client;
  } else {
    windowRect = plat::Rect{0, 0, width, height};
  }
  std::uint32_t coop = plat::COOP_ALLOWREBOOT |
                       ((flags & GLOBALDATA_FLAG_MULTITHREADED) ? plat::COOP_MULTITHREADED : 0);
  coop |= windowed_mode ? plat::COOP_NORMAL : (plat::COOP_EXCLUSIVE | plat::COOP_FULLSCREEN);
  // DirectDraw allows a mode change and a flipping primary only at the exclusive level, so this
  // comes before both.
  if (driver->directDraw->SetCooperativeLevel(driver->hwnd, coop) != plat::DD_OK) return fail();
  if (!windowed_mode && !driver->SetDisplayMode(width, height, bits)) {
    Box(Format("Failed to set the display mode to %d x %d x %d.", width, height, bits), "FATAL ERROR!",
        plat::MB_OK | kSystemModal);
    return fail();
  }
  if (!CreateSurfaces(width, height)) {
    Box("Failed to create the primary and rendering surfaces. Possibly out of memory.", "FATAL ERROR!",
        plat::MB_OK | kSystemModal);
    return fail();
  }
  // An off-screen target takes the primary's format, so in a window the desktop's depth decides
  // whether the device can draw at all.
  if (!CheckRenderDepth(renderTarget)) return fail();
  if (zbuffer && !CreateZBuffer()) {
    Box("Failed to create the Z Buffer. Possibly out of memory.", "FATAL ERROR!", plat::MB_OK | kSystemModal);
    return fail();
  }
  // By now the Z buffer, if wanted, is attached to the render target, so the device receives the
  // two together.
  if (!device->AttachRenderTarget(&renderTarget)) return fail();
  Clear();
  driver->directDraw->RestoreAllSurfaces();
  return 1;
}

// Builds one of two layouts. A full-screen hardware device gets a primary with one back buffer,
// which becomes the render target and is shown by flipping. A window or a software device gets a
// separate off-screen target, in video or system memory to suit the device, which is copied to the
// primary.
int GlobalData::CreateSurfaces(int width, int height) {
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS;
  if (!(flags & GLOBALDATA_FLAG_WINDOWED) && device->IsHardware()) {
    d.flags |= plat::SD_BACKBUFFERCOUNT;
    d.caps = plat::CAPS_PRIMARYSURFACE | plat::CAPS_FLIP | plat::CAPS_COMPLEX | plat::CAPS_3DDEVICE;
    d.backBufferCount = 1;
    if (!primary.Create(d)) return 0;
    plat::DisplaySurface* back = nullptr;
    if (primary.surface->GetAttachedSurface(plat::CAPS_BACKBUFFER, &back) != plat::DD_OK) return 0;
    renderTarget.Attach(back);
  } else {
    d.caps = plat::CAPS_PRIMARYSURFACE | plat::CAPS_3DDEVICE;
    if (!primary.Create(d)) return 0;
    plat::SurfaceDesc rt;
    rt.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
    rt.width = static_cast<std::uint32_t>(width);
    rt.height = static_cast<std::uint32_t>(height);
    // Taking over the primary's pixel format lets Flip copy the picture without any conversion.
    primary.surface->GetPixelFormat(rt.format);
    rt.caps = device->IsHardware() ? (plat::CAPS_3DDEVICE | plat::CAPS_OFFSCREENPLAIN | plat::CAPS_VIDEOMEMORY)
                                   : (plat::CAPS_3DDEVICE | plat::CAPS_OFFSCREENPLAIN | plat::CAPS_SYSTEMMEMORY);
    if (!renderTarget.Create(rt)) return 0;
    // Also set for a software device running full screen. From here on the flag means that the
    // picture is copied rather than flipped, and Flip, Clear and FlipToGdi rely on that.
    flags |= GLOBALDATA_FLAG_WINDOWED;
  }
  if (primary.IsPalettized()) {
    plat::PaletteEntry entries[256] = {};
    // A grey ramp: entry i has red, green and blue all equal to i, so index 128 shows as middle
    // grey.
    for (int i = 0; i < 256; ++i)
      entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
    plat::DisplayPalette* p = driver->CreatePalette(plat::PAL_8BIT | plat::PAL_ALLOW256, entries);
    if (!p) return 0;
    primary.surface->SetPalette(p);
    renderTarget.surface->SetPalette(p);
    // Both surfaces hold their own reference to the palette, so only the one from its creation is
    // given up.
    p->Release();
  }
  return 1;
}

int GlobalData::CreateZBuffer() {
  if (!device || !driver || device->zBufferFormats.GetCount() == 0 || !renderTarget.surface) return 0;
  plat::SurfaceDesc rt;
  renderTarget.surface->GetSurfaceDesc(rt);
  const plat::PixelFormat* format = nullptr;
  // Takes the first format of 16 bits or more, not the smallest or the deepest: a list of 8, 24
  // and 16 gives 24.
  for (int i = 0; i < device->zBufferFormats.GetCount() && !format; ++i)
    if (device->zBufferFormats.At(i)->bitCount >= 16) format = device->zBufferFormats.At(i);
  if (!format) return 0;
  plat::SurfaceDesc d;
  d.flags = plat::SD_CAPS | plat::SD_WIDTH | plat::SD_HEIGHT | plat::SD_PIXELFORMAT;
  d.width = rt.width;
  d.height = rt.height;
  d.format = *format;
  // The Z buffer lies in the same kind of memory as the off-screen target: video for hardware,
  // system for software.
  d.caps = device->IsHardware() ? (plat::CAPS_ZBUFFER | plat::CAPS_VIDEOMEMORY)
                                : (plat::CAPS_ZBUFFER | plat::CAPS_SYSTEMMEMORY);
  if (!zBuffer.Create(d)) return 0;
  return renderTarget.surface->AddAttachedSurface(zBuffer.surface) == plat::DD_OK;
}

int GlobalData::CheckRenderDepth(Surface& surface) {
  plat::PixelFormat f;
  if (!surface.surface || surface.surface->GetPixelFormat(f) != plat::DD_OK) return 0;
  if (device->CanRenderAtDepth(static_cast<int>(f.bitCount))) return 1;
  Box(Format("Your rendering surface's colour depth (%d bits per pixel) is not supported by the chosen 3D "
             "device\r\nTry fullscreen mode",
             static_cast<int>(f.bitCount), 0, 0),
      "FATAL ERROR!", plat::MB_OK | kSystemModal);
  return 0;
}

void GlobalData::Clear() {
  plat::BltFx fx;
  fx.fillColor = 0;
  renderTarget.Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
  if (flags & GLOBALDATA_FLAG_WINDOWED) {
    plat::SurfaceDesc d;
    primary.surface->GetSurfaceDesc(d);
    // Limits the fill to the primary's area: a window of 800 x 600 on a 640 x 480 primary fills
    // 640 x 480.
    const plat::Rect r = plat::RectIntersection(
        windowRect, plat::Rect{0, 0, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height)});
    primary.Blt(&r, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
  } else {
    primary.Blt(nullptr, nullptr, nullptr, plat::BLT_COLORFILL, &fx);
  }
}

// Returns 1 without showing anything while paused, so a caller's loop does not take a pause for a
// failure. The wait argument matters only for a real flip, since the copy waits in either case.
int GlobalData::Flip(int wait) {
  if (flags & GLOBALDATA_FLAG_PAUSED) return 1;
  if (flags & GLOBALDATA_FLAG_WINDOWED) {
    // The whole picture, shown at the primary's origin.
    return primary.CopyRect(0, 0, renderTarget, plat::Rect{0, 0, renderTarget.width, renderTarget.height},
                            plat::BLTFAST_WAIT);
  }
  plat::HResult r = primary.surface->Flip(nullptr, wait ? plat::FLIP_WAIT : 0);
  // A lost surface is restored and flipped once more. Any other error, or a failed restore, ends
  // in a result of 0.
  if (r == plat::DDERR_SURFACELOST && primary.surface->Restore() == plat::DD_OK)
    r = primary.surface->Flip(nullptr, wait ? plat::FLIP_WAIT : 0);
  // The flip exchanged the memory of the primary and the render target: the
  // engine's views of them follow (the 3D renderers follow theirs when they draw).
  if (r == plat::DD_OK) {
    // The comparisons leave the engine's view alone when it points at some other surface.
    if (grafix_render_dd == renderTarget.surface) grafix_render_surface = renderTarget.surface->Memory();
    if (grafix_primary_dd == primary.surface) grafix_primary_surface = primary.surface->Memory();
  }
  return r == plat::DD_OK;
}

int GlobalData::FlipToGdi() {
  if (flags & GLOBALDATA_FLAG_WINDOWED) return 1;
  if (!driver || !driver->directDraw) return 0;
  return driver->directDraw->FlipToGDISurface() == plat::DD_OK;
}

// Acts only on a change of state: a second Pause(1) neither calls the callback nor touches the
// cursor. That matters because Windows counts ShowCursor calls, so each show has to be matched by
// one hide. Before start-up is complete it does nothing.
void GlobalData::Pause(int on) {
  if (!(flags & GLOBALDATA_FLAG_READY)) return;
  // Asks the display object rather than the windowed flag, which is also set for a software device
  // that runs full screen.
  const bool full_screen = driver && driver->directDraw->FullScreen();
  if (on && !(flags & GLOBALDATA_FLAG_PAUSED)) {
    flags |= GLOBALDATA_FLAG_PAUSED;
    plat::ShowCursor(true);
    if (pauseCallback) pauseCallback(1, pauseUserData);
    if (driver) {
      driver->direct3D->EvictManagedTextures();
      // Brings the desktop's own surface to the front before the window is minimised. With the
      // windowed flag set it does nothing.
      FlipToGdi();
    }
    // Only a full-screen picture goes out of the way; a window stays where it is.
    if (full_screen) plat::MinimizeWindow(hwnd, true);
  } else if (!on && (flags & GLOBALDATA_FLAG_PAUSED)) {
    flags &= static_cast<std::uint8_t>(~GLOBALDATA_FLAG_PAUSED);
    if (pauseCallback) pauseCallback(0, pauseUserData);
    plat::ShowCursor(false);
    if (full_screen) plat::MinimizeWindow(hwnd, false);
  }
}

void GlobalData::OnGetMinMaxInfo() {}
void GlobalData::OnWindowPosChanging() {}

void GlobalData::OnSysCommand(plat::WParam command) {
  // Windows uses the low four bits of the command itself, so they are masked off before comparing:
  // 0xF063 still counts as 0xF060, the close command.
  if ((command & 0xFFF0) == plat::SC_CLOSE) plat::PostQuitMessage(0);
}

// Acts on a message and then normally passes it on to the default handling too. Until SetUp has
// stored the window, everything goes straight there.
plat::LResult GlobalData::WindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (!hwnd) return plat::DefWindowProc(nullptr, message, wParam, lParam);
  constexpr std::uint32_t kEnterMenuLoop = 0x0211, kExitMenuLoop = 0x0212, kGetMinMaxInfo = 0x0024,
                          kWindowPosChanging = 0x0046, kNcPaint = 0x0085;
  switch (message) {
    case plat::WM_ACTIVATEAPP:
      // wParam is non-zero when the program becomes active, so switching away pauses and coming
      // back resumes.
      Pause(wParam ? 0 : 1);
      break;
    case kEnterMenuLoop:
      Pause(1);
      break;
    case kExitMenuLoop:
      Pause(0);
      break;
    case kGetMinMaxInfo:
      OnGetMinMaxInfo();
      break;
    case kWindowPosChanging:
      OnWindowPosChanging();
      break;
    case kNcPaint:
      // The one message kept from the default handling, so Windows does not draw the window's
      // frame over the picture.
      return 1;
    case plat::WM_SYSCOMMAND:
      OnSysCommand(wParam);
      break;
    default:
      break;
  }
  return plat::DefWindowProc(hwnd, message, wParam, lParam);
}

int GlobalData::SaveResolution(int width, int height, int bits) {
  if (!driver || !driver->HasMode(width, height, bits)) return 0;
  // The switch is written only after the size has been stored, so SetUp is not told to use a size
  // that failed to save.
  return WriteIniResolution(kSettings, "SelectedResolution", width, height, bits) &&
         plat::WritePrivateProfileString(kSettings, "UseSelectedResolution", "1", IniPath());
}

// Goes from user to owner: the bound texture, the managed textures, the device, the surfaces, and
// last the driver they were made through. Pointers are set to null on the way, so a second call
// does no harm.
void GlobalData::ReleaseAll() {
  if (device && device->d3dDevice) device->d3dDevice->SetTexture(0, nullptr);
  if (driver && driver->direct3D) driver->direct3D->EvictManagedTextures();
  delete device;
  device = nullptr;
  zBuffer.Release();
  renderTarget.Release();
  primary.Release();
  delete driver;
  driver = nullptr;
}

// ---------------------------------------------------------------- the interface

int PC3DInitialise(plat::Window window, int width, int height, int bits_per_pixel, int zbuffer, int multithreaded,
                   int window_mode) {
  // A second start is refused while a display exists; PC3DShutDown has to come first.
  if (pGlobalData) return 0;
  return CreateGlobalData(window, width, height, bits_per_pixel, zbuffer, multithreaded, window_mode);
}

int PC3DShutDown() {
  // Meshes kept to the end keep their pictures, out of the display's surfaces.
  ReleaseTextureSurfaces();
  delete pGlobalData;
  pGlobalData = nullptr;
  // ReleaseAll deletes the driver but leaves this global pointer, so it is cleared here. Calling
  // with no display started also returns 1.
  pCurrentDriver = nullptr;
  return 1;
}

void PC3DClearScreen() {
  if (pGlobalData) pGlobalData->Clear();
}

// This getter and the three after it need a started display, unlike CurrentDevice, which answers
// null without one.
plat::DisplayObject* PC3DGetDirectDraw() { return pGlobalData->driver->directDraw; }
plat::DisplaySurface* PC3DGetRenderSurface() { return pGlobalData->renderTarget.surface; }
plat::DisplaySurface* PC3DGetPrimarySurface() { return pGlobalData->primary.surface; }
plat::DeviceObject* PC3DGetDevice() { return pGlobalData->device->d3dDevice; }

plat::LResult PC3DWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (pGlobalData) return pGlobalData->WindowProc(message, wParam, lParam);
  return plat::DefWindowProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------- device helpers

DisplayDriver* CurrentDriver() { return pGlobalData->GetDriver(); }
Device3D* CurrentDevice() { return pGlobalData ? pGlobalData->device : nullptr; }
Surface* CurrentPrimarySurface() { return pGlobalData->GetPrimarySurface(); }
Surface* CurrentRenderSurface() { return pGlobalData->GetRenderSurface(); }
int CurrentDeviceIsHardware() { return pGlobalData->device->IsHardware(); }

int SetDithering(int on) {
  // The renderers get their setting before the device is looked up, so it holds even when 0 is
  // returned for want of a device.
  rend3d_dithering = on != 0;
  LI_REND3D_ApplyQuality();
  Device3D* device = CurrentDevice();
  return device ? device->SetRenderState(26, static_cast<std::uint32_t>(on)) : 0;
}

// Stage 0 also sets the renderers' minification and magnification filters and leaves the mip entry
// alone; other stages concern only the device. If the device refuses the first state, the second
// is not tried.
int SetBilinearFiltering(int stage, int on) {
  if (stage == 0) {
    textureFilter[0] = textureFilter[1] = on ? 2 : 1;
    LI_REND3D_ApplyQuality();
  }
  Device3D* device = CurrentDevice();
  const std::uint8_t filter = on ? 2 : 1;
  if (!device || !device->SetTextureStageState(static_cast<std::uint32_t>(stage), 16, filter)) return 0;
  return device->SetTextureStageState(static_cast<std::uint32_t>(stage), 17, filter);
}

int FlipScreen() { return pGlobalData->Flip(1); }
