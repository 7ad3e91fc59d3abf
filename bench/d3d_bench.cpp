// Frames per second of the software 3D device on one core, drawing the
// generated board the way the game's render benchmark does: a full clear,
// then every part with its texture, material, z-bias and blend.
// ESTATORY_BENCH_PNG=<file> writes one frame of each size for looking at.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/board_scene.h"
#include "platform/d3d_device.h"
#include "platform/png.h"

namespace {

// Draws the board scene through the software device into memory the class owns. The constructor
// binds a 16-bit colour buffer and a float depth buffer, sets the camera, filters and lights once,
// and turns the scene's textures and part colours into objects the device can take; Frame then
// changes only what differs from part to part. The scene, buffers, viewport, lights and textures
// are handed over by address, so they must stay in place while frames are drawn. ok() tells
// whether the target and viewport were accepted.
class SoftBoard {
 public:
  SoftBoard(int width, int height, bool bilinear, bool dither, bool sharp)
      : scene_(boardscene::MakeBoard(sharp)), width_(width), height_(height) {
    // Both buffers get their full size before their addresses go into the targets; a later resize
    // could move them and leave the targets pointing at freed memory.
    color_.resize(static_cast<std::size_t>(width) * height);
    depth_.resize(static_cast<std::size_t>(width) * height);
    // The pitch counts bytes, not pixels: at a width of 800 a colour row takes 1600 and a depth
    // row 3200.
    const plat::RasterTarget target{color_.data(), width, height, width * 2, plat::RasterFormat::kRgb565};
    const plat::DepthTarget depth{depth_.data(), width, height, width * 4, plat::DepthFormat::kZ32F};
    ok_ = device_.SetRenderTarget(target, &depth);
    plat::D3DViewport2 v;
    v.width = static_cast<std::uint32_t>(width);
    v.height = static_cast<std::uint32_t>(height);
    // The clip volume keeps the picture's proportions: 800 x 600 gives a top of 0.75 and a height
    // of 1.5, so it reaches down to -0.75. The casts matter, as an integer division would give 0.
    v.clipY = float(height) / float(width);
    v.clipHeight = 2 * v.clipY;
    ok_ = ok_ && viewport_.SetViewport2(v) && device_.AddViewport(&viewport_) && device_.SetCurrentViewport(&viewport_);
    const std::uint32_t filter = bilinear ? plat::d3d::kFilterLinear : plat::d3d::kFilterPoint;
    device_.SetTextureStageState(0, plat::D3DTextureStageState::kMagFilter, filter);
    device_.SetTextureStageState(0, plat::D3DTextureStageState::kMinFilter, filter);
    device_.SetRenderState(plat::D3DRenderState::kDitherEnable, dither ? 1 : 0);
    device_.SetTransform(plat::D3DTransformState::kView, d3dtest::LookAt(scene_.eye, scene_.target, {0, 1, 0}));
    device_.SetTransform(plat::D3DTransformState::kProjection,
                         d3dtest::Perspective(scene_.near_z, scene_.far_z, scene_.fov));
    const auto a = static_cast<std::uint32_t>(boardscene::kAmbient * 255);
    // One grey level fills all three colour bytes: a factor of 0.5 becomes 127 and the word
    // 0xFF7F7F7F. A factor above 1 would spill into the neighbouring byte.
    device_.SetLightState(plat::D3DLightState::kAmbient, 0xFF000000u | a << 16 | a << 8 | a);
    for (const boardscene::Light& l : boardscene::Lights()) {
      plat::D3DLight2 d;
      d.type = static_cast<plat::D3DLightType>(l.type);
      d.color = {l.r, l.g, l.b, 1};
      d.position = {l.position.x, l.position.y, l.position.z};
      d.direction = {l.direction.x, l.direction.y, l.direction.z};
      d.range = l.range;
      d.falloff = l.falloff;
      d.attenuation0 = 0;
      d.attenuation1 = 1;
      d.theta = l.theta;
      d.phi = l.phi;
      // Each light has its own heap block, so the address given to the viewport stays good when
      // the vector grows.
      lights_.push_back(std::make_unique<plat::D3DLightObject>());
      lights_.back()->SetLight(d);
      viewport_.AddLight(lights_.back().get());
    }
    // The images borrow texels and levels from scene_ rather than copying them.
    for (const boardscene::Texture& t : scene_.textures)
      textures_.push_back(plat::TextureImage{t.texels.data(), t.width, t.height, t.width * 2,
                                             t.alpha ? plat::RasterFormat::kArgb4444 : plat::RasterFormat::kRgb565,
                                             t.levels.data(), static_cast<int>(t.levels.size())});
    for (const boardscene::Part& p : scene_.parts) {
      materials_.push_back(std::make_unique<plat::D3DMaterialObject>());
      materials_.back()->SetMaterial(plat::D3DMaterial{{p.r, p.g, p.b, 1}, {p.r, p.g, p.b, 1}, {}, {}, 0});
      // Handles are added in part order, so Frame can use one index for both.
      handles_.push_back(materials_.back()->GetHandle(device_));
    }
  }
  bool ok() const { return ok_; }
  std::size_t Triangles() const { return scene_.Triangles(); }

