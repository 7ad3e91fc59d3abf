/*
 * Writes and reads RGBA pictures through libpng, one row at a time. Writing goes to a neighbouring
 * temporary file that is renamed over the target only after the data is flushed. Reading has
 * libpng convert other colour types to four bytes a pixel and fills a local picture, so the
 * caller's is untouched on failure. libpng reports errors by jumping back to the setjmp in each
 * function, where its structures are freed.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace plat {
namespace {

// unique_ptr skips the deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr int kMaxSide = 16384;

}  // namespace

bool PngWrite(const std::string& native_path, const RgbaImage& image) {
  // The row loop trusts this size check: a shorter buffer would be read past its end.
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide ||
      image.pixels.size() != std::size_t(image.width) * image.height * 4)
    return false;
  const std::string temp = native_path + ".part";
  {
    File f(std::fopen(temp.c_str(), "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error in any later libpng call lands here again with a nonzero result, so this branch
    // also cleans up after a half-written file.
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::remove(temp.c_str());
      return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels.data() + std::size_t(y) * image.width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Forces out the bytes still buffered by stdio, so a write error shows before the old picture
    // is replaced.
    if (std::fflush(f.get()) != 0) return false;
  }
  return std::rename(temp.c_str(), native_path.c_str()) == 0;
}

bool PngRead(const std::string& native_path, RgbaImage& out) {
  File f(std::fopen(native_path.c_str(), "rb"));
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  RgbaImage image;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Palette and low-depth grey become 8-bit and transparency becomes alpha, 16-bit samples drop to
  // 8, grey becomes RGB, and pictures without alpha get an opaque 0xFF.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Must follow the conversions: only then does the row size below describe the converted rows.
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != w * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  image.width = int(w);
  image.height = int(h);
  image.pixels.resize(std::size_t(w) * h * 4);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, image.pixels.data() + std::size_t(y) * w * 4, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out = std::move(image);
  return true;
}

}  // namespace plat
