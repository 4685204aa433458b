// The preset bar over real preset files in a temporary folder, bound to the
// plug-in's preset operations as the editor binds them, driven through the
// graphics' own dispatch: its geometry, the delete machine, steps, the menu
// by tags, "Save as" with its question, the bar following changes made
// elsewhere, and names cut to fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "editor/controls/preset_bar_control.h"
#include "editor/preset_bar_bindings.h"
#include "tests/editor_header/header_fixture.h"
#include "tests/presets/preset_home.h"

namespace editor_header_test {
namespace {

namespace fs = std::filesystem;
using quorvellan::controls::PresetBarControl;
using Part = PresetBarControl::Part;
using Names = std::vector<std::string>;

// Joins a temporary preset folder, an open editor and the bar under test. home is declared before
// e, so the folder is set up before the plug-in is made and outlives it. bar belongs to the
// graphics and is valid until the controls are rebuilt.
class PresetBar : public testing::Test {
 protected:
  // The bar as the frame makes it, its settings button logging the anchor.
  PresetBarControl* Build(bool withSettings = true) {
    // Left empty when no settings button is wanted; the bar then has no such part.
    PresetBarControl::OpenSettings open;
    if (withSettings) open = [this](const IRECT& r) { settingsOpened.push_back(r); };
    bar = e.Add(new PresetBarControl({0, 0, 880, 32}, PresetBarControl::Style{}, osmivane::PresetBarBindings(e.plugin),
                                     open));
    return bar;
  }
  void Save(const std::string& name) { e.plugin.SavePreset(name, false); }
  // Parts count from 1 while the array counts from 0, so kPartPrevious is entry 0 and
  // kPartSettings entry 6. kPartNone has no rectangle and must not be passed.
  IRECT Rect(Part p) const { return bar->PartRects()[static_cast<size_t>(p - 1)]; }
  // Presses at the centre of the part. The pointer moves there first, so pressing another part
  // also leaves the one before.
  void Press(Part p, IMouseMod mod = OpenEditor::Left()) { e.Click(Rect(p).MW(), Rect(p).MH(), mod); }
  void Hover(Part p) { e.g()->OnMouseMove(Rect(p).MW(), Rect(p).MH(), {}); }
  std::string Current() const { return e.plugin.CurrentPresetName(); }
  // The texts the bar drew on the last frame, when it drew.
  Names BarTexts() {
    // Drawing the frame uses up the pending redraw. A second call with no change in between finds
    // the bar missing from LastDrawn and returns an empty list.
    const std::vector<DrawCall> calls = e.Frame();
    const auto& drawn = e.g()->LastDrawn();
    if (std::find(drawn.begin(), drawn.end(), bar) == drawn.end()) return {};
    Names texts;
    for (const DrawCall& c : calls) {
      // The bar covers the top 32 units, so this drops the texts of the layout below it.
      if (c.op == "DrawText" && c.rect.B <= 32.0f) texts.push_back(c.text);
    }
    return texts;
  }
  // Draws a frame through BarTexts, so it is true only if the bar redrew with this text. Ask once
  // for each change: a second call would find nothing drawn.
  bool Shows(const std::string& text) {
    const Names t = BarTexts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  bool FileOf(const std::string& name) const { return fs::exists(home.Folder() / (name + ".osmpreset")); }

  osmivane::test::PresetHome home;
  OpenEditor e;
  PresetBarControl* bar = nullptr;
  std::vector<IRECT> settingsOpened;
};

// ---- geometry

TEST_F(PresetBar, PartsSitWhereTheLayoutPutsThem) {
  Build();
  // Left and right edges in part order: previous, menu, next, save, save as, delete, settings. The
  // arrows are squares of 20.48, the name box is 210 wide, and the height of 20.48 leaves 5.76
  // above and below in a bar of 32.
  const float expected[7][2] = {{22.266f, 42.746f}, {42.746f, 252.746f}, {252.746f, 273.226f}, {283.466f, 353.098f},
                                {356.374f, 426.006f}, {429.283f, 498.915f}, {837.050f, 857.530f}};
  const auto rects = bar->PartRects();
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(rects[static_cast<size_t>(i)].L, expected[i][0], 1e-3) << i;
    EXPECT_NEAR(rects[static_cast<size_t>(i)].R, expected[i][1], 1e-3) << i;
    EXPECT_NEAR(rects[static_cast<size_t>(i)].T, 5.76f, 1e-3) << i;
    EXPECT_NEAR(rects[static_cast<size_t>(i)].B, 26.24f, 1e-3) << i;
  }
  // Left and top edges belong to a part, right and bottom edges do not: x = 42.746 ends the
  // previous arrow and already hits the menu, and y = 26.24 hits nothing.
  EXPECT_EQ(bar->HitPart(22.266f, 5.76f), PresetBarControl::kPartPrevious);
  EXPECT_EQ(bar->HitPart(42.746f, 10), PresetBarControl::kPartMenu);
  EXPECT_EQ(bar->HitPart(275, 10), PresetBarControl::kPartNone);  // the gap
  EXPECT_EQ(bar->HitPart(850, 10), PresetBarControl::kPartSettings);
  EXPECT_EQ(bar->HitPart(850, 26.24f), PresetBarControl::kPartNone);
}

TEST_F(PresetBar, WithoutTheSettingsButtonItsPartIsEmptyAndNeverHit) {
  Build(false);
  const auto rects = bar->PartRects();
  EXPECT_TRUE(rects[6].Empty());
  // The name box keeps its 210 units; the room of the absent button is not given to it.
  EXPECT_NEAR(rects[1].W(), 210.0f, 1e-3);
  EXPECT_EQ(bar->HitPart(850, 10), PresetBarControl::kPartNone);
  // The corner an all-zero rectangle would have, where the empty part must not answer either.
  EXPECT_EQ(bar->HitPart(0, 0), PresetBarControl::kPartNone);
}

TEST_F(PresetBar, TheSettingsButtonOpensTheMenuAtItsRectangle) {
  Build();
  // Pressed with the right button, which opens the menu as well. The callback must get the
  // button's own rectangle, since the menu is placed by it.
  Press(PresetBarControl::kPartSettings, OpenEditor::Right());
  ASSERT_EQ(settingsOpened.size(), 1u);
  EXPECT_EQ(settingsOpened[0], Rect(PresetBarControl::kPartSettings));
}

// ---- drawing, from the recording

const PresetBarControl::Style kStyle;

// The recorded calls of one frame that lie inside a rectangle.
std::vector<DrawCall> Within(const std::vector<DrawCall>& calls, const IRECT& r, const std::string& op) {
  // Keeps the drawing order, so an index into the result tells what lies over what. The 0.01
  // margin absorbs float rounding at the edges.
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls) {
    if (c.op == op && c.rect.L >= r.L - 0.01f && c.rect.R <= r.R + 0.01f && c.rect.T >= r.T - 0.01f &&
        c.rect.B <= r.B + 0.01f) {
      out.push_back(c);
    }
  }
  return out;
}

TEST_F(PresetBar, DrawsEachPartInTheColourOfItsState) {
  Build();
  std::vector<DrawCall> calls = e.Frame();
  // No presets: dim arrows, dim "Save" and "Delete", a bright "Save as".
  EXPECT_EQ(Within(calls, Rect(PresetBarControl::kPartPrevious), "FillTriangle").at(0).color, kStyle.dimTextColor);
  EXPECT_EQ(Within(calls, Rect(PresetBarControl::kPartSave), "DrawText").at(0).color, kStyle.dimTextColor);
  EXPECT_EQ(Within(calls, Rect(PresetBarControl::kPartSaveAs), "DrawText").at(0).color, kStyle.textColor);
  EXPECT_EQ(Within(calls, Rect(PresetBarControl::kPartMenu), "DrawText").at(0).color, kStyle.dimTextColor);
  // The bar's fill and its rule along the bottom.
  const std::vector<DrawCall> strip = Within(calls, {0, 0, 880, 32}, "FillRect");
  // The layout may fill rectangles in this strip too. The bar was attached last and draws over
  // them, so its own two are counted from the end.
  ASSERT_GE(strip.size(), 2u);
  EXPECT_EQ(strip[strip.size() - 2].color, kStyle.barFill);
  EXPECT_EQ(strip.back().rect, (IRECT{0, 31, 880, 32}));
  EXPECT_EQ(strip.back().color, kStyle.barRule);

  // Saving makes "A" the current preset, which turns the arrows bright and lets Delete be armed.
  Save("A");
  Hover(PresetBarControl::kPartDelete);
  // The first press only arms the button: the label becomes "Sure?" in the warning colour and the
  // file stays.
  Press(PresetBarControl::kPartDelete);
  calls = e.Frame();
  const IRECT del = Rect(PresetBarControl::kPartDelete);
  EXPECT_EQ(Within(calls, Rect(PresetBarControl::kPartNext), "FillTriangle").at(0).color, kStyle.textColor);
  EXPECT_EQ(Within(calls, del, "DrawRoundRect").at(0).color, kStyle.warningColor);
  const std::vector<DrawCall> label = Within(calls, del, "DrawText");
  EXPECT_EQ(label.at(0).text, "Sure?");
  EXPECT_EQ(label.at(0).color, kStyle.warningColor);
  const std::vector<DrawCall> fills = Within(calls, del, "FillRoundRect");
  ASSERT_EQ(fills.size(), 2u);  // the fill and the hover over it
  EXPECT_EQ(fills[1].color, kStyle.hoverFill);
  // A quarter of the part's height: 0.25 * 20.48 = 5.12.
  EXPECT_NEAR(fills[0].radius, 0.25f * del.H(), 1e-4);

  // The menu button brightens under the pointer: three bars.
  Hover(PresetBarControl::kPartSettings);
  calls = e.Frame();
  const std::vector<DrawCall> bars = Within(calls, Rect(PresetBarControl::kPartSettings), "FillRoundRect");
  // The hover fill comes first and the three bars of the icon after it, hence the loop from 1.
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0].color, kStyle.hoverFill);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(bars[i].color, kStyle.textColor);
}

