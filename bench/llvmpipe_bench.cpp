// The same board drawn by Mesa's llvmpipe on one thread, through OSMesa and
// fixed-function OpenGL, as a yardstick for the software 3D device: the same
// triangles, textures, lights, z-bias order and shadow blend, bilinear
// filtering and dithering asked for, into a 16-bit target when Mesa offers
// one. Only this benchmark program uses OpenGL.
// ESTATORY_BENCH_PNG=<file> writes one frame of each size for looking at.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/board_scene.h"
#include "platform/png.h"

namespace {

// Draws the shared board scene with OpenGL into an off-screen buffer. The constructor makes a
// context current and loads the matrices, lights and textures into it once; Frame then sets bias,
// blend, texture and colour for each part and draws straight from the scene's own vertex arrays.
// The OpenGL calls act on whichever context is current on the thread, so Frame relies on this one
// still being so. The size of buffer_ records which pixel format was obtained, and WritePng reads
// it back from there.
class GlBoard {
 public:
  GlBoard(int width, int height, bool bilinear, bool dither, bool sharp)
      : scene_(boardscene::MakeBoard(sharp)), width_(width), height_(height) {
    ctx_ = OSMesaCreateContextExt(OSMESA_RGB_565, 24, 0, 0, nullptr);
    if (ctx_) {
      buffer_.resize(static_cast<std::size_t>(width) * height * 2);
      ok_ = OSMesaMakeCurrent(ctx_, buffer_.data(), GL_UNSIGNED_SHORT_5_6_5, width, height);
    }
    // Covers both failures, a context that was not created and one that could not be bound. The
    // buffer then doubles, from 960,000 to 1,920,000 bytes at 800 x 600.
    if (!ok_) {
      if (ctx_) OSMesaDestroyContext(ctx_);
      ctx_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
      buffer_.resize(static_cast<std::size_t>(width) * height * 4);
      ok_ = ctx_ && OSMesaMakeCurrent(ctx_, buffer_.data(), GL_UNSIGNED_BYTE, width, height);
    }
    // Without a current context the calls below would have nothing to act on; ok() stays false.
    if (!ok_) return;
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a part drawn later can cover one lying in the same plane.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Clockwise triangles face the viewer here, the reverse of OpenGL's default.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    if (dither) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 1);

    // Our projection has z/w in [0, 1] and a clip volume of height 2 h / w;
    // OpenGL wants [-1, 1] on both.
    plat::D3DMatrix fix = plat::D3DMatrix::Identity();
    // At 800 x 600 the scale is 1.333, which takes the clip edge 0.75 to 1. Depth becomes 2z - w,
    // so z/w of 0 gives -1 and 1 gives 1.
    fix.m[5] = float(width) / float(height);
    fix.m[10] = 2;
    fix.m[14] = -1;
    // Vectors are rows, so the matrix applied first stands on the left: projection, then
    // correction.
    const plat::D3DMatrix proj = plat::MatrixMultiply(d3dtest::Perspective(scene_.near_z, scene_.far_z, scene_.fov),
                                                      fix);
    view_ = d3dtest::LookAt(scene_.eye, scene_.target, {0, 1, 0});
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(proj.m);  // row-vector storage is OpenGL's column-major order
    glMatrixMode(GL_MODELVIEW);
    // The view must be loaded before the lights are set, because OpenGL transforms light positions
    // and spot directions by the modelview matrix of the moment.
    glLoadMatrixf(view_.m);

    const float ambient[4] = {boardscene::kAmbient, boardscene::kAmbient, boardscene::kAmbient, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    int n = 0;
    for (const boardscene::Light& l : boardscene::Lights()) {
      const GLenum id = GL_LIGHT0 + static_cast<GLenum>(n++);
      const float color[4] = {l.r, l.g, l.b, 1}, black[4] = {0, 0, 0, 1};
      glLightfv(id, GL_DIFFUSE, color);
      // Ambient light comes from the light model alone. Specular is cleared too, since light 0
      // starts with white.
      glLightfv(id, GL_AMBIENT, black);
      glLightfv(id, GL_SPECULAR, black);
      if (l.type == 3) {
        // A fourth component of 0 makes the light directional, and OpenGL wants the vector towards
        // the light, hence the minus signs.
        const float to_light[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};
        glLightfv(id, GL_POSITION, to_light);
      } else {
        const float pos[4] = {l.position.x, l.position.y, l.position.z, 1};
        const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
        glLightfv(id, GL_POSITION, pos);
        glLightfv(id, GL_SPOT_DIRECTION, dir);
        // phi is the whole cone in radians, while the cutoff is half of it in degrees: 1.0472
        // gives 30.
        glLightf(id, GL_SPOT_CUTOFF, l.phi * 0.5f * 57.29578f);
        glLightf(id, GL_SPOT_EXPONENT, l.falloff);
        // The constant term keeps its default of 1, so brightness is 1 / (1 + distance / range):
        // half at the full range, and never quite zero.
        glLightf(id, GL_LINEAR_ATTENUATION, 1.0f / l.range);
      }
      glEnable(id);
    }

    const GLint filter = bilinear ? GL_LINEAR : GL_NEAREST;
    for (const boardscene::Texture& t : scene_.textures) {
      GLuint id;
      glGenTextures(1, &id);
      glBindTexture(GL_TEXTURE_2D, id);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      const GLint mip_filter = bilinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      // A texture without smaller levels gets the plain filter. With a mipmap filter OpenGL would
      // treat it as incomplete and draw as if texturing were off.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.levels.empty() ? filter : mip_filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      // ARGB 4444 with alpha in the top bits is BGRA in reversed order.
      glTexImage2D(GL_TEXTURE_2D, 0, t.alpha ? GL_RGBA4 : GL_RGB5, t.width, t.height, 0, t.alpha ? GL_BGRA : GL_RGB,
                   t.alpha ? GL_UNSIGNED_SHORT_4_4_4_4_REV : GL_UNSIGNED_SHORT_5_6_5, t.texels.data());
      // The list leaves out the full-size image, so its entry 0 is OpenGL's level 1.
      for (std::size_t k = 0; k < t.levels.size(); ++k)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k + 1), GL_RGB5, t.levels[k].width, t.levels[k].height, 0,
                     GL_RGB, GL_UNSIGNED_SHORT_5_6_5, t.levels[k].pixels);
      textures_.push_back(id);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  ~GlBoard() {
    // The context shares its objects with no other, so the textures go with it. buffer_ is a
    // member and is freed only after this body has run.
    if (ctx_) OSMesaDestroyContext(ctx_);
  }
  bool ok() const { return ok_; }
  std::size_t Triangles() const { return scene_.Triangles(); }

  // Rows are stored bottom up.
  void WritePng(const std::string& path) const {
    plat::RgbaImage img;
    img.width = width_;
    img.height = height_;
    // Four bytes per pixel mean the RGBA fallback, two mean RGB 565.
    const bool wide = buffer_.size() == static_cast<std::size_t>(width_) * height_ * 4;
    for (int y = height_ - 1; y >= 0; --y)
      for (int x = 0; x < width_; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
        if (wide) {
          img.pixels.insert(img.pixels.end(), {buffer_[4 * i], buffer_[4 * i + 1], buffer_[4 * i + 2], 255});
        } else {
          // The low byte comes first: 0x00, 0xF8 makes 0xF800, which is full red.
          const int c = buffer_[2 * i] | buffer_[2 * i + 1] << 8;
          const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
          img.pixels.insert(img.pixels.end(), {std::uint8_t(r << 3 | r >> 2), std::uint8_t(g << 2 | g >> 4),
                                               std::uint8_t(b << 3 | b >> 2), 255});
        }
      }
    plat::PngWrite(path, img);
  }

  void Frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const boardscene::Part& p : scene_.parts) {
      if (p.z_bias) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The negative offset pulls the part towards the viewer, by a bias of 2 two smallest depth
        // steps, whatever its slope.
        glPolygonOffset(0, -static_cast<float>(p.z_bias));
      } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
      }
      if (p.shadow) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
      }
      if (p.texture >= 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, textures_[static_cast<std::size_t>(p.texture)]);
      } else {
        glDisable(GL_TEXTURE_2D);
      }
      const float color[4] = {p.r, p.g, p.b, 1};
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
      const d3dtest::Vertex* v = p.mesh.vertices.data();
      // The three pointers lead into one interleaved array, so the stride is the whole vertex.
      // OpenGL reads it at the draw call, and the vertices must still be there then.
      glVertexPointer(3, GL_FLOAT, sizeof(d3dtest::Vertex), &v->x);
      glNormalPointer(GL_FLOAT, sizeof(d3dtest::Vertex), &v->nx);
      glTexCoordPointer(2, GL_FLOAT, sizeof(d3dtest::Vertex), &v->u);
      // Indices are 16 bits wide, so a part can address at most 65,536 vertices.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(p.mesh.indices.size()), GL_UNSIGNED_SHORT,
                     p.mesh.indices.data());
      if (p.shadow) glDisable(GL_BLEND);
    }
    glFinish();  // llvmpipe draws behind the calls: count a frame when it is done
  }

 private:
  boardscene::Scene scene_;
  int width_, height_;
  OSMesaContext ctx_ = nullptr;
  bool ok_ = false;
  std::vector<std::uint8_t> buffer_;
  plat::D3DMatrix view_;
  std::vector<GLuint> textures_;
};

void BM_LlvmpipeBoard(benchmark::State& state) { boardscene::RunBoard<GlBoard>(state, "llvmpipe-"); }
BENCHMARK(BM_LlvmpipeBoard)->Apply(boardscene::BoardSizes);

}  // namespace

// The environment is set before any benchmark makes a context, because Mesa reads it when its
// driver starts; that is why main is written out here.
int main(int argc, char** argv) {
  // One rasterising thread, and llvmpipe rather than another Gallium driver.
  setenv("LP_NUM_THREADS", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
