#pragma once
// A preset folder of the test's own: a fresh temporary folder made the
// user's application-data folder (XDG_DATA_HOME) for this process, removed
// with everything in it. Nothing reaches the real home.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace osmivane::test {

class PresetHome {
 public:
  PresetHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "osmivane-presets-XXXXXX").string();
    if (::mkdtemp(pattern.data())) mRoot = pattern;
    ::setenv("XDG_DATA_HOME", mRoot.c_str(), 1);
  }
  ~PresetHome() {
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    if (!mRoot.empty()) std::filesystem::remove_all(mRoot, ignored);
  }
  PresetHome(const PresetHome&) = delete;
  PresetHome& operator=(const PresetHome&) = delete;

  const std::filesystem::path& Root() const { return mRoot; }
  std::filesystem::path Folder() const { return mRoot / "Osmivane" / "Presets"; }

  // Writes a file into the preset folder as another program might.
  std::filesystem::path Put(const std::string& fileName, const std::string& content) const {
    std::filesystem::create_directories(Folder());
    const std::filesystem::path path = Folder() / fileName;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The names in the preset folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path mRoot;
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace osmivane::test
