#include "tools/boardviews/BoardViews.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "PC3D/Render3D.h"
#include "TrevLib/L_Types.h"
#include "game/board/BoardGeometry.h"
#include "tools/datamaker/DataSet.h"
#include "tools/datamaker/TextPicture.h"
#include "tools/meshwriter/Models.h"

namespace boardviews {

namespace {

constexpr float kNear = 10, kFar = 1540, kFieldOfView = 0.7853982f;
constexpr float kAmbient = 0.53f;

int Channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF); }

// A box of the median cut: a run of histogram bins.
struct Box {
  std::size_t first, end;
  std::uint64_t count;
};

}  // namespace

datawriter::IndexedPicture Quantize(const RgbPicture& picture, int first, int entries,
                                    const std::vector<std::uint8_t>* mask) {
  datawriter::IndexedPicture out;
  out.width = picture.width, out.height = picture.height;
  out.indices.assign(picture.pixels.size(), 0);
  const auto counted = [&](std::size_t i) { return !mask || (*mask)[i]; };
  // Bins of 5 bits a channel with their pixel counts and colour sums.
  struct Bin {
    std::uint32_t key;
    std::uint64_t count, sum[3];
  };
  std::vector<std::int32_t> bin_of(32768, -1);
  std::vector<Bin> bins;
  const auto key_of = [](std::uint32_t rgb) {
    return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F);
  };
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    if (!counted(i)) continue;
    const std::uint32_t rgb = picture.pixels[i], key = key_of(rgb);
    if (bin_of[key] < 0) {
      bin_of[key] = static_cast<std::int32_t>(bins.size());
      bins.push_back({key, 0, {0, 0, 0}});
    }
    Bin& b = bins[static_cast<std::size_t>(bin_of[key])];
    ++b.count;
    for (int c = 0; c < 3; ++c) b.sum[c] += static_cast<std::uint64_t>(Channel(rgb, c));
  }
  std::sort(bins.begin(), bins.end(), [](const Bin& a, const Bin& b) { return a.key < b.key; });
  const auto bin_channel = [](const Bin& b, int c) { return static_cast<int>((b.key >> (10 - 5 * c)) & 31); };
  std::vector<Box> boxes;
  if (!bins.empty()) {
    std::uint64_t all = 0;
    for (const Bin& b : bins) all += b.count;
    boxes.push_back({0, bins.size(), all});
  }
  // Split the box of the widest channel range (weighted by its pixels) at
  // its median, until there are enough boxes or none can be split.
  while (static_cast<int>(boxes.size()) < entries) {
    std::size_t best = boxes.size();
    double best_score = 0;
    int best_channel = 0;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      const Box& box = boxes[k];
      if (box.end - box.first < 2) continue;
      for (int c = 0; c < 3; ++c) {
        int lo = 31, hi = 0;
        for (std::size_t i = box.first; i < box.end; ++i) {
          lo = std::min(lo, bin_channel(bins[i], c));
          hi = std::max(hi, bin_channel(bins[i], c));
        }
        const double score = static_cast<double>(hi - lo) * std::sqrt(static_cast<double>(box.count));
        if (hi > lo && score > best_score) best = k, best_score = score, best_channel = c;
      }
    }
    if (best == boxes.size()) break;
    Box& box = boxes[best];
    const int c = best_channel;
    std::stable_sort(bins.begin() + static_cast<std::ptrdiff_t>(box.first),
                     bins.begin() + static_cast<std::ptrdiff_t>(box.end),
                     [&](const Bin& a, const Bin& b) { return bin_channel(a, c) < bin_channel(b, c); });
    std::uint64_t seen = 0;
    std::size_t cut = box.first;
    while (cut < box.end - 1 && (seen + bins[cut].count) * 2 <= box.count) seen += bins[cut++].count;
    if (cut == box.first) seen += bins[cut++].count;
    const Box upper{cut, box.end, box.count - seen};
    box.end = cut, box.count = seen;
    boxes.push_back(upper);
  }
  const std::size_t used = static_cast<std::size_t>(first) + boxes.size();
  out.colours.assign(std::max<std::size_t>(used, 1), 0);
  out.alphas.assign(out.colours.size(), 255);
  std::vector<int> palette(boxes.size() * 3);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    std::uint64_t sum[3] = {0, 0, 0}, count = 0;
    for (std::size_t i = boxes[k].first; i < boxes[k].end; ++i) {
      count += bins[i].count;
      for (int c = 0; c < 3; ++c) sum[c] += bins[i].sum[c];
    }
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      palette[k * 3 + c] = static_cast<int>((sum[c] + count / 2) / std::max<std::uint64_t>(count, 1));
      rgb |= static_cast<std::uint32_t>(palette[k * 3 + c]) << (16 - 8 * c);
    }
    out.colours[static_cast<std::size_t>(first) + k] = rgb;
  }
  // The nearest entry of each bin's mean colour serves every pixel of the bin.
  std::vector<std::uint8_t> entry_of(32768, 0);
  for (const Bin& b : bins) {
    int mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<int>((b.sum[c] + b.count / 2) / b.count);
    int best = 0, best_distance = 1 << 30;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += (mean[c] - palette[k * 3 + c]) * (mean[c] - palette[k * 3 + c]);
      if (d < best_distance) best_distance = d, best = static_cast<int>(k);
    }
    entry_of[b.key] = static_cast<std::uint8_t>(first + best);
  }
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    if (counted(i)) out.indices[i] = entry_of[key_of(picture.pixels[i])];
  return out;
}

