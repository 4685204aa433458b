#pragma once
// The files built into the module as data (fonts, the logo), found by file
// name. Defined by the generated embedded_files.cpp of the build.

#include <cstddef>
#include <string_view>

namespace iplug {

struct EmbeddedFile {
  const unsigned char* data = nullptr;
  size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
  std::string_view View() const { return {reinterpret_cast<const char*>(data), size}; }
};

EmbeddedFile FindEmbeddedFile(std::string_view name);

}  // namespace iplug