TEST_F(PresetBar, ALabelSitsLeftOfTheArrowsAndMovesThemRight) {
  PresetBarControl::Style style;
  style.label = "PRESET";
  // Built without a settings callback. The label moves the arrows by 120 units, from 22.266 to
  // 142.266.
  bar = e.Add(new PresetBarControl({0, 0, 880, 32}, style, osmivane::PresetBarBindings(e.plugin)));
  EXPECT_NEAR(Rect(PresetBarControl::kPartPrevious).L, 142.266f, 1e-3);
  const std::vector<DrawCall> calls = e.Frame();
  const auto label = std::find_if(calls.begin(), calls.end(), [](const DrawCall& c) { return c.text == "PRESET"; });
  ASSERT_NE(label, calls.end());
  EXPECT_EQ(label->color, kStyle.dimTextColor);
  EXPECT_EQ(label->align, EAlign::Near);
  EXPECT_NEAR(label->rect.L, 28.0f, 1e-4);
  // The label's box ends 5.76 before the previous arrow, at 136.506.
  EXPECT_NEAR(label->rect.R, 142.266f - 5.76f, 1e-3);
}

// ---- nothing yet

TEST_F(PresetBar, WithNoPresetsOnlySaveAsDoesAnything) {
  Build();
  EXPECT_TRUE(Shows("no preset"));
  // Each press must leave no menu open and no deletion armed. That Save wrote nothing either is
  // checked once after the loop, by the empty folder.
  for (Part p : {PresetBarControl::kPartPrevious, PresetBarControl::kPartNext, PresetBarControl::kPartMenu,
                 PresetBarControl::kPartSave, PresetBarControl::kPartDelete}) {
    Press(p);
    EXPECT_FALSE(e.g()->IsPopupMenuOpen()) << p;
    EXPECT_TRUE(bar->ArmedName().empty()) << p;
  }
  EXPECT_TRUE(home.Names().empty());
  Press(PresetBarControl::kPartSaveAs);
  EXPECT_EQ(e.g()->GetControlInTextEntry(), bar);
}

