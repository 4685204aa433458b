// The NDI runtime loader: the runtime's path, every error text (each in a
// process of its own, since the first load is final), and the lease counting.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/ndi/standin_access.h"
#include "transport/ndi/ndi_finder.h"
#include "transport/ndi/ndi_runtime.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;
using test::Env;
using test::TempFolder;

const std::string kTests = std::string(OSMIVANE_BUILD_DIR) + "/tests";
const std::string kRuntime(kNdiRuntimeFileName);

TEST(NdiRuntimePath, IsBesideAnAbsoluteModuleOnly) {
  struct Case {
    std::string module;
    std::optional<std::string> runtime;
  };
  const Case cases[] = {
      {"/opt/vst3/Osmivane.vst3/Contents/x86_64-linux/Osmivane.so",
       "/opt/vst3/Osmivane.vst3/Contents/x86_64-linux/" + kRuntime},
      {"/Osmivane.so", "/" + kRuntime},
      {"Osmivane.so", std::nullopt},             // no folder: would search the library path
      {"", std::nullopt},                        // empty
      {"build/Osmivane.so", std::nullopt},       // relative to the host's current folder
      {"./Osmivane.so", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NdiRuntimePathFor(c.module), c.runtime) << c.module;
}

// Runs the probe from folder (its copy there when it is not the tests folder).
std::string ProbeIn(const std::string& folder, const Env& env = {}) {
  std::string probe = folder + "/ndi_loader_probe";
  if (folder != kTests) std::filesystem::copy_file(kTests + "/ndi_loader_probe", probe);
  auto [code, output] = test::RunToEnd({probe}, env, 30s);
  EXPECT_EQ(code, 0);
  EXPECT_NE(output.find("\nsame\n"), std::string::npos) << "a second call changed the record: " << output;
  return output.substr(0, output.find('\n'));
}

TEST(NdiRuntimeLoad, UsableBesideTheTests) { EXPECT_EQ(ProbeIn(kTests), "usable"); }

// A host may open the module by a path relative to its working folder and
// change that folder before the module first needs its runtime.
TEST(NdiRuntimeLoad, FoundBesideAModuleOpenedByARelativeOrAnAbsolutePath) {
  const std::string module = "libndi_loader_module.so";
  struct Case {
    const char* what;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"relative", {kTests + "/ndi_module_probe", OSMIVANE_BUILD_DIR, "tests/" + module}},
      {"relative with ./", {kTests + "/ndi_module_probe", kTests, "./" + module}},
      {"absolute", {kTests + "/ndi_module_probe", kTests + "/" + module}},
  };
  for (const Case& c : cases) {
    auto [code, output] = test::RunToEnd(c.argv, {}, 30s);
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_EQ(output, "usable\n") << c.what;
  }
}

TEST(NdiRuntimeLoad, MissingLibraryNamesThePathAndTheSystemError) {
  TempFolder folder;
  EXPECT_EQ(ProbeIn(folder.Path()), "The NDI runtime inside Osmivane could not be loaded (" + folder.Path() + "/" +
                                         kRuntime + ", error 2). Reinstall Osmivane.");
}

TEST(NdiRuntimeLoad, FileThatIsNoLibraryCannotBeLoaded) {
  TempFolder folder;
  std::FILE* junk = std::fopen((folder.Path() + "/" + kRuntime).c_str(), "w");
  std::fputs("not a library", junk);
  std::fclose(junk);
  EXPECT_EQ(ProbeIn(folder.Path()), "The NDI runtime inside Osmivane could not be loaded (" + folder.Path() + "/" +
                                         kRuntime + ", error 8). Reinstall Osmivane.");
}

TEST(NdiRuntimeLoad, LibraryWithoutTheEntryIsTheWrongVersion) {
  TempFolder folder;
  std::filesystem::copy_file(kTests + "/ndi-noentry/" + kRuntime, folder.Path() + "/" + kRuntime);
  EXPECT_EQ(ProbeIn(folder.Path()),
            "The NDI runtime inside Osmivane is not the version it was built for. Reinstall Osmivane.");
}