RgbPicture HalfSize(const RgbPicture& picture) {
  RgbPicture half;
  half.width = picture.width / 2, half.height = picture.height / 2;
  half.pixels.resize(static_cast<std::size_t>(half.width) * half.height);
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x) {
      std::uint32_t rgb = 0;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = 0; k < 4; ++k)
          sum += Channel(picture.pixels[static_cast<std::size_t>(2 * y + k / 2) * picture.width + 2 * x + k % 2], c);
        rgb |= static_cast<std::uint32_t>((sum + 2) / 4) << (16 - 8 * c);
      }
      half.pixels[static_cast<std::size_t>(y) * half.width + x] = rgb;
    }
  return half;
}

struct ViewRenderer::State {
  plat::D3DDevice device;
  std::vector<std::uint32_t> colour;
  std::vector<float> depth;
  std::unique_ptr<LI_REND3D_SceneClass> scene;
  std::unique_ptr<Render3D> view;
  std::vector<datawriter::Bytes> blocks;  // the loaded meshes' blocks (marked loaded in place)
  std::vector<std::unique_ptr<Mesh>> meshes;
  Mesh* board = nullptr;
  std::vector<Mesh*> markers;
  std::vector<Mesh*> tokens;
  int board_id = -1;
  int preset = -1;  // the camera's
  std::uint16_t next_set = 1;

  Mesh* Load(const datawriter::Bytes& block) {
    blocks.push_back(block);
    auto mesh = std::make_unique<Mesh>();
    currentTextureSet = next_set++;
    if (mesh->LoadHmd(blocks.back()) != 1) return nullptr;
    meshes.push_back(std::move(mesh));
    return meshes.back().get();
  }
  void Camera(int wanted) {
    if (wanted == preset) return;
    preset = wanted;
    const CameraPreset& p = camera_presets[preset];
    const Vector3 eye{p.eye.x, p.eye.y, p.eye.z};
    view->SetCamera(eye, eye + Vector3{p.direction.x, p.direction.y, p.direction.z}, {p.up.x, p.up.y, p.up.z});
  }
  RgbPicture Picture(const plat::Rect& r) const {
    RgbPicture out;
    out.width = r.right - r.left, out.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        out.pixels.push_back(colour[static_cast<std::size_t>(y) * kViewWidth + x] & 0xFFFFFF);
    return out;
  }
};

namespace {

Matrix4 Placed(float x, float z, float heading) {
  Matrix4 m = identityMatrix;
  const float c = std::cos(heading), s = std::sin(heading);
  m.e[0] = c, m.e[2] = -s, m.e[8] = s, m.e[10] = c;
  m.Scale(0.1f, 0.1f, 0.1f);
  m.e[12] = x, m.e[14] = z;
  return m;
}

}  // namespace

