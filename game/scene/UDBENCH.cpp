#include "game/scene/UDBENCH.h"

#include <cstring>

#include "PC3D/MeshItems.h"
#include "PC3D/PC3D.h"
#include "PC3D/Rend3D.h"
#include "TrevLib/L_Data.h"
#include "TrevLib/L_Main.h"
#include "TrevLib/L_Queue.h"
#include "game/core/GameState.h"
#include "game/board/BoardGeometry.h"
#include "game/scene/UDBOARDTEX.h"
#include "game/scene/UDUTILS.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "platform/window.h"

int udbench_frames_per_preset = 3;
UDBENCH_Clock udbench_clock = {plat::QueryPerformanceCounter, plat::QueryPerformanceFrequency};
std::vector<UDBENCH_Measurement> udbench_measurements;

namespace {

constexpr int kMessageScreen = 107, kBackground = 104, kOverlay = 106;
constexpr int kViewWidth = 800, kViewHeight = 450;
constexpr std::uint16_t kAllOn = 0x3FF;
constexpr std::uint16_t kUse3DBoard = 1u << 8, kUseBackground = 1u << 9;

std::uint16_t Settings() { return static_cast<std::uint16_t>(render_settings[0] | render_settings[1] << 8); }
void SetSettings(std::uint16_t bits) {
  render_settings[0] = static_cast<std::uint8_t>(bits & 0xFF);
  render_settings[1] = static_cast<std::uint8_t>(bits >> 8);
}

// Everything the benchmark changes, taken before and put back after: the
// device's transforms and viewports, and the board in play.
class Bench {
 public:
  Bench(Device3D& device, LI_REND3D_RendererClass& renderer)
      : device_(device), renderer_(renderer), raster_(*renderer.device) {}

  void SetUp() {
    for (int k = 0; k < 3; ++k) {
      device_.GetTransform(plat::TRANSFORM_WORLD + k, saved_[k]);
      raster_.GetTransform(kRasterKinds[k], saved_raster_[k]);
    }
    saved_board_ = display_board;
    saved_mesh_ = board_mesh_element;
    saved_settings_ = Settings();
    Matrix4 world = identityMatrix;
    world.Scale(0.1f, 0.1f, 0.1f);
    projection_.SetProjection(10.0f, 1540.0f, 0.7853982f, 1.0f);
    SetTransform(0, world);
    SetTransform(2, projection_);
    device_.SetLightState(2, 0xFFFFFFFF);  // ambient
    device_.SetLightState(1, 0);           // material
    raster_.SetLightState(plat::D3DLightState::kAmbient, 0xFFFFFFFF);
    raster_.SetLightState(plat::D3DLightState::kMaterial, 0);
    // A viewport of the benchmark's own on the display's device and on the
    // drawing device; the previous ones are kept to be made current again.
    previous_viewport_ = device_.GetCurrentViewport();
    viewport_ = CurrentDriver() ? CurrentDriver()->CreateViewport() : nullptr;
    plat::ViewportDesc desc;
    desc.x = 0, desc.y = 0, desc.width = kViewWidth, desc.height = kViewHeight;
    desc.clipX = -1.0f, desc.clipY = 1.0f, desc.clipWidth = 2.0f, desc.clipHeight = 2.0f;
    desc.minZ = 0.0f, desc.maxZ = 1.0f;
    if (viewport_) {
      device_.AddViewport(viewport_);
      viewport_->SetViewport2(desc);
      device_.SetCurrentViewport(viewport_);
    }
    previous_raster_viewport_ = raster_.GetCurrentViewport();
    raster_.AddViewport(&raster_viewport_);
    raster_viewport_.SetViewport2({0, 0, kViewWidth, kViewHeight, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f});
    raster_.SetCurrentViewport(&raster_viewport_);
  }

