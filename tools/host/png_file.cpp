/*
 * Writes 8-bit RGBA pixels, in rows without padding, as a PNG, and returns false for an empty
 * size, too short a buffer or a failed write.
 */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "tools/host/png_file.h"

namespace osmivane::host {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return false;
  }
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace osmivane::host
