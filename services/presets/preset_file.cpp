#include "services/presets/preset_file.h"

#include <system_error>

#include "services/files/atomic_file.h"
#include "services/files/whole_file.h"
#include "services/presets/base64.h"
#include "services/presets/preset_names.h"

namespace osmivane {
namespace {

const std::string kTooLarge = "the preset file is larger than 1 MiB: ";

// The next line of `text` from `pos`, without its LF and one CR before it.
std::string_view NextLine(std::string_view text, size_t& pos) {
  const size_t end = text.find('\n', pos);
  std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The name as its file holds it: one line.
std::string OneLine(const std::string& name) {
  std::string oneLine = name;
  for (char& c : oneLine) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return oneLine;
}

}  // namespace

bool ParsePresetText(const PresetFormat& format, std::string_view text, PresetRecord& record, std::string& error,
                     const std::string& fileName) {
  size_t pos = 0;
  if (text.empty() || NextLine(text, pos) != format.header) {
    error = "not an " + std::string(format.productWord) + " preset: " + fileName;
    return false;
  }
  record = PresetRecord{};
  bool valid = false;
  while (pos < text.size()) {
    const std::string_view line = NextLine(text, pos);
    const size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "name") {
      record.name = std::string(value);
    } else if (key == "state") {
      valid = Base64Decode(value, record.state) && !record.state.empty();
    }
  }
  if (valid) return true;
  error = "the preset has no readable state: " + fileName;
  return false;
}

bool ReadPreset(const PresetFormat& format, const std::filesystem::path& path, PresetRecord& record,
                std::string& error) {
  const std::string fileName = path.filename().string();
  std::error_code sizeError;
  const uintmax_t size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size > kPresetFileMaxBytes) {
    error = kTooLarge + fileName;
    return false;
  }
  // A file that cannot be read (or is gone) reads as an empty one: not a
  // preset. One that grew past the ceiling since is refused the same way.
  const std::string text = ReadWholeFile(path, kPresetFileMaxBytes).value_or("");
  PresetRecord fresh;
  if (!ParsePresetText(format, text, fresh, error, fileName)) return false;
  if (fresh.name.empty()) fresh.name = path.stem().string();
  fresh.path = path;
  record = std::move(fresh);
  return true;
}

bool WritePreset(const PresetFormat& format, const std::filesystem::path& folder, const std::string& name,
                 const std::vector<uint8_t>& state, std::string& error) {
  // The path is searched with the name the file will hold, so that a name
  // with a line break finds its own file again on the next save.
  const std::string oneLine = OneLine(name);
  const std::string text =
      std::string(format.header) + "\nname=" + oneLine + "\nstate=" + Base64Encode(state) + "\n";
  const std::filesystem::path path = UniquePresetPath(format, folder, oneLine);
  if (text.size() > kPresetFileMaxBytes) {
    error = "the preset would be larger than the 1 MiB a preset file may hold";
    return false;
  }
  return WritePresetText(path, text, error);
}

bool WritePresetText(const std::filesystem::path& target, std::string_view text, std::string& error) {
  if (WriteFileAtomically(target, text)) return true;
  error = "could not write " + target.string();
  return false;
}

}  // namespace osmivane