  void SetView(int preset) {
    const CameraPreset& p = camera_presets[preset];
    const Vector3 eye{p.eye.x, p.eye.y, p.eye.z};
    Matrix4 view;
    MakeViewMatrix(view, eye, eye + Vector3{p.direction.x, p.direction.y, p.direction.z}, {p.up.x, p.up.y, p.up.z},
                   0.0f);
    SetTransform(1, view);
  }

  // The drawing device over the render target as it now is (a flip moves it).
  bool BindTarget() {
    Surface* target = CurrentRenderSurface();
    if (!target) return false;
    const plat::FrameBuffer m = target->Memory();
    plat::RasterFormat format;
    if (!m.pixels || !LI_REND3D_RasterFormatOf(m.format, format) ||
        renderer_.depth.size() < static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height) * 4)
      return false;
    const plat::DepthTarget z{renderer_.depth.data(), m.width, m.height, m.width * 4, plat::DepthFormat::kZ32F};
    return raster_.SetRenderTarget({m.pixels, m.width, m.height, m.pitch, format}, &z);
  }

  // One frame: cleared, the background when asked for (false when the
  // stretch is refused), the mesh.
  bool DrawFrame(Mesh* mesh, Surface& background, bool with_background) {
    bool stretched = true;
    if (!BindTarget()) return true;
    const plat::Rect rect{0, 0, kViewWidth, kViewHeight};
    raster_viewport_.Clear2(&rect, 1, plat::d3d::kClearTarget | plat::d3d::kClearZBuffer, 0, 1.0f, 0);
    if (with_background) stretched = CurrentRenderSurface()->Blt(&rect, background.surface, nullptr, 0, nullptr) != 0;
    device_.BeginScene();
    if (raster_.BeginScene()) {
      if (mesh) mesh->Draw(raster_);
      raster_.EndScene();
    }
    device_.EndScene();
    return stretched;
  }

  // Puts back the transforms, the viewports and the board in play.
  void Restore() {
    for (int k = 0; k < 3; ++k) {
      device_.SetTransform(plat::TRANSFORM_WORLD + k, saved_[k]);
      raster_.SetTransform(kRasterKinds[k], saved_raster_[k]);
    }
    if (viewport_) {
      device_.DeleteViewport(viewport_);
      device_.SetCurrentViewport(previous_viewport_);
      viewport_->Release();
      viewport_ = nullptr;
    }
    raster_.DeleteViewport(&raster_viewport_);
    if (previous_raster_viewport_) raster_.SetCurrentViewport(previous_raster_viewport_);
    // The renderer binds its target afresh and draws all of its view again.
    renderer_.targetPixels = nullptr;
    ReleaseMesh();
    display_board = saved_board_;
    if (saved_mesh_ != 0) UDUTILS_SelectBoardMesh();
  }
  void RestoreSettings() { SetSettings(saved_settings_); }

  static void ReleaseMesh() {
    if (board_mesh_element != 0)
      while (LE_DATA_GetLockCount(board_mesh_element) > 0) LE_DATA_Unlock(board_mesh_element);
    board_mesh_element = 0;
  }

 private:
  void SetTransform(int k, const Matrix4& m) {
    device_.SetTransform(plat::TRANSFORM_WORLD + k, m);
    raster_.SetTransform(kRasterKinds[k], ToDevice(m));
  }
  static constexpr plat::D3DTransformState kRasterKinds[3] = {
      plat::D3DTransformState::kWorld, plat::D3DTransformState::kView, plat::D3DTransformState::kProjection};

  Device3D& device_;
  LI_REND3D_RendererClass& renderer_;
  plat::D3DDevice& raster_;
  Matrix4 saved_[3];
  plat::D3DMatrix saved_raster_[3];
  Matrix4 projection_;
  plat::ViewportObject* viewport_ = nullptr;
  plat::ViewportObject* previous_viewport_ = nullptr;
  plat::D3DViewport raster_viewport_;
  plat::D3DViewport* previous_raster_viewport_ = nullptr;
  std::int32_t saved_board_ = 0;
  LE_DATA_DataId saved_mesh_ = 0;
  std::uint16_t saved_settings_ = 0;
};

