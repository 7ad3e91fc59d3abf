// The 3D layer: the display object and its start-up, the display drivers
// with their modes and 3D devices, the device settings file and its chooser,
// surfaces, and the device helpers the game uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PC3D/PC3DBase.h"
#include "platform/display.h"
#include "platform/display_device.h"
#include "platform/window.h"

// ---------------------------------------------------------------- surfaces

// Texture filters of stage 0: minification, magnification, mip (1 point, 2 linear).
extern std::uint8_t textureFilter[3];

// A bitmap in memory: rows top to bottom, 8 bits with a colour table (blue
// first, as bitmap files keep it), 24 bits (B, G, R) or 32 bits (B, G, R, X).
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> colors;  // 4 bytes an entry: blue, green, red, 0
  int Pitch() const { return (width * bits / 8 + 3) & ~3; }
};

// An uncompressed bitmap file of 8, 24 or 32 bits, every size checked
// against the bytes held; false for anything else.
[[nodiscard]] bool ParseBitmapFile(const std::vector<std::uint8_t>& file, Bitmap& out);
// A bitmap file by name, else a program bitmap by name or number (the files
// "Resources\<number>.bmp" of the home folder); null when neither loads.
Bitmap* LoadBitmapImage(const char* name);
Bitmap* LoadBitmapImage(int resource_number);

class Surface : public PC3DObject {
 public:
  Surface() = default;
  Surface(const char* bitmap_name, int as_texture, int in_video);
  Surface(int resource_number, int as_texture, int in_video);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();

  Surface& Release(const char* label = nullptr, const char* file = nullptr, int line = 0);
  plat::DisplaySurface* Detach();
  int Create(const plat::SurfaceDesc& desc);
  int Attach(plat::DisplaySurface* adopted);
  int CreateTexture(int w, int h, const plat::PixelFormat& format);
  int CreateCopy(Surface& source, int as_texture, int in_video);
  void CreateFromBitmap(const Bitmap* bitmap, int as_texture, int in_video);

  void GetSize(int& w, int& h) const {
    w = width;
    h = height;
  }
  void ReadCaps();
  void ReadMipmapCaps();
  void ReadPixelFormat();
  int IsPalettized();
  void QueryTexture();
  int SamePixelFormat(Surface& other);
  plat::DisplayPalette* GetPalette();  // borrowed
  int Lock(plat::SurfaceDesc& out, std::uint32_t flags, const plat::Rect* rect);
  int Unlock(const plat::Rect* rect);
  int SetColorKey(std::uint32_t flags, const plat::ColorKey* key);
  int DrawBitmap(const Bitmap* bitmap);
  int CopyFrom(Surface& source);
  int Blt(const plat::Rect* dest, plat::DisplaySurface* source, const plat::Rect* source_rect, std::uint32_t flags,
          const plat::BltFx* fx);
  int BltFast(int x, int y, plat::DisplaySurface* source, const plat::Rect* source_rect, std::uint32_t flags);
  int BltGdi(int x, int y, Surface& source, const plat::Rect& rect);
  int CopyRect(int x, int y, Surface& source, const plat::Rect& rect, std::uint32_t flags);
  int SetAsTexture(int stage);
  // The memory for drawing (see plat::DisplaySurface::Memory); empty when no surface.
  plat::FrameBuffer Memory();

  plat::DisplaySurface* surface = nullptr;
  plat::DisplaySurface* texture = nullptr;
  int width = 0;
  int height = 0;
  std::uint8_t flags = 0;

 private:
  void ReadSize();
};

constexpr std::uint8_t SURFACE_IS_TEXTURE = 0x04;
constexpr std::uint8_t SURFACE_CAPS_KNOWN = 0x08;
constexpr std::uint8_t SURFACE_IS_MIPMAPPED = 0x10;
constexpr std::uint8_t SURFACE_MIPMAP_KNOWN = 0x20;
constexpr std::uint8_t SURFACE_IS_PALETTIZED = 0x40;
constexpr std::uint8_t SURFACE_FORMAT_KNOWN = 0x80;

// The format nearest to bit_count with alpha_bits of alpha among the current
// device's texture formats; 0 when none.
int ChooseTextureFormat(int bit_count, int alpha_bits, plat::PixelFormat& out);
int MaskShift(std::uint32_t mask);
int MaskWidth(std::uint32_t mask);

// ---------------------------------------------------------------- drivers

constexpr int kMaxModes = 120;
constexpr int kMaxDevices = 6;
constexpr int kMaxDrivers = 12;
constexpr int kNameLength = 512;

struct Guid {
  std::uint8_t bytes[16] = {};
  bool operator==(const Guid&) const = default;
};

class DisplayDriver;

