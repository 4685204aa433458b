#pragma once
// The user's presets as files: one per preset, in a folder every instance of
// the plug-in shares. PresetFormat names the texts that describe them;
// PresetRecord is one preset as read from its file.
//
// A preset file is UTF-8 text of LF-ended lines, as written exactly three:
//   Osmivane preset 1
//   name=<the name, CR and LF as spaces>
//   state=<the state chunk in base64>
// The reader takes more than the writer makes (see ParsePresetText).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace osmivane {

struct PresetFormat {
  std::string_view extension;    // compared exactly, letter case included
  std::string_view header;       // the first line of every file
  std::string_view folderWord;   // the product's folder under the application-data folder
  std::string_view productWord;  // in the reader's error text
};

inline constexpr PresetFormat kPresetFormat{".osmpreset", "Osmivane preset 1", "Osmivane", "Osmivane"};

// No preset file is read beyond this, nor written larger: a preset is a few
// hundred bytes, and folders hold files that other users sent.
inline constexpr size_t kPresetFileMaxBytes = 1 << 20;

struct PresetRecord {
  std::string name;              // UTF-8
  std::vector<uint8_t> state;    // a state chunk
  std::filesystem::path path;    // the file it came from
};

}  // namespace osmivane