// A quit, or a request to close the program, taken while the benchmark
// pumps the messages: the program's loop gets it once the benchmark has put
// the device back (a close dispatched here would take the display down
// under it).
struct Stop {
  bool asked = false;
  plat::Msg msg;
  void Take(const plat::Msg& m) {
    asked = true;
    msg = m;
  }
  // Posts it again: a quit with its code, Escape as a quit with 0.
  void Post() const {
    if (!asked) return;
    if (msg.message == plat::WM_QUIT || msg.message == plat::WM_KEYDOWN)
      plat::PostQuitMessage(msg.message == plat::WM_QUIT ? static_cast<int>(msg.wParam) : 0);
    else plat::PostMessage(msg.window, msg.message, msg.wParam, msg.lParam);
  }
};

bool IsCloseRequest(const plat::Msg& m) {
  return m.message == plat::WM_QUIT || m.message == plat::WM_CLOSE || m.message == LE_MAIN_MSG_SHUTDOWN ||
         (m.message == plat::WM_SYSCOMMAND && (m.wParam & 0xFFF0) == plat::SC_CLOSE);
}

// The message screen until a character or a left click; false when a quit
// or close request came first.
bool WaitForStart(Stop& stop) {
  {
    Surface message(kMessageScreen, 0, 0);
    if (message.surface && CurrentRenderSurface())
      CurrentRenderSurface()->BltGdi(0, 0, message, plat::Rect{0, 0, message.width, message.height});
    FlipScreen();
  }
  for (;;) {
    plat::Msg msg;
    if (!plat::PeekMessage(msg, true)) {
      plat::Sleep(10);
      continue;
    }
    if (IsCloseRequest(msg)) {
      stop.Take(msg);
      return false;
    }
    if (msg.message == plat::WM_CHAR || msg.message == plat::WM_LBUTTONDOWN) break;
    plat::TranslateMessage(msg);
    plat::DispatchMessage(msg);
  }
  LE_QUEUE_MessageRecord ui;
  while (LE_QUEUE_GetUIMessage(&ui)) LE_QUEUE_FreeMessage(&ui);
  PC3DClearScreen();
  return true;
}

// Escape, a quit or a close request among the waiting messages.
bool StopAsked(Stop& stop) {
  plat::Msg msg;
  while (plat::PeekMessage(msg, true)) {
    if (IsCloseRequest(msg) || (msg.message == plat::WM_KEYDOWN && msg.wParam == plat::VK_ESCAPE)) {
      stop.Take(msg);
      return true;
    }
    plat::TranslateMessage(msg);
    plat::DispatchMessage(msg);
  }
  return false;
}

// The next lower quality of a board kind (its bits at shift s); false once
// the 3D board is off.
bool StepDown(std::uint16_t& bits, int s) {
  const std::uint16_t mesh = 1u << s, textures = 2u << s, dithering = 4u << s, filtering = 8u << s;
  if (bits & textures) {
    bits &= static_cast<std::uint16_t>(~textures);
  } else if (bits & mesh) {
    bits = static_cast<std::uint16_t>((bits & ~mesh) | textures);
  } else if ((bits & dithering) && (bits & filtering)) {
    bits &= static_cast<std::uint16_t>(~(dithering | filtering | kUseBackground));
  } else {
    bits &= static_cast<std::uint16_t>(~kUse3DBoard);
    return false;
  }
  return true;
}

enum class Run { Done, Stopped };

}  // namespace

