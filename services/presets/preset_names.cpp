/*
 * Turns a preset name into a file path and settles clashes by looking inside the files already
 * there. PresetPathForName mends the name into a stem, and UniquePresetPath then tries numbered
 * variants, using ReadPreset to learn which name each taken file holds. WritePreset in turn calls
 * UniquePresetPath, so saving under a known name finds the file to replace.
 */
#include "services/presets/preset_names.h"

#include <system_error>

#include "services/presets/preset_file.h"

namespace osmivane {
namespace {

// Limits the stem alone; a number suffix and the extension come on top.
constexpr size_t kMaxStemBytes = 80;
constexpr int kCandidates = 1000;

bool IsUnsafeByte(unsigned char c) {
  switch (c) {
    case '/': case '\\': case '"': case '*': case ':': case '<': case '>': case '?': case '|': return true;
    default: return c < 0x20;
  }
}

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Never ends inside a UTF-8 sequence: a sequence the cut would split goes
// whole.
void CutToBytes(std::string& stem, size_t limit) {
  if (stem.size() <= limit) return;
  size_t cut = limit;
  // A continuation byte just past the limit means the cut falls inside a sequence. With limit 80
  // and a three-byte character at 78 to 80, cut steps back to 79, then to its lead byte at 78.
  if (IsContinuationByte(static_cast<unsigned char>(stem[cut]))) {
    while (cut > 0 && IsContinuationByte(static_cast<unsigned char>(stem[cut - 1]))) --cut;
    if (cut > 0) --cut;  // the lead byte of the split sequence
  }
  stem.resize(cut);
}

std::string_view Trimmed(std::string_view text, std::string_view chars) {
  const size_t begin = text.find_first_not_of(chars);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(chars) - begin + 1);
}

// CON, PRN, AUX, NUL, COM1..9 and LPT1..9, with any extension, name devices
// on Windows, where presets also travel.
bool IsReservedDeviceName(std::string_view stem) {
  std::string base(stem.substr(0, stem.find('.')));
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string CleanPresetName(std::string_view name) {
  std::string clean(name);
  // Done before trimming, so line breaks at either end disappear as well.
  for (char& c : clean) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return std::string(Trimmed(clean, " \t"));
}

std::filesystem::path PresetPathForName(const std::filesystem::path& folder, std::string_view name,
                                        std::string_view extension, std::string_view fallbackStem) {
  std::string stem(name);
  for (char& c : stem) {
    if (IsUnsafeByte(static_cast<unsigned char>(c))) c = '-';
  }
  CutToBytes(stem, kMaxStemBytes);
  // Trimming follows the cut because the cut may expose a space or dot at the end. A name such as
  // ".." becomes empty here and takes the fallback.
  stem = std::string(Trimmed(stem, " ."));
  if (stem.empty()) stem = std::string(fallbackStem);
  if (IsReservedDeviceName(stem)) stem += '-';
  return folder / (stem + std::string(extension));
}

std::filesystem::path UniquePresetPath(const PresetFormat& format, const std::filesystem::path& folder,
                                       const std::string& name) {
  const std::filesystem::path base = PresetPathForName(folder, name, format.extension, "Preset");
  const std::string stem = base.stem().string();
  for (int k = 0; k < kCandidates; ++k) {
    const std::filesystem::path candidate =
        k == 0 ? base : folder / (stem + "-" + std::to_string(k) + std::string(format.extension));
    std::error_code error;
    // Does not follow links, so a link whose target is gone still counts as taken.
    const std::filesystem::file_status status = std::filesystem::symlink_status(candidate, error);
    if (error || status.type() == std::filesystem::file_type::not_found) return candidate;
    PresetRecord record;
    std::string readError;
    // "a/b" and "a:b" both give the stem "a-b"; if the first is stored there, the second moves on
    // to "a-b-1". An unreadable file is passed over too, not replaced. A file without a name
    // matches by its stem.
    if (ReadPreset(format, candidate, record, readError) && record.name == name) return candidate;
  }
  return base;
}

}  // namespace osmivane