ViewRenderer::ViewRenderer() : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.colour.assign(static_cast<std::size_t>(kViewWidth) * kViewHeight, 0);
  s.depth.assign(s.colour.size(), 1.0f);
  const plat::RasterTarget target{s.colour.data(), kViewWidth, kViewHeight, kViewWidth * 4,
                                  plat::RasterFormat::kXrgb8888};
  const plat::DepthTarget z{s.depth.data(), kViewWidth, kViewHeight, kViewWidth * 4, plat::DepthFormat::kZ32F};
  s.device.SetRenderTarget(target, &z);
  // The states of the game's 3D renderer at its best quality.
  s.device.SetRenderState(plat::D3DRenderState::kShadeMode, 2);
  s.device.SetRenderState(plat::D3DRenderState::kTexturePerspective, 1);
  s.device.SetRenderState(plat::D3DRenderState::kZEnable, 1);
  s.device.SetRenderState(plat::D3DRenderState::kZWriteEnable, 1);
  s.device.SetRenderState(plat::D3DRenderState::kDitherEnable, 0);
  s.device.SetTextureStageState(0, plat::D3DTextureStageState::kMagFilter, 2);
  s.device.SetTextureStageState(0, plat::D3DTextureStageState::kMinFilter, 2);
  s.scene = std::make_unique<LI_REND3D_SceneClass>(s.device);
  s.view = std::make_unique<Render3D>(s.device, plat::Rect{0, 0, kViewWidth, kViewHeight}, *s.scene);
  s.view->SetClipPlanes(kNear, kFar, kFieldOfView);
  s.view->SetAmbientLight(kAmbient, kAmbient, kAmbient);
  const struct { float r, g, b, dy; } lights[2] = {{0.2625f, 0.301f, 0.2695f, 1}, {0.28f, 0.28f, 0.28f, -1}};
  for (int i = 0; i < 2; ++i) {
    plat::D3DLight2& d = s.view->CreateLight(i)->Description();
    d.type = plat::D3DLightType::kDirectional;
    d.color = {lights[i].r, lights[i].g, lights[i].b, 0};
    d.direction = {0, lights[i].dy, 0};
    d.flags = plat::d3d::kLightActive;
  }
}

ViewRenderer::~ViewRenderer() {
  s_->view.reset();
  s_->scene.reset();
  s_->meshes.clear();
  ReleaseTextureCache();
}

bool ViewRenderer::LoadBoard(const datawriter::Bytes& block) {
  s_->board = s_->Load(block);
  return s_->board != nullptr;
}

bool ViewRenderer::LoadMarkers(const std::vector<datawriter::Bytes>& blocks) {
  s_->markers.clear();
  for (const datawriter::Bytes& block : blocks) {
    Mesh* mesh = s_->Load(block);
    if (!mesh) return false;
    s_->markers.push_back(mesh);
  }
  return s_->markers.size() == 2 * kOwnerColours;
}

RgbPicture ViewRenderer::DrawBoard(int preset) {
  State& s = *s_;
  if (s.board_id < 0 && s.board) s.board_id = s.view->AddMesh(s.board, Placed(0, 0, 0));
  s.Camera(preset);
  s.view->PrepareFrame();
  s.view->DrawFrame();
  return s.Picture({0, 0, kViewWidth, kViewHeight});
}

bool ViewRenderer::DrawMarker(int preset, int square, int colour, bool mortgaged, RgbPicture* picture,
                              std::vector<std::uint8_t>* mask, int* x, int* y) {
  State& s = *s_;
  const std::size_t model = static_cast<std::size_t>((mortgaged ? kOwnerColours : 0) + colour);
  if (model >= s.markers.size()) return false;
  if (s.board_id >= 0) {
    s.view->RemoveMesh(s.board_id);
    s.board_id = -1;
  }
  s.Camera(preset);
  const BoardSpot spot = UDBOARD_GetMarkerSpot(square);
  const int id = s.view->AddMesh(s.markers[model], Placed(spot.x, spot.z, spot.heading));
  s.view->PrepareFrame();
  s.view->DrawFrame();
  const plat::Rect r = s.view->MeshRect(id);
  s.view->RemoveMesh(id);
  // What the marker covers, cut to the pixels it drew.
  plat::Rect drawn{r.right, r.bottom, r.left, r.top};
  for (int py = r.top; py < r.bottom; ++py)
    for (int px = r.left; px < r.right; ++px)
      if (s.depth[static_cast<std::size_t>(py) * kViewWidth + px] < 1.0f) {
        drawn.left = std::min(drawn.left, px), drawn.right = std::max(drawn.right, px + 1);
        drawn.top = std::min(drawn.top, py), drawn.bottom = std::max(drawn.bottom, py + 1);
      }
  if (drawn.left >= drawn.right || drawn.top >= drawn.bottom) return false;
  *picture = s.Picture(drawn);
  mask->clear();
  for (int py = drawn.top; py < drawn.bottom; ++py)
    for (int px = drawn.left; px < drawn.right; ++px)
      mask->push_back(s.depth[static_cast<std::size_t>(py) * kViewWidth + px] < 1.0f ? 1 : 0);
  *x = drawn.left, *y = drawn.top;
  return true;
}