  void Frame() {
    const plat::Rect all{0, 0, width_, height_};
    viewport_.Clear2(&all, 1, plat::d3d::kClearTarget | plat::d3d::kClearZBuffer, 0, 1.0f, 0);
    device_.BeginScene();
    for (std::size_t i = 0; i < scene_.parts.size(); ++i) {
      const boardscene::Part& p = scene_.parts[i];
      // Set for every part, zero included, so that a bias never carries over to the next one.
      device_.SetRenderState(plat::D3DRenderState::kZBias, p.z_bias);
      if (p.shadow) {
        // The source colour counts for nothing and the frame is multiplied by the source alpha:
        // 0.25 leaves a quarter of the brightness, 1 leaves it unchanged.
        device_.SetRenderState(plat::D3DRenderState::kAlphaBlendEnable, 1);
        device_.SetRenderState(plat::D3DRenderState::kSrcBlend, plat::d3d::kBlendZero);
        device_.SetRenderState(plat::D3DRenderState::kDestBlend, plat::d3d::kBlendSrcAlpha);
      }
      // A negative index means no texture; passing null keeps the previous part's texture from
      // staying bound.
      device_.SetTexture(0, p.texture >= 0 ? &textures_[static_cast<std::size_t>(p.texture)] : nullptr);
      device_.SetLightState(plat::D3DLightState::kMaterial, handles_[i]);
      p.mesh.Draw(device_);
      if (p.shadow) device_.SetRenderState(plat::D3DRenderState::kAlphaBlendEnable, 0);
    }
    device_.EndScene();
  }

  void WritePng(const std::string& path) const {
    plat::RgbaImage img;
    img.width = width_;
    img.height = height_;
    for (std::uint16_t c : color_) {
      // The top bits are repeated in the low ones so that full scale stays full: 31 becomes 248 |
      // 7 = 255, and 16 becomes 128 | 4 = 132.
      const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      img.pixels.insert(img.pixels.end(), {std::uint8_t(r << 3 | r >> 2), std::uint8_t(g << 2 | g >> 4),
                                           std::uint8_t(b << 3 | b >> 2), 255});
    }
    plat::PngWrite(path, img);
  }

 private:
  boardscene::Scene scene_;
  int width_, height_;
  std::vector<std::uint16_t> color_;
  std::vector<float> depth_;
  plat::D3DDevice device_;
  plat::D3DViewport viewport_;
  std::vector<std::unique_ptr<plat::D3DLightObject>> lights_;
  std::vector<std::unique_ptr<plat::D3DMaterialObject>> materials_;
  std::vector<std::uint32_t> handles_;
  std::vector<plat::TextureImage> textures_;
  bool ok_ = false;
};

void BM_SoftwareDeviceBoard(benchmark::State& state) { boardscene::RunBoard<SoftBoard>(state, ""); }
BENCHMARK(BM_SoftwareDeviceBoard)->Apply(boardscene::BoardSizes);

}  // namespace

BENCHMARK_MAIN();