class Device3D : public PC3DObject {
 public:
  Device3D() = default;
  ~Device3D();
  int Initialise(DisplayDriver* owner, const Guid& guid, const std::string& name, const std::string& description,
                 const plat::DeviceDesc* hardware, const plat::DeviceDesc* emulation);
  int CreateProbeDevice(const Guid& guid);
  int CreateProbeSurface();
  int AddZBufferFormat(const plat::PixelFormat& format);
  int AddTextureFormat(const plat::PixelFormat& format);
  int AttachRenderTarget(Surface* surface);
  void SetDefaultRenderStates();
  std::uint32_t CanRenderAtDepth(int bits) const;
  int HasTextureFormat(const plat::PixelFormat& format) const;
  int IsHardware() const { return hardwareDesc.colorModel != 0; }
  void Release();
  void Clear();

  // Thin wrappers over the device (1 on success).
  int SetRenderState(std::uint32_t state, std::uint32_t value);
  int SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value);
  int SetLightState(std::uint32_t state, std::uint32_t value);
  int SetTransform(std::uint32_t kind, const Matrix4& matrix);
  int GetTransform(std::uint32_t kind, Matrix4& out);
  int AddViewport(plat::ViewportObject* viewport);
  int DeleteViewport(plat::ViewportObject* viewport);
  int SetCurrentViewport(plat::ViewportObject* viewport);
  plat::ViewportObject* GetCurrentViewport();  // borrowed
  int BeginScene();
  int EndScene();

  DisplayDriver* owner = nullptr;
  plat::DeviceObject* d3dDevice = nullptr;
  Guid guid;
  std::string name;
  std::string description;
  Surface* target = nullptr;
  bool ownsTarget = false;
  plat::DeviceDesc hardwareDesc;
  plat::DeviceDesc emulationDesc;
  int modeSwitched = 0;
  GrowArray<plat::PixelFormat> zBufferFormats;
  GrowArray<plat::PixelFormat> textureFormats;
};

class DisplayDriver : public PC3DObject {
 public:
  DisplayDriver() = default;
  ~DisplayDriver();
  int Initialise(plat::Window window, const char* driver_name, const char* driver_description, const Guid* driver_guid);
  int CreateInterfaces(const Guid* driver_guid);
  int MeasureVideoMemory();
  int EnumerateModes();
  int EnumerateDevices();
  Device3D* FindDevice(const Guid* wanted);
  int HasMode(int w, int h, int bits) const;
  void GetModes(GrowArray<plat::SurfaceDesc>& out, std::uint32_t min_w, std::uint32_t max_w, std::uint32_t min_h,
                std::uint32_t max_h, std::uint32_t depth_mask) const;
  int SetDisplayMode(int w, int h, int bits);
  int AddMode(const plat::SurfaceDesc& mode);
  int AddDevice(Device3D* device);
  void FreeModes();
  void FreeDevices();
  plat::DisplaySurface* CreateSurface(const plat::SurfaceDesc& desc);
  plat::DisplayPalette* CreatePalette(std::uint32_t palette_flags, const plat::PaletteEntry* entries);
  plat::DeviceObject* CreateDevice(const Guid& device_guid, plat::DisplaySurface* surface);
  plat::LightObject* CreateLight();
  plat::MaterialObject* CreateMaterial();
  plat::ViewportObject* CreateViewport();
  const plat::DisplayCaps* GetHardwareCaps() const { return &hardwareCaps; }
  std::uint32_t GetVideoMemory() const { return videoMemory; }
  int WriteIni(const char* section, int& running_device);

  bool hasGuid = false;
  Guid guid;
  plat::DisplayObject* directDraw = nullptr;
  plat::DisplayObject* direct3D = nullptr;
  std::uint32_t videoMemory = 0;
  plat::Window hwnd = nullptr;
  std::string name;
  std::string description;
  plat::DisplayCaps hardwareCaps;
  plat::DisplayCaps emulationCaps;
  std::vector<plat::SurfaceDesc> modes;
  std::vector<Device3D*> devices;
  const Guid* wantedGuid = nullptr;
};

class DriverList : public PC3DObject {
 public:
  explicit DriverList(plat::Window window) : hwnd(window) {}
  virtual ~DriverList();
  int Add(DisplayDriver* driver);
  int Enumerate();
  void FreeDrivers();
  void Clear();
  int WriteIni(std::uint32_t memory_need);
  DisplayDriver* CreateSelectedDriver();
  Device3D* FindSelectedDevice(DisplayDriver* driver);
  int RunChooser();

  std::vector<DisplayDriver*> drivers;
  plat::Window hwnd = nullptr;
  int chosenDriver = -1;
  int chosenDevice = -1;
  int windowed = 0;
};

// The default choice over what enumeration found: the second driver when
// there are two or more, its second device when that is a hardware device
// with room in video memory; the device as the running number of the file.
struct DriverSummary {
  int deviceCount = 0;
  bool secondDeviceIsHardware = false;
  std::uint32_t videoMemory = 0;
};
void DefaultChoice(const std::vector<DriverSummary>& drivers, std::uint32_t memory_need, int& driver, int& device_index,
                   int& running_device);

// ---------------------------------------------------------------- settings file

