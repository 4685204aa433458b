#pragma once
// A PNG file from 8-bit RGBA rows, through stb (libstb-dev).

#include <string>
#include <vector>

namespace osmivane::host {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba);

}  // namespace osmivane::host
