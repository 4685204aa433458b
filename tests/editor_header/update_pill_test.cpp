// The update pill from a prepared "updates.json" in a temporary maker's
// folder (QUORVELLAN_LICENCE_DIR), with no network: what the first frame
// shows and where, the title making room, the hand cursor, the download
// page handed to a stand-in browser, and the settings menu's update item
// creating and removing "updates-off" with the pill following.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "editor/controls/settings_menu_control.h"
#include "editor/controls/update_pill_control.h"
#include "platform/graphics/kit/itext_control.h"
#include "tests/editor_header/header_fixture.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_folder.h"

namespace editor_header_test {
namespace {

namespace fs = std::filesystem;
using quorvellan::controls::UpdatePillControl;
using quorvellan::updates::UpdateCheck;
using quorvellan::updates::UpdateCheckConfig;

const IRECT kPillBounds{212, 47, 372, 77};

class UpdatePill : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mHome.Path().empty());
    ::setenv("QUORVELLAN_LICENCE_DIR", Folder().c_str(), 1);
    fs::create_directories(Folder());
  }
  void TearDown() override { ::unsetenv("QUORVELLAN_LICENCE_DIR"); }
  fs::path Folder() const { return mHome.Path() / "Licences"; }

  // A cache another instance wrote a moment ago: nobody fetches for 600 s.
  void PrepareOffer(const std::string& version) {
    std::ofstream(Folder() / "updates.json")
        << R"({"version":1,"checked_at":)" << std::time(nullptr) << R"(,"feed":"{\"osmivane\":{\"version\":\")"
        << version << R"(\",\"page\":\"/download\"}}"})" << "\n";
  }
  // Never on the network: rounds are not allowed, and a fetch would fail.
  void MakeCheck() {
    UpdateCheckConfig config;
    config.productKey = "osmivane";
    config.currentVersion = "0.6.3";
    config.feedUrl = "http://127.0.0.1:9/updates.json";
    config.allowed = [] { return false; };
    config.httpGet = [](const std::string&) { return quorvellan::platform::HttpResult{}; };
    config.timing.firstDelay = std::chrono::hours(1);
    mCheck = UpdateCheck::Make(std::move(config));
  }
  // The title and the pill as the frame lays them out.
  void Build() {
    MakeCheck();
    mTitle = dynamic_cast<ITextControl*>(e.g()->GetControlWithTag(osmivane::kTitleTag));
    ASSERT_NE(mTitle, nullptr);
    UpdatePillControl::Style style;
    mPill = e.Add(new UpdatePillControl(kPillBounds, style, mCheck.get(), [this](const IRECT& pill) {
      mTitle->SetTargetAndDrawRECTs({28, 48, pill.Empty() ? 373.0f : pill.L - 10.0f, 82});
      mTitle->SetDirty(false);
    }));
  }
  float TextWidth(const std::string& text) const {
    IRECT box;
    return e.g()->MeasureText(UpdatePillControl::Style{}.text, text.c_str(), box);
  }

  osmivane::test::TempFolder mHome;
  OpenEditor e;
  std::shared_ptr<UpdateCheck> mCheck;
  ITextControl* mTitle = nullptr;
  UpdatePillControl* mPill = nullptr;
};

TEST_F(UpdatePill, WithoutAnUpdateIsAbsentAndTheTitleTakesTheWidth) {
  Build();
  const std::vector<DrawCall> calls = e.Frame();
  EXPECT_TRUE(mPill->PillRect().Empty());
  EXPECT_FALSE(mPill->IsHit(300, 60));
  EXPECT_FLOAT_EQ(mTitle->GetRECT().R, 373.0f);
  for (const DrawCall& c : calls) EXPECT_NE(c.color, (UpdatePillControl::Style{}.fill)) << c.op;
  e.g()->OnMouseMove(300, 60, {});
  EXPECT_NE(e.g()->GetMouseOverControl(), mPill);
  EXPECT_EQ(e.g()->GetMouseCursor(), ECursor::ARROW);
}

