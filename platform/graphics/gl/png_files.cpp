// PNG reading and writing through stb (libstb-dev).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cstring>

#include "platform/graphics/gl/offscreen_renderer.h"

namespace iplug {

bool WritePng(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  // The last argument is the distance between rows in bytes. The pixels must fill width * height *
  // 4 bytes, as stb reads that many.
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

bool ReadPng(const std::string& path, Image& image) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb convert grey or RGB files to RGBA; n gets the file's own
  // count. On failure the caller's image stays unchanged.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  image.width = w;
  image.height = h;
  image.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace iplug