bool ViewRenderer::DrawToken(int token, RgbPicture* picture, std::vector<std::uint8_t>* mask) {
  State& s = *s_;
  if (token < 0 || token >= meshwriter::kTokens) return false;
  if (s.tokens.empty())
    for (int t = 0; t < meshwriter::kTokens; ++t) {
      Mesh* mesh = s.Load(meshwriter::TokenModel(t));
      if (!mesh) return false;
      s.tokens.push_back(mesh);
    }
  if (s.board_id >= 0) {
    s.view->RemoveMesh(s.board_id);
    s.board_id = -1;
  }
  // Seen from in front and a little above; a second look from the distance
  // that makes the token fill its picture.
  plat::Rect r{};
  float distance = 30;
  for (int look = 0; look < 2; ++look) {
    s.preset = -1;
    const Vector3 target{0, 4, 0};
    s.view->SetCamera(target + Vector3{0, distance * 0.35f, distance}, target, {0, 1, 0});
    std::fill(s.colour.begin(), s.colour.end(), 0u);
    std::fill(s.depth.begin(), s.depth.end(), 1.0f);
    const int id = s.view->AddMesh(s.tokens[static_cast<std::size_t>(token)], Placed(0, 0, 0.45f));
    s.view->PrepareFrame();
    s.view->DrawFrame();
    r = s.view->MeshRect(id);
    s.view->RemoveMesh(id);
    const int size = std::max(r.right - r.left, r.bottom - r.top);
    if (size <= 0) return false;
    distance *= static_cast<float>(size) / (kTokenPictureSide * 0.55f);
  }
  // The picture's square round the token's middle.
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, half = kTokenPictureSide / 2;
  picture->width = picture->height = kTokenPictureSide;
  picture->pixels.assign(static_cast<std::size_t>(kTokenPictureSide) * kTokenPictureSide, 0);
  mask->assign(picture->pixels.size(), 0);
  for (int y = 0; y < kTokenPictureSide; ++y)
    for (int x = 0; x < kTokenPictureSide; ++x) {
      const int sx = cx - half + x, sy = cy - half + y;
      if (sx < 0 || sy < 0 || sx >= kViewWidth || sy >= kViewHeight) continue;
      const std::size_t at = static_cast<std::size_t>(sy) * kViewWidth + sx,
                        to = static_cast<std::size_t>(y) * kTokenPictureSide + x;
      if (s.depth[at] >= 1.0f) continue;
      picture->pixels[to] = s.colour[at] & 0xFFFFFF;
      (*mask)[to] = 1;
    }
  return true;
}

namespace {

// Token t's picture for the token screen: a coin in a seat colour with the
// rendered token standing on it, its name below.
datawriter::IndexedPicture TokenMedallion(ViewRenderer& renderer, int token, const std::u16string& name,
                                          std::string* error) {
  constexpr int kSide = kTokenPictureSide, kCoin = 160;
  constexpr std::uint32_t kBrass = 0xD8A838, kBrassDark = 0x7A5A14;
  RgbPicture token_picture, medallion;
  std::vector<std::uint8_t> token_mask, mask(static_cast<std::size_t>(kSide) * kSide, 0);
  if (!renderer.DrawToken(token, &token_picture, &token_mask)) {
    *error = "token " + std::to_string(token) + " is out of view";
    return {};
  }
  medallion.width = medallion.height = kSide;
  medallion.pixels.assign(mask.size(), 0);
  const std::uint32_t field = meshwriter::kPlayerColours[token % 6];
  for (int y = 0; y < kCoin; ++y)
    for (int x = 0; x < kSide; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kSide + x;
      const double dx = x - 99.5, dy = y - 79.5, d = std::sqrt(dx * dx + dy * dy);
      if (d <= 78) {
        medallion.pixels[at] = d > 70 ? kBrass : d > 66 ? kBrassDark : datawriter::MixRgb(field, 0x202020, 1, 3);
        mask[at] = 1;
      }
      // The token stands on the coin, its picture's foot at the coin's foot.
      const int ty = y + (kSide - kCoin) / 2;
      if (ty < kSide) {
        const std::size_t from = static_cast<std::size_t>(ty) * kSide + x;
        if (token_mask[from]) medallion.pixels[at] = token_picture.pixels[from], mask[at] = 1;
      }
    }
  datawriter::IndexedPicture p = Quantize(medallion, 1, 250, &mask);
  p.alphas[0] = 0;
  datawriter::DrawText(&p, {0, 164, kSide, 30, datawriter::TextAlign::Centre}, name, {"Arial", 16, true},
                       datawriter::AddColour(&p, kBrass));
  return p;
}

bool Texts(const std::string& content_dir, datawriter::TextTable* texts, std::string* error) {
  std::string text;
  if (!datawriter::ReadTextFile(content_dir + "/texts_en.tsv", &text)) {
    *error = "cannot read texts_en.tsv";
    return false;
  }
  return datawriter::ParseTextTable(text, texts, error);
}

}  // namespace