// ---- delete: two presses on the same preset without leaving

struct DeleteCase {
  const char* name;
  // The words are matched one by one in the test's loop, which also knows "right", "press-next"
  // and "check-sure". A word without a branch there does nothing, so a new one needs its own line.
  std::vector<std::string> steps;  // press, double, hover-saveas, hover-delete, leave, load-B
  bool deleted;
};

// PresetBar is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DeleteMachine : public PresetBar, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteMachine, DeletesOnlyOnTheSecondPressWhileArmed) {
  Save("A");
  Save("B");
  // "B" was saved last and is current, so "A" is loaded to make it the one a press would arm.
  e.plugin.LoadPreset(*e.plugin.FindUserPreset("A"));
  Build();
  // Spends the first draw. A later "Sure?" can then appear only if the press itself made the bar
  // redraw.
  e.Frame();
  for (const std::string& step : GetParam().steps) {
    if (step == "press") Press(PresetBarControl::kPartDelete);
    if (step == "right") Press(PresetBarControl::kPartDelete, OpenEditor::Right());
    if (step == "double") {
      const IRECT r = Rect(PresetBarControl::kPartDelete);
      e.Click(r.MW(), r.MH());
      // The second press of a double click arrives as a double-click event in place of a
      // mouse-down, followed by its own release. It must count as the confirming press.
      e.g()->OnMouseDblClick(r.MW(), r.MH(), OpenEditor::Left());
      e.g()->OnMouseUp(r.MW(), r.MH(), OpenEditor::Left());
    }
    if (step == "hover-saveas") Hover(PresetBarControl::kPartSaveAs);
    if (step == "hover-delete") Hover(PresetBarControl::kPartDelete);
    if (step == "press-next") Press(PresetBarControl::kPartNext);
    if (step == "leave") e.g()->OnMouseOut();
    // Goes straight to the plug-in, so the bar gets no pointer event and has to notice the other
    // name by itself.
    if (step == "load-B") e.plugin.LoadPreset(*e.plugin.FindUserPreset("B"));
    if (step == "check-sure") {
      EXPECT_TRUE(Shows("Sure?"));
    }
  }
  // Either file counts, because the armed preset can be "B": after press, load-B, press, press it
  // is "B" that goes while "A" stays.
  const bool deleted = !FileOf("A") || !FileOf("B");
  EXPECT_EQ(deleted, GetParam().deleted);
  if (deleted) {
    // A finished deletion disarms, so a further press would have to arm again.
    EXPECT_TRUE(bar->ArmedName().empty());
    EXPECT_TRUE(Shows("Delete"));
  }
}