TEST_F(UpdatePill, ANewerVersionShowsOnTheFirstFrameRightAlignedWithTheTitleBeforeIt) {
  PrepareOffer("1.4.0");
  Build();
  const std::vector<DrawCall> calls = e.Frame();
  EXPECT_EQ(mPill->PillText(), "1.4.0 AVAILABLE");
  const IRECT pill = mPill->PillRect();
  EXPECT_FLOAT_EQ(pill.R, 372.0f);
  EXPECT_NEAR(pill.W(), 20.0f + TextWidth("1.4.0 AVAILABLE"), 1e-3);
  EXPECT_LE(pill.W(), 160.0f);
  EXPECT_FLOAT_EQ(mTitle->GetRECT().R, pill.L - 10.0f);
  const std::vector<std::string> texts = Texts(calls);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1.4.0 AVAILABLE"), texts.end());
  // The drawn pill leaves a tenth of its height above and below.
  bool filled = false;
  for (const DrawCall& c : calls) {
    if (c.op == "FillRoundRect" && c.color == UpdatePillControl::Style{}.fill) {
      filled = true;
      EXPECT_NEAR(c.rect.T, 50.0f, 1e-4);
      EXPECT_NEAR(c.rect.B, 74.0f, 1e-4);
      EXPECT_NEAR(c.radius, 4.0f, 1e-4);
    }
  }
  EXPECT_TRUE(filled);
}

// A larger style, taken by SetText, is measured again at once and the
// title hears of it; the pill never leaves its bounds.
TEST_F(UpdatePill, ANewStyleRemeasuresWithinTheBounds) {
  PrepareOffer("9999.9999.9999");
  Build();
  e.Frame();
  EXPECT_LT(mPill->PillRect().W(), 160.0f);
  mPill->SetText(IText(18.0f, {255, 10, 10, 10}));
  EXPECT_FLOAT_EQ(mPill->PillRect().W(), 160.0f);
  EXPECT_FLOAT_EQ(mPill->PillRect().L, 212.0f);
  EXPECT_FLOAT_EQ(mTitle->GetRECT().R, 202.0f);
}

TEST_F(UpdatePill, HoveringShowsTheHandAndTheLighterFillLeavingRestoresBoth) {
  PrepareOffer("1.4.0");
  Build();
  e.Frame();
  const IRECT pill = mPill->PillRect();
  e.g()->OnMouseMove(pill.MW(), pill.MH(), {});
  EXPECT_EQ(e.g()->GetMouseCursor(), ECursor::HAND);
  bool lighter = false;
  for (const DrawCall& c : e.Frame()) lighter |= c.color == UpdatePillControl::Style{}.hoverFill;
  EXPECT_TRUE(lighter);
  e.g()->OnMouseMove(pill.L - 40, pill.MH(), {});
  EXPECT_EQ(e.g()->GetMouseCursor(), ECursor::ARROW);
  bool plain = false;
  for (const DrawCall& c : e.Frame()) plain |= c.color == UpdatePillControl::Style{}.fill;
  EXPECT_TRUE(plain);
}

TEST_F(UpdatePill, APressOpensExactlyTheDownloadPage) {
  osmivane::test::StandInBrowser browser;
  PrepareOffer("1.4.0");
  Build();
  e.Frame();
  const IRECT pill = mPill->PillRect();
  e.Click(pill.MW(), pill.MH(), OpenEditor::Right());
  EXPECT_EQ(browser.Opened(), "https://quorvellan.com/download\n");
}

TEST_F(UpdatePill, CheckForUpdatesTwiceSwitchesTheMarkerAndThePillFollowsNextFrame) {
  PrepareOffer("1.4.0");
  Build();
  e.Frame();
  osmivane::SettingsMenuCallbacks callbacks;
  callbacks.addUpdateItems = [this](IPopupMenu& m) { quorvellan::controls::UpdateMenuItems(mPill, m); };
  callbacks.updateAction = [this](int k) { quorvellan::controls::UpdateMenuAction(mPill, k); };
  auto* menu = e.Add(new osmivane::SettingsMenuControl(callbacks, "0.6.3"));

  menu->OpenMenu({837, 5, 857, 26});
  EXPECT_TRUE(menu->Menu().GetItem(13)->GetChecked());
  e.g()->AnswerPopupMenu(13);
  EXPECT_TRUE(fs::exists(Folder() / "updates-off"));
  e.Frame();
  EXPECT_TRUE(mPill->PillRect().Empty());
  EXPECT_FLOAT_EQ(mTitle->GetRECT().R, 373.0f);

  menu->OpenMenu({837, 5, 857, 26});
  EXPECT_FALSE(menu->Menu().GetItem(13)->GetChecked());
  e.g()->AnswerPopupMenu(13);
  EXPECT_FALSE(fs::exists(Folder() / "updates-off"));
  e.Frame();
  EXPECT_FLOAT_EQ(mPill->PillRect().R, 372.0f);
  EXPECT_FLOAT_EQ(mTitle->GetRECT().R, mPill->PillRect().L - 10.0f);
}

}  // namespace
}  // namespace editor_header_test