TEST(NdiRuntimeLoad, RuntimeFailuresGiveTheirTexts) {
  TempFolder folder;
  const std::string link = folder.Path() + "/registry";
  std::filesystem::create_directory_symlink(folder.Path(), link);
  struct Case {
    const char* what;
    Env env;
    const char* text;
  };
  const Case cases[] = {
      {"no table", {{OSMIVANE_NDI_ENV_FAULTS, "no-table"}},
       "The NDI runtime inside Osmivane did not start. Reinstall Osmivane."},
      {"processor", {{OSMIVANE_NDI_ENV_FAULTS, "unsupported-cpu"}}, "This computer's processor is not one NDI supports."},
      {"initialise", {{OSMIVANE_NDI_ENV_FAULTS, "init-fail"}}, "NDI could not start on this computer."},
      {"registry behind a symbolic link", {{OSMIVANE_NDI_ENV_REGISTRY, link}}, "NDI could not start on this computer."},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeIn(kTests, c.env), c.text) << c.what;
}

TEST(NdiRuntimeLoad, TwoThreadsTakingTheFirstLeaseLoadOnce) {
  auto [code, output] = test::RunToEnd({kTests + "/ndi_loader_probe", "threads"}, {}, 30s);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, "loads 1\nsame\n");
}

class NdiRuntimeLeaseTest : public test::StandinTest {};

TEST_F(NdiRuntimeLeaseTest, LastReleaseDestroysAndNextLeaseInitialisesAgain) {
  auto before = test::Stats();
  { NdiRuntimeLease only; }  // 1 -> 0
  auto afterRelease = test::Stats();
  EXPECT_EQ(afterRelease.destroyCalls, before.destroyCalls + 1);
  {
    NdiRuntimeLease first;  // 0 -> 1: initialises again
    EXPECT_EQ(test::Stats().initializeCalls, afterRelease.initializeCalls + 1);
    EXPECT_TRUE(first.Ready());
    { NdiRuntimeLease second; }  // 1 -> 2 -> 1: neither
    EXPECT_EQ(test::Stats().initializeCalls, afterRelease.initializeCalls + 1);
    EXPECT_EQ(test::Stats().destroyCalls, afterRelease.destroyCalls);
  }
  EXPECT_EQ(test::Stats().destroyCalls, afterRelease.destroyCalls + 1);
}

// A failed re-initialise must not leave holders calling an uninitialised
// runtime: the lease says so, and creating instances fails cleanly.
TEST_F(NdiRuntimeLeaseTest, FailedReinitialiseIsNotUsedAndIsRetried) {
  { NdiRuntimeLease cycle; }  // the runtime is now destroyed
  test::Control().setFaults("reinit-fail");
  {
    NdiRuntimeLease lease;
    EXPECT_FALSE(lease.Ready());
    NdiFinderLease finder;  // its worker must take the cannot-look path
    EXPECT_TRUE(test::Eventually([] { return NdiFinder::Instance().IsSettled(); }));
    EXPECT_TRUE(NdiFinder::Instance().Sources().empty());
    // The stand-in itself refuses creates while uninitialised.
    NdiSendSettings settings{"refused", nullptr, false, false};
    auto misuse = test::Stats().misuse;
    EXPECT_EQ(test::Api().send_create(&settings), nullptr);
    EXPECT_EQ(test::Stats().misuse, misuse + 1);
    test::Control().setFaults("");
    EXPECT_TRUE(lease.Ready());  // tried again
    NdiSendInstance* sender = test::Api().send_create(&settings);
    EXPECT_NE(sender, nullptr);
    test::Api().send_destroy(sender);
  }
}

}  // namespace
}  // namespace osmivane::ndi
