// Where the maker's shared files live: the local application-data folder of
// this platform and the maker's folder below it, never a relative path.
#include <gtest/gtest.h>

#include "platform/appdata/local_app_data.h"
#include "services/updates/maker_data_folder.h"

namespace quorvellan {
namespace {

TEST(MakerFolderTest, LocalAppDataFollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;  // null: none
  } cases[] = {
      {"/data", "/home/u", "/data"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {"relative/data", "/home/u", "/home/u/.local/share"},
      {nullptr, nullptr, nullptr},
      {nullptr, "", nullptr},
      {"relative", "home/u", nullptr},
      {"/data", nullptr, "/data"},
  };
  for (const Case& c : cases) {
    const auto folder = platform::LocalAppDataFolderFor(c.xdg, c.home);
    ASSERT_EQ(folder.has_value(), c.folder != nullptr) << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset");
    if (folder) {
      EXPECT_EQ(folder->string(), c.folder);
    }
  }
}

TEST(MakerFolderTest, TheMakersFolderIsBelowAnAbsoluteBaseOnly) {
  EXPECT_EQ(updates::MakerDataFolder("/home/u/.local/share").string(), "/home/u/.local/share/Quorvellan/Licences");
  EXPECT_EQ(updates::MakerDataFolder("/d\xC3\xA9").string(), "/d\xC3\xA9/Quorvellan/Licences");
  EXPECT_TRUE(updates::MakerDataFolder("").empty());
  EXPECT_TRUE(updates::MakerDataFolder("share").empty());
}

}  // namespace
}  // namespace quorvellan