bool RenderPack(std::size_t pack, const std::string& content_dir, datawriter::PackedItems* items, std::string* error) {
  const datawriter::RenderedPackJob job = datawriter::RenderedPackJobOf(pack);
  ViewRenderer renderer;
  if (job.tokens) {
    datawriter::TextTable texts;
    if (!Texts(content_dir, &texts, error)) return false;
    for (int t = 0; t < meshwriter::kTokens; ++t) {
      const auto name = texts.find(920 + static_cast<std::uint32_t>(t));
      if (name == texts.end()) {
        *error = "no name of token " + std::to_string(t);
        return false;
      }
      const datawriter::IndexedPicture p = TokenMedallion(renderer, t, name->second, error);
      if (p.width == 0) return false;
      (*items)[TokenPictureId(t)] = datawriter::Pack(
          {LE_DATA_DataUAP, datawriter::UapPicture(p, 0, 0, kTokenPictureX, kTokenPictureY)});
    }
    return true;
  }
  if (job.board >= 0) {
    datawriter::TextTable texts;
    datawriter::Bytes block;
    if (!Texts(content_dir, &texts, error) ||
        !datawriter::BoardMesh(job.board == 0 ? 2 : 0, content_dir, texts, &block, error, job.board))
      return false;
    if (!renderer.LoadBoard(block)) {
      *error = "the board mesh of board " + std::to_string(job.board) + " is refused";
      return false;
    }
    for (int preset = 0; preset < CAMERA_PRESET_COUNT; ++preset) {
      const RgbPicture full = renderer.DrawBoard(preset);
      (*items)[FullViewId(job.board, preset)] = datawriter::Pack(
          {LE_DATA_DataUAP, datawriter::UapPicture(Quantize(full, 0, 256), 1)});
      (*items)[HalfViewId(job.board, preset)] = datawriter::Pack(
          {LE_DATA_DataUAP, datawriter::UapPicture(Quantize(HalfSize(full), 0, 256), 1)});
    }
    return true;
  }
  std::vector<datawriter::Bytes> blocks;
  for (bool mortgaged : {false, true})
    for (int colour = 0; colour < kOwnerColours; ++colour)
      blocks.push_back(meshwriter::OwnerMarkerModel(colour, mortgaged));
  if (!renderer.LoadMarkers(blocks)) {
    *error = "a marker model is refused";
    return false;
  }
  for (int preset = job.first_preset; preset < job.end_preset; ++preset)
    for (int square = 0; square < 40; ++square) {
      const int lot = ownable_lot_index[square];
      if (lot < 0 || lot >= kMarkerLots) continue;
      for (bool mortgaged : {false, true})
        for (int colour = 0; colour < kOwnerColours; ++colour) {
          RgbPicture picture;
          std::vector<std::uint8_t> mask;
          int x = 0, y = 0;
          datawriter::IndexedPicture indexed;
          if (renderer.DrawMarker(preset, square, colour, mortgaged, &picture, &mask, &x, &y)) {
            indexed = Quantize(picture, 1, 255, &mask);
          } else {
            // Out of view: one transparent pixel.
            indexed.width = indexed.height = 1;
            indexed.indices = {0};
            indexed.colours = {0};
            indexed.alphas = {255};
          }
          indexed.alphas[0] = 0;
          (*items)[MarkerId(preset, lot, colour, mortgaged)] = datawriter::Pack(
              {LE_DATA_DataUAP, datawriter::UapPicture(indexed, 0, 0, x, y)});
        }
    }
  return true;
}

bool RenderCustomBoardViews(const datawriter::CustomBoardDesign& design, std::vector<datawriter::DataSetFile>* files,
                            std::string* error) {
  constexpr int kCityHighMesh = 0;
  datawriter::Bytes block;
  if (!meshwriter::BoardModel(kCityHighMesh, design.board, datawriter::PaintBoardText, &block, error)) return false;
  ViewRenderer renderer;
  if (!renderer.LoadBoard(block)) {
    *error = "the custom board's mesh is refused";
    return false;
  }
  for (int preset = 0; preset < CAMERA_PRESET_COUNT; ++preset) {
    char name[32];
    std::snprintf(name, sizeof name, "2DBoards/2DVIEW%02d.BMP", preset + 1);
    files->push_back({0, datawriter::CustomBoardFolder(design) + name,
                      datawriter::BmpPicture(Quantize(renderer.DrawBoard(preset), 0, 256), 24)});
  }
  return true;
}

}  // namespace boardviews