int UDBENCH_SelectFirstDeviceOfDriver() {
  std::uint32_t driver = 0, device = 0;
  if (!ReadSelectedDriver(driver) || !ReadSelected3DDevice(device)) return 0;
  std::uint32_t first = 0;
  for (std::uint32_t d = 0; d < driver; ++d) {
    std::uint32_t count = 0;
    if (!ReadDriverDeviceCount(static_cast<int>(d), count)) return 0;
    first += count;
  }
  if (driver > 0) {
    std::uint32_t own = 0;
    if (!ReadDriverDeviceCount(static_cast<int>(driver), own)) return 0;
  }
  return WriteSelected3DDevice(first);
}

int UDUTILS_BenchmarkRenderSettings() {
  udbench_measurements.clear();
  Device3D* device = pGlobalData ? CurrentDevice() : nullptr;
  LI_REND3D_RendererClass& renderer = rend3d_renderers[1];
  if (!device || !device->IsHardware() || !renderer.IsSetUp()) {
    SetSettings(0);
    return 1;
  }
  Bench bench(*device, renderer);
  bench.SetUp();
  Surface background(kBackground, 0, 0), overlay(kOverlay, 0, 0);
  SetSettings(kAllOn);
  const auto finish = [&] {
    bench.Restore();
    background.Release();
    overlay.Release();
  };
  Stop stop;
  const std::int64_t frequency = udbench_clock.frequency ? udbench_clock.frequency() : 0;
  if (frequency <= 0 || !WaitForStart(stop)) {
    // Not measured: everything stays on.
    finish();
    stop.Post();
    return 1;
  }
  const int frames_per_preset = udbench_frames_per_preset > 0 ? udbench_frames_per_preset : 1;
  const double frames = static_cast<double>(CAMERA_PRESET_COUNT * frames_per_preset);
  std::uint16_t bits = kAllOn;
  // One pass per board kind: the classic board, then the city boards from
  // where the classic pass ended.
  const auto pass = [&](int shift, double bar, std::int32_t board) -> Run {
    for (;;) {
      SetSettings(bits);
      Bench::ReleaseMesh();
      display_board = board;
      UDUTILS_SelectBoardMesh();
      Mesh* mesh = board_mesh_element ? PC3DMeshOfItem(LE_DATA_GetPointer(board_mesh_element)) : nullptr;
      const std::int64_t start = udbench_clock.counter();
      for (int preset = 0; preset < CAMERA_PRESET_COUNT; ++preset) {
        bench.SetView(preset);
        for (int j = 0; j < frames_per_preset; ++j) {
          if (!bench.DrawFrame(mesh, background, (bits & kUseBackground) != 0)) bits &= ~kUseBackground;
          const int k = 3 * preset + j;
          if (CurrentRenderSurface() && overlay.surface)
            CurrentRenderSurface()->CopyRect(2 * k, k, overlay, plat::Rect{0, 0, overlay.width, overlay.height}, 0);
          FlipScreen();
          if (StopAsked(stop)) return Run::Stopped;
        }
      }
      const std::int64_t end = udbench_clock.counter();
      const double seconds = static_cast<double>(end - start) / static_cast<double>(frequency);
      const double rate = seconds > 0 ? frames / seconds : 1e9;
      udbench_measurements.push_back({board == 0 ? 0 : 1, bits, rate});
      if (rate >= bar) return Run::Done;
      if (!StepDown(bits, shift)) return Run::Done;
    }
  };
  Run run = pass(0, UDBENCH_CLASSIC_BAR, 0);
  if (run == Run::Done && (bits & kUse3DBoard)) {
    bits = static_cast<std::uint16_t>((bits & ~0xF0u) | (bits & 0x0Fu) << 4);
    run = pass(4, UDBENCH_CITY_BAR, 1);
  }
  if (run == Run::Stopped) {
    // Broken off: the device, the board and the settings as they were.
    bench.RestoreSettings();
    finish();
    stop.Post();
    return 0;
  }
  SetSettings(bits);
  finish();
  if (!(bits & kUse3DBoard)) UDBENCH_SelectFirstDeviceOfDriver();
  return 1;
}
