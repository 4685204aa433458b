// The editor's pictures: each of the seven trees at scales 0.75, 1 and 2
// (and the send tree with texts too long for their boxes),
// rendered by `osmivane-host snapshot` from seeded states (a long track
// name, one bypassed, the codec and modes; NDI is off, since a sender
// started for a one-frame picture may or may not have published by then;
// only loopback is called and nothing listens) and compared with the copies
// kept in docs/editor/ within a tolerance, so that a change of the layout
// shows here and its pictures are refreshed on purpose:
//
//   OSMIVANE_REFRESH_SNAPSHOTS=1 build/tests/editor_snapshot_tests
//
// writes the copies anew (look at every one before committing them).
// Also the control list that `snapshot --list-controls` prints.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/gl/offscreen_renderer.h"
#include "tests/support/host_program.h"

namespace osmivane::test {
namespace {

namespace fs = std::filesystem;

struct Picture {
  const char* name;
  std::vector<std::string> state;
  // An update offer in the maker's folder, so the update pill shows and the
  // title makes room for it.
  bool updateOffer = false;
};

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = {
      {"send-caller-aac", {"--track-name", "Lead vocal · wireless handheld, stage left", "--track-index", "3"}},
      {"send-caller-pcm", {"--set", "SRT codec=PCM", "--track-name", "Drums"}},
      {"send-listener-aac", {"--set", "SRT mode=Listener", "--track-name", "Piano"}},
      {"send-listener-pcm", {"--set", "SRT mode=Listener", "--set", "SRT codec=PCM"}},
      {"receive-ndi", {"--set", "Mode=Receive", "--track-name", "Return"}},
      {"receive-srt-caller",
       {"--set", "Mode=Receive", "--set", "Receive from=SRT", "--text", "recv-srt-host=127.0.0.1",
        "--text", "recv-srt-passphrase=kept-secret-1"}},
      {"receive-srt-listener",
       // Bypassed: no listener is opened for the picture.
       {"--set", "Mode=Receive", "--set", "Receive from=SRT", "--set", "Receive SRT mode=Listener", "--set",
        "Bypass=on"}},
      // Texts wider than their boxes, each ending in an ellipsis: the title
      // beside the update pill, the feed name, the host and the stream id.
      {"send-long-texts",
       {"--track-name", "Lead vocal \u00b7 wireless handheld, stage left, spare for the second chorus and the encore",
        "--track-index", "3", "--text", "send-srt-host=studio-b-rack-3.long-venue-network.example.org", "--text",
        "send-srt-streamid=#!::r=live/lead-vocal-wireless-handheld,m=publish"},
       true},
  };
  return pictures;
}

struct Case {
  Picture picture;
  const char* scale;
  std::string File() const { return std::string("editor-") + picture.name + "-" + scale + "x.png"; }
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Picture& p : Pictures()) {
    for (const char* s : {"0.75", "1", "2"}) cases.push_back({p, s});
  }
  return cases;
}

// Share of pixels whose channels differ by more than 24 out of 255: text
// edges may move a little between drivers, a moved control moves hundreds.
double DifferingShare(const iplug::Image& a, const iplug::Image& b) {
  size_t differing = 0;
  const size_t pixels = static_cast<size_t>(a.width) * static_cast<size_t>(a.height);
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) > 24) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<double>(differing) / static_cast<double>(pixels);
}

class EditorPicture : public HostProgramTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EditorPicture, MatchesTheKeptCopy) {
  const Case& c = GetParam();
  const fs::path kept = fs::path(OSMIVANE_SOURCE_DIR) / "docs" / "editor" / c.File();
  const bool refresh = std::getenv("OSMIVANE_REFRESH_SNAPSHOTS") != nullptr;
  const fs::path out = refresh ? kept : Path(c.File());
  std::vector<std::string> args = {"snapshot", OSMIVANE_BUNDLE_PATH, "--output", out.string(), "--scale", c.scale,
                                   "--set", "NDI=off"};
  args.insert(args.end(), c.picture.state.begin(), c.picture.state.end());
  if (c.picture.updateOffer) {
    // Fetched a moment ago by another instance: nobody fetches for 600 s.
    fs::create_directories(Path("licences"));
    std::ofstream(Path("licences") / "updates.json")
        << R"({"version":1,"checked_at":)" << std::time(nullptr)
        << R"(,"feed":"{\"osmivane\":{\"version\":\"9.0.0\",\"page\":\"/download\"}}"})" << "\n";
  }
  // The NDI feed's machine label and registry of this test's own, so the
  // feed name reads the same on every computer and in every parallel run.
  const HostResult r =
      Host(args, "env -u DISPLAY OSMIVANE_NDI_MACHINE=STUDIO OSMIVANE_NDI_REGISTRY=" + Path("ndi").string() +
                     " XDG_DATA_HOME=" + Path("data").string());
  if (r.exit != 0 && r.err.find("no offscreen rendering") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.exit, 0) << r.err;
  if (refresh) return;
  iplug::Image now, before;
  ASSERT_TRUE(iplug::ReadPng(out.string(), now));
  ASSERT_TRUE(iplug::ReadPng(kept.string(), before)) << kept << " is missing: refresh the pictures";
  ASSERT_EQ(now.width, before.width);
  ASSERT_EQ(now.height, before.height);
  EXPECT_LT(DifferingShare(now, before), 0.002) << c.File() << " changed: refresh the pictures on purpose";
}

INSTANTIATE_TEST_SUITE_P(Trees, EditorPicture, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n = i.param.File();
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

class ListControls : public HostProgramTest {};

TEST_F(ListControls, PrintsOneLinePerControlInAttachOrder) {
  const HostResult r = Host({"snapshot", OSMIVANE_BUNDLE_PATH, "--list-controls", "--set", "SRT codec=PCM"},
                            "env -u DISPLAY");
  ASSERT_EQ(r.exit, 0) << r.err;
  // After the line of the parameter set: the background first.
  EXPECT_TRUE(r.Has("(normalized 1)\nIPanelControl (0,0,880,562) tag - param -\n")) << r.out;
  EXPECT_TRUE(r.Has("\nstream_panel::SegmentControl (570,49,736,75) tag - param 12\n"));
  EXPECT_TRUE(r.Has("\nITextControl (28,48,373,82) tag 0 param -\n"));
  EXPECT_TRUE(r.Has("\nITextControl (300,527,852,543) tag 1 param -\n"));
  EXPECT_TRUE(r.Has("\nCornerScaleControl (866,548,878,560) tag - param -\n"));
  EXPECT_FALSE(r.Has("param 7\n")) << "no bitrate with PCM";
}

TEST_F(ListControls, IsRefusedForRun) {
  const HostResult r = Host({"run", OSMIVANE_BUNDLE_PATH, "--list-controls"});
  EXPECT_NE(r.exit, 0);
  EXPECT_NE(r.err.find("--list-controls is for snapshot"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace osmivane::test