// In anotherPartDisarms the first press arms "A", the next arrow loads "B", and the last press
// arms "B" without deleting it. The last lambda turns the case name into the test name, so names
// must be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, DeleteMachine,
    testing::Values(DeleteCase{"onePressArms", {"press", "check-sure"}, false},
                    DeleteCase{"twoPresses", {"press", "check-sure", "press"}, true},
                    DeleteCase{"rightButtonToo", {"right", "right"}, true},
                    DeleteCase{"doubleClick", {"double"}, true},
                    DeleteCase{"movingOffDisarms", {"press", "hover-saveas", "hover-delete", "press"}, false},
                    DeleteCase{"leavingTheBarDisarms", {"press", "leave", "hover-delete", "press"}, false},
                    DeleteCase{"anotherPartDisarms", {"press", "press-next", "press"}, false},
                    DeleteCase{"anotherCurrentPresetIsNotArmed", {"press", "load-B", "press"}, false},
                    DeleteCase{"anotherCurrentPresetArmsAfresh", {"press", "load-B", "press", "press"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetBar, DeletingTheCurrentPresetKeepsItsNameAndRefreshesTheList) {
  Save("A");
  Save("B");
  Build();
  // "B" was saved last, so it is the current preset that these two presses arm and delete.
  Press(PresetBarControl::kPartDelete);
  Press(PresetBarControl::kPartDelete);
  EXPECT_FALSE(FileOf("B"));
  EXPECT_EQ(Current(), "B");
  // The current name stays "B" though its file is gone, so the step starts from a name outside the
  // list, which now holds just "A".
  Press(PresetBarControl::kPartNext);  // B is no longer listed: the first
  EXPECT_EQ(Current(), "A");
}

// ---- steps

struct StepCase {
  const char* current;  // saved last, so it is current; "Z" is current but has no file
  Part arrow;
  const char* loaded;
};

class Steps : public PresetBar, public testing::WithParamInterface<StepCase> {};

// The wanted preset is saved a second time to make it current. From "C" next wraps to "A" and from
// "A" previous wraps to "C"; a name not in the list goes to the first with next and to the last
// with previous.
TEST_P(Steps, WrapAtBothEnds) {
  for (const char* name : {"A", "B", "C"}) Save(name);
  const StepCase c = GetParam();
  Save(c.current);
  // Removes the file but not the current name, which leaves the plug-in on a preset the list does
  // not have.
  if (std::string(c.current) == "Z") fs::remove(home.Folder() / "Z.osmpreset");
  Build();
  Press(c.arrow);
  EXPECT_EQ(Current(), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(Arrows, Steps,
                         testing::Values(StepCase{"A", PresetBarControl::kPartNext, "B"},
                                         StepCase{"C", PresetBarControl::kPartNext, "A"},
                                         StepCase{"A", PresetBarControl::kPartPrevious, "C"},
                                         StepCase{"B", PresetBarControl::kPartPrevious, "A"},
                                         StepCase{"Z", PresetBarControl::kPartPrevious, "C"},
                                         StepCase{"Z", PresetBarControl::kPartNext, "A"}));

TEST_F(PresetBar, ADoubleClickOnAnArrowStepsTwice) {
  for (const char* name : {"A", "B", "C"}) Save(name);
  e.plugin.LoadPreset(*e.plugin.FindUserPreset("A"));
  Build();
  const IRECT r = Rect(PresetBarControl::kPartNext);
  e.Click(r.MW(), r.MH());
  // Both presses count: the click goes from "A" to "B" and the double-click event from "B" to "C".
  e.g()->OnMouseDblClick(r.MW(), r.MH(), OpenEditor::Left());
  e.g()->OnMouseUp(r.MW(), r.MH(), OpenEditor::Left());
  EXPECT_EQ(Current(), "C");
}

// ---- the menu

TEST_F(PresetBar, TheMenuListsThePresetsWithTheCurrentOneChecked) {
  // Saved out of order to show that the menu sorts by name. "C" is saved last, so it is current
  // and the checked entry is number 2.
  for (const char* name : {"B", "A", "C"}) Save(name);
  Build();
  Press(PresetBarControl::kPartMenu, OpenEditor::Right());
  ASSERT_TRUE(e.g()->IsPopupMenuOpen());
  const IPopupMenu& m = bar->Menu();
  ASSERT_EQ(m.NItems(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.GetItem(i)->GetText(), std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(m.GetItem(i)->GetTag(), i);
    EXPECT_EQ(m.GetItem(i)->GetChecked(), i == 2);
  }
}

// A preset saved elsewhere while the menu is open does not shift the choice.
TEST_F(PresetBar, AChoiceLoadsTheEntryItsTagNamesAfterTheListChanged) {
  for (const char* name : {"A", "B", "C"}) Save(name);
  Build();
  Press(PresetBarControl::kPartMenu);
  // A second plug-in instance writes to the same preset folder while the menu is open.
  osmivane::Osmivane other{InstanceInfo{}};
  other.SavePreset("AA", false);
  // Makes sure the list really shifted under the open menu. Entry 1 is now "AA" in the list but
  // still "B" in the menu, so loading by position in the new list would pick the wrong preset.
  ASSERT_EQ(e.plugin.PresetNames(), (Names{"A", "AA", "B", "C"}));
  e.g()->AnswerPopupMenu(1);
  EXPECT_EQ(Current(), "B");
}

// ---- save and save as

TEST_F(PresetBar, SaveWritesTheCurrentPresetAtOnce) {
  Save("A");
  Build();
  const std::string before = osmivane::test::Slurp(home.Folder() / "A.osmpreset");
  // Changes a stored value, so that a rewritten file must differ from the bytes read before.
  e.plugin.GetParam(osmivane::kSrtPort)->Set(4321);
  Press(PresetBarControl::kPartSave);
  EXPECT_NE(osmivane::test::Slurp(home.Folder() / "A.osmpreset"), before);
  // No events were pumped, so no question box was run: saving over the current preset does not
  // ask.
  EXPECT_EQ(e.platform.pumps, 0);
}

// Types text into the open entry (replacing its selection) and presses Return.
void Type(IGraphics& g, const std::string& text) {
  g.OnKey(IGraphics::Key::Other, text, {});
  g.OnKey(IGraphics::Key::Enter, "", {});
}

struct SaveAsCase {
  const char* name;
  const char* typed;
  Names files;
  const char* current;
};

class SaveAs : public PresetBar, public testing::WithParamInterface<SaveAsCase> {};

// The blank case commits only spaces and a tab: nothing is left after trimming, so no file appears
// and the current name stays empty.
TEST_P(SaveAs, SavesTheTrimmedNameOrNothing) {
  Build();
  Press(PresetBarControl::kPartSaveAs);
  ASSERT_EQ(e.g()->GetControlInTextEntry(), bar);
  Type(*e.g(), GetParam().typed);
  EXPECT_EQ(home.Names(), GetParam().files);
  EXPECT_EQ(Current(), GetParam().current);
  EXPECT_EQ(e.platform.pumps, 0);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveAs,
                         testing::Values(SaveAsCase{"trimmed", "  live set \t", {"live set.osmpreset"}, "live set"},
                                         SaveAsCase{"blank", " \t  ", {}, ""},
                                         SaveAsCase{"plain", "Evening", {"Evening.osmpreset"}, "Evening"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetBar, TheSaveAsEntryTakesEightyCharactersAndEscapeSavesNothing) {
  Build();
  Press(PresetBarControl::kPartSaveAs);
  EXPECT_EQ(bar->GetTextEntryLength(), 80);
  // Types 100 characters, of which the entry keeps the first 80; the saved name has exactly that
  // length.
  Type(*e.g(), std::string(100, 'x'));
  EXPECT_EQ(Current(), std::string(80, 'x'));
  Press(PresetBarControl::kPartSaveAs);
  e.g()->OnKey(IGraphics::Key::Other, "other", {});
  e.g()->OnKey(IGraphics::Key::Escape, "", {});
  // Still the one file from the first entry: Escape dropped "other".
  EXPECT_EQ(home.Names().size(), 1u);
}

// Another preset's name waits for the next idle tick, which asks; "No"
// keeps the file, the name and the mark, "Yes" replaces the file.
TEST_F(PresetBar, SavingAsAnotherPresetsNameAsksOnTheNextIdleTick) {
  Save("A");
  Save("B");
  // One idle tick before the port changes and one after it leave "B" marked as modified, which the
  // assertion confirms before the questions start.
  e.plugin.OnIdle();
  e.plugin.GetParam(osmivane::kSrtPort)->Set(4321);
  e.plugin.OnIdle();
  ASSERT_TRUE(e.plugin.PresetModified());
  Build();
  const std::string original = osmivane::test::Slurp(home.Folder() / "A.osmpreset");

  Press(PresetBarControl::kPartSaveAs);
  Type(*e.g(), "A");
  EXPECT_EQ(e.platform.pumps, 0);  // not asked yet
  // Queued before the tick, because the box opens and is answered inside OnIdle. The queue being
  // empty afterwards shows that the question was really asked.
  e.platform.boxAnswers.push_back(kNO);
  e.plugin.OnIdle();
  EXPECT_TRUE(e.platform.boxAnswers.empty());
  EXPECT_EQ(osmivane::test::Slurp(home.Folder() / "A.osmpreset"), original);
  EXPECT_EQ(Current(), "B");
  EXPECT_TRUE(e.plugin.PresetModified());
  EXPECT_TRUE(Shows("B*"));

  Press(PresetBarControl::kPartSaveAs);
  Type(*e.g(), "A");
  e.platform.boxAnswers.push_back(kYES);
  e.plugin.OnIdle();
  // The changed port is now in the file of "A", which becomes the current preset with no mark, as
  // its file matches the settings.
  EXPECT_NE(osmivane::test::Slurp(home.Folder() / "A.osmpreset"), original);
  EXPECT_EQ(Current(), "A");
  EXPECT_FALSE(e.plugin.PresetModified());
  // The bar follows without the pointer passing over it.
  EXPECT_TRUE(Shows("A"));
}

// ---- following changes made elsewhere, with no pointer over the bar

TEST_F(PresetBar, RedrawsWhenTheNameOrTheMarkChangesElsewhere) {
  Save("A");
  Build();
  e.plugin.OnIdle();
  EXPECT_TRUE(Shows("A"));
  EXPECT_TRUE(BarTexts().empty());  // nothing changed: not drawn again

  e.plugin.GetParam(osmivane::kSrtPort)->Set(4321);
  e.plugin.OnIdle();
  EXPECT_TRUE(Shows("A*"));

  // A host's state restore brings another name.
  iplug::IByteChunk chunk;
  // Captures a state that names "B", then moves on to "A", so restoring the chunk has to change
  // the name back.
  e.plugin.SavePreset("B", false);
  ASSERT_TRUE(e.plugin.SerializeState(chunk));
  e.plugin.LoadPreset(*e.plugin.FindUserPreset("A"));
  e.plugin.OnIdle();
  EXPECT_TRUE(Shows("A"));
  // UnserializeState returns the position after what it read, and a negative number when it fails.
  EXPECT_GE(e.plugin.UnserializeState(chunk, 0), 0);
  e.plugin.OnIdle();
  EXPECT_TRUE(Shows("B"));

  // A cleared mark.
  e.plugin.GetParam(osmivane::kSrtPort)->Set(1234);
  e.plugin.OnIdle();
  EXPECT_TRUE(Shows("B*"));
  // The port keeps its changed value; just the mark goes, and the bar has to redraw for that
  // alone.
  e.plugin.ResetPresetMarks(false);
  e.plugin.OnIdle();
  EXPECT_TRUE(Shows("B"));
}

// ---- the preset that changes the layout

// Loading from the menu a preset whose "Mode" differs asks for a rebuild;
// it runs on the next idle tick, after the bar's handler has returned
// (under AddressSanitizer a rebuild inside it would be a use after free).
TEST_F(PresetBar, APresetThatChangesTheModeRebuildsAfterTheHandler) {
  // Two presets that differ in the mode. "Send" is saved last and is current; "Receive" sorts
  // first, so it is entry 0 of the menu.
  e.plugin.GetParam(osmivane::kMode)->Set(1);
  Save("Receive");
  e.plugin.GetParam(osmivane::kMode)->Set(0);
  Save("Send");
  Build();
  const int controls = e.g()->NControls();
  Press(PresetBarControl::kPartMenu);
  e.g()->AnswerPopupMenu(0);
  EXPECT_EQ(Current(), "Receive");
  EXPECT_TRUE(e.plugin.RebuildPending());
  // The same controls are still there, so the bar that is handling the choice has not been deleted
  // under itself.
  EXPECT_EQ(e.g()->NControls(), controls);
  e.Frame();
  e.plugin.OnIdle();
  // The tick has replaced the controls, and the bar went with them. The fixture's bar pointer must
  // not be used after this.
  EXPECT_FALSE(e.plugin.RebuildPending());
  EXPECT_EQ(e.g()->NControls(), controls - 1);  // the layout has no bar of its own yet
}

// A rebuild asked for while the replace question is open waits for it.
TEST_F(PresetBar, ARebuildAskedDuringABoxRunsAfterIt) {
  Save("A");
  Save("B");
  Build();
  const int controls = e.g()->NControls();
  // Stands in for the platform while the question box runs its event loop. The first pump asks for
  // a rebuild and fires an idle tick inside the loop; the second answers "No", which lets the loop
  // end.
  struct AskingPlatform final : GraphicsPlatform {
    OpenEditor* e;
    int pumps = 0;
    bool rebuiltInside = false;
    void SetCursor(ECursor) override {}
    bool GetClipboardText(std::string&) override { return false; }
    bool SetClipboardText(const std::string&) override { return false; }
    void ResizeWindow(int, int) override {}
    bool PumpEvents() override {
      if (pumps++ == 0) {
        e->plugin.SetParameterAndInformHost(osmivane::kMode, 1);
        e->plugin.OnParamChangeUI(osmivane::kMode);
        e->plugin.OnIdle();  // the idle timer fires inside the box's loop
        // A request that is no longer pending here would mean the nested tick rebuilt the controls
        // while the box was still open.
        rebuiltInside = !e->plugin.RebuildPending();
        return true;
      }
      e->g()->AnswerMessageBox(kNO);
      return true;
    }
  } asking;
  asking.e = &e;
  e.g()->SetPlatform(&asking);
  Press(PresetBarControl::kPartSaveAs);
  Type(*e.g(), "A");
  // Opens the box and returns once it is answered, with the nested tick run inside it. The rebuild
  // is still waiting then and happens on the next tick.
  e.plugin.OnIdle();
  EXPECT_FALSE(asking.rebuiltInside);
  EXPECT_EQ(e.g()->NControls(), controls);
  e.plugin.OnIdle();
  EXPECT_FALSE(e.plugin.RebuildPending());
  EXPECT_EQ(e.g()->NControls(), controls - 1);
  // asking is a local and is destroyed before the editor, so the graphics must be given its old
  // platform back.
  e.g()->SetPlatform(&e.platform);
}

// ---- names cut to fit

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A
    // continuation byte in this place gives 0.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Rejecting 0 also guarantees that the loop advances, and the second test catches a character
    // cut off at the end.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

const std::string kEllipsis = "\xE2\x80\xA6";

float Width(IGraphics& g, const std::string& s) {
  IRECT box;
  return g.MeasureText(PresetBarControl::Style{}.text, s.c_str(), box);
}

TEST_F(PresetBar, LongNamesAreCutOnWholeCharactersToTheLongestThatFits) {
  Build();
  IGraphics& g = *e.g();
  const IText style = PresetBarControl::Style{}.text;
  // Characters of one, two, three and four bytes, and a mix of them, so that a cut by bytes would
  // split one somewhere.
  for (const std::string unit : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "W\xC3\xA9\xE2\x82\xAC"}) {
    std::string name;
    for (int i = 0; i < 60; ++i) name += unit;
    for (const float width : {198.52f, 57.0f, 13.0f}) {
      const std::string cut = bar->EllipsizeName(g, style, name, width);
      ASSERT_TRUE(ValidUtf8(cut)) << unit << " " << width;
      ASSERT_GE(cut.size(), kEllipsis.size());
      EXPECT_EQ(cut.substr(cut.size() - kEllipsis.size()), kEllipsis);
      const std::string kept = cut.substr(0, cut.size() - kEllipsis.size());
      EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
      // With nothing kept, the result is the bare ellipsis, which may itself be wider than the
      // room.
      if (!kept.empty()) {
        EXPECT_LE(Width(g, cut), width);
      }
      // One more character would not fit.
      size_t more = kept.size() + 1;
      while (more < name.size() && (static_cast<unsigned char>(name[more]) & 0xC0) == 0x80) ++more;
      EXPECT_GT(Width(g, name.substr(0, more) + kEllipsis), width) << unit << " " << width;
    }
  }
  EXPECT_EQ(bar->EllipsizeName(g, style, "Short", 198.52f), "Short");
  // Even the ellipsis does not fit in 1 unit; it is returned all the same, never an empty string.
  EXPECT_EQ(bar->EllipsizeName(g, style, "Wide name", 1.0f), kEllipsis);
}

TEST_F(PresetBar, TheLastCutIsKeptForTheSameTextAndWidth) {
  Build();
  IGraphics& g = *e.g();
  const IText style = PresetBarControl::Style{}.text;
  const std::string name(500, 'm');
  const std::string first = bar->EllipsizeName(g, style, name, 100.0f);
  const int measured = bar->EllipsisMeasurements();
  // 499 cuts need at most 9 halvings, which with the whole name makes 10, inside the limit of 12.
  EXPECT_LE(measured, 12);  // the whole name, then a bisection over 499 cuts
  // A width just 0.3 away counts as the same and reuses the kept cut, so the counter stands still.
  // 120 is a real change and measures again.
  EXPECT_EQ(bar->EllipsizeName(g, style, name, 100.3f), first);
  EXPECT_EQ(bar->EllipsisMeasurements(), measured);
  bar->EllipsizeName(g, style, name, 120.0f);
  EXPECT_GT(bar->EllipsisMeasurements(), measured);
}

// A preset file in the shared folder may carry a name of any length; the
// first draw must not measure it once per character.
TEST_F(PresetBar, AHundredKilobyteNameTakesAFewShortMeasurements) {
  Build();
  // Grows in steps of 17 bytes until it reaches 102400, which takes 6024 repeats.
  std::string name;
  while (name.size() < 100 * 1024) name += "Evening show \xE2\x80\x94 ";
  const std::string cut = bar->EllipsizeName(*e.g(), PresetBarControl::Style{}.text, name, 198.52f);
  // Halving about 102400 positions takes some 17 steps, so 20 leaves little to spare, while
  // measuring once per character would take tens of thousands.
  EXPECT_LT(bar->EllipsisMeasurements(), 20);
  EXPECT_TRUE(ValidUtf8(cut));
  EXPECT_EQ(cut.substr(0, 12), "Evening show");
  EXPECT_LE(Width(*e.g(), cut), 198.52f);
}

TEST_F(PresetBar, AModifiedLongNameKeepsItsStarAfterTheEllipsis) {
  const std::string name = "A very long preset name that will never fit in the box at all";
  Save(name);
  e.plugin.OnIdle();
  e.plugin.GetParam(osmivane::kSrtPort)->Set(4321);
  e.plugin.OnIdle();
  Build();
  const Names texts = BarTexts();
  // The captions of the buttons are all shorter than this, so the first text of more than 10 bytes
  // is the name.
  const auto shown = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.size() > 10; });
  ASSERT_NE(shown, texts.end());
  // The last four bytes: three for the ellipsis and one for the star.
  EXPECT_EQ(shown->substr(shown->size() - kEllipsis.size() - 1), kEllipsis + "*");
  // The star counts towards the width. The room is the 210 of the name box less 5.76 on either
  // side, 198.48.
  EXPECT_LE(Width(*e.g(), *shown), 210.0f - 2 * 5.76f + 0.01f);
}

}  // namespace
}  // namespace editor_header_test