// DirectX.ini in the home folder.
const std::string& IniPath();
int IniFileExists();
int ReadIniNumber(const char* section, const char* key, std::uint32_t& out);
int WriteIniNumber(const char* section, const char* key, std::uint32_t value);
int ReadIniGuid(const char* section, const char* prefix, Guid& out);
int WriteIniGuid(const char* section, const char* prefix, const Guid& guid);
int ReadIniResolution(const char* section, const char* key, int& w, int& h, int& bits);
int WriteIniResolution(const char* section, const char* key, int w, int h, int bits);
int ChooseSettings(int driver, int device, int windowed);
int ChooseSettingsRequested();
int ReadSelectedDriver(std::uint32_t& out);
int ReadSelected3DDevice(std::uint32_t& out);
int ReadDriverDeviceCount(int driver, std::uint32_t& out);
int WriteSelected3DDevice(std::uint32_t device);

// What the chooser shows and what it answers.
struct ChooserDriver {
  std::string name;
  std::string description;
  std::vector<std::pair<std::string, std::string>> devices;  // name, description
};
struct ChooserData {
  std::vector<ChooserDriver> drivers;  // at most 7, each with at most 6 devices
  int chosenDriver = -1;
  int chosenDevice = -1;  // a running device number
  int windowed = 0;
};
constexpr int kChooserDrivers = 7;
// Fills the block from the file; the number of drivers read, or -1.
int ReadIniDriverList(ChooserData& data, int maximum);
// Shows "Choose Driver" over the block and stores the choice in it.
void RunChooserDialog(ChooserData& data);

// ---------------------------------------------------------------- the display object

class GlobalData : public PC3DObject {
 public:
  using PauseCallback = void (*)(int paused, std::uint32_t user_data);

  GlobalData() = default;
  ~GlobalData();
  int SetUp(plat::Window window, int width, int height, int bits, int zbuffer, int multithreaded, int window_mode);
  DisplayDriver* ChooseDriver(DriverList& list, std::uint32_t memory_need);
  Device3D* ChooseDevice(DriverList& list, std::uint32_t memory_need);
  int SetDisplayMode(int windowed_mode, int width, int height, int bits, int zbuffer);
  int CreateSurfaces(int width, int height);
  int CreateZBuffer();
  int CheckRenderDepth(Surface& surface);
  void Clear();
  int Flip(int wait);
  int FlipToGdi();
  void Pause(int on);
  plat::LResult WindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
  void OnGetMinMaxInfo();
  void OnSysCommand(plat::WParam command);
  void OnWindowPosChanging();
  int SaveResolution(int width, int height, int bits);
  void SetPauseCallback(PauseCallback callback, std::uint32_t user_data) {
    pauseCallback = callback;
    pauseUserData = user_data;
  }
  void ReleaseAll();
  DisplayDriver* GetDriver() { return driver; }
  Surface* GetPrimarySurface() { return &primary; }
  Surface* GetRenderSurface() { return &renderTarget; }

  DisplayDriver* driver = nullptr;
  Device3D* device = nullptr;
  Surface primary;
  Surface renderTarget;
  Surface zBuffer;
  plat::Window hwnd = nullptr;
  plat::Rect windowRect;
  std::uint32_t pauseUserData = 0;
  PauseCallback pauseCallback = nullptr;
  std::uint8_t flags = 0;
};

constexpr std::uint8_t GLOBALDATA_FLAG_WINDOWED = 0x01;
constexpr std::uint8_t GLOBALDATA_FLAG_PAUSED = 0x02;
constexpr std::uint8_t GLOBALDATA_FLAG_MULTITHREADED = 0x04;
constexpr std::uint8_t GLOBALDATA_FLAG_SETTINGS_REWRITTEN = 0x08;
constexpr std::uint8_t GLOBALDATA_FLAG_READY = 0x10;

extern GlobalData* pGlobalData;
extern DisplayDriver* pCurrentDriver;

// W x H x (bits / 8) x 2, plus W x H x 2 with a Z buffer.
std::uint32_t DisplayMemoryNeed(int width, int height, int bits, int zbuffer);

int PC3DInitialise(plat::Window window, int width, int height, int bits_per_pixel, int zbuffer, int multithreaded,
                   int window_mode);
int PC3DShutDown();
void PC3DClearScreen();
plat::DisplayObject* PC3DGetDirectDraw();
plat::DisplaySurface* PC3DGetRenderSurface();
plat::DisplaySurface* PC3DGetPrimarySurface();
plat::DeviceObject* PC3DGetDevice();
plat::LResult PC3DWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
// Gives the engine its table of the 3D layer's entry points.
void PC3DInstallEngineHooks();

// ---------------------------------------------------------------- device helpers

DisplayDriver* CurrentDriver();
// Null while no display is started.
Device3D* CurrentDevice();
Surface* CurrentPrimarySurface();
Surface* CurrentRenderSurface();
int CurrentDeviceIsHardware();
// The 3D renderers take the switch at once, the display's device when there
// is one; 0 when no device took it.
int SetDithering(int on);
int SetBilinearFiltering(int stage, int on);
int FlipScreen();

// ---------------------------------------------------------------- 3D renderers

#include "PC3D/Rend3D.h"
