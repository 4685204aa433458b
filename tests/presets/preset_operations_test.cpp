// The plug-in's preset operations on real files in a temporary
// application-data folder: save and load round trips without passphrases,
// the replace question and the pending save, the modified mark, the message
// boxes of every failure, refusals that change nothing, and saves racing a
// host's project save and each other.
#include <gtest/gtest.h>

#include <atomic>
#include <iomanip>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/editor_session.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"
#include "plugin/state_record.h"
#include "services/presets/base64.h"
#include "services/presets/preset_file.h"
#include "services/presets/preset_names.h"
#include "tests/presets/preset_home.h"

namespace osmivane {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The message boxes a test answers, as the editor's graphics layer will.
struct Boxes final : iplug::IMessageBoxes {
  struct Shown {
    std::string title, text;
    iplug::EMsgBoxType type;
  };
  std::vector<Shown> shown;
  iplug::EMsgBoxResult answer = iplug::kNO;
  // Only a yes/no question gets the scripted answer, other boxes get OK. The answer starts as no,
  // so a test must choose yes before a file is replaced.
  iplug::EMsgBoxResult ShowMessageBox(const char* text, const char* title, iplug::EMsgBoxType type) override {
    shown.push_back({title, text, type});
    return type == iplug::kMB_YESNO ? answer : iplug::kOK;
  }
  // Joins title and text, as in "Save preset: Could not save ...", so one comparison covers both.
  // It is empty while no box was shown.
  std::string Last() const { return shown.empty() ? "" : shown.back().title + ": " + shown.back().text; }
};

// What the host hears: "b", "p" and "e" with the parameter index, in order.
#pragma GCC diagnostic push
// GCC 12 misreads libstdc++'s front insert in "b" + text (a known false positive).
#pragma GCC diagnostic ignored "-Wrestrict"
struct HostEdits final : iplug::HostEditSink {
  std::vector<std::string> calls;
  void BeginEdit(uint32_t id) override { calls.push_back("b" + std::to_string(id)); }
  // The value is dropped, because the tests compare only the order of the calls and the indices.
  void PerformEdit(uint32_t id, double) override { calls.push_back("p" + std::to_string(id)); }
  void EndEdit(uint32_t id) override { calls.push_back("e" + std::to_string(id)); }
};
#pragma GCC diagnostic pop

// Everything a preset load could change, to see that a refused one did not.
struct Observed {
  std::vector<double> values;
  SendSettings send;
  ReceiveSettings receive;
  std::string preset;
  bool modified;
  // Values are compared exactly, without a tolerance, since a refused load must leave them as they
  // were.
  bool operator==(const Observed& o) const {
    return values == o.values && send.srtHost == o.send.srtHost && send.srtStreamId == o.send.srtStreamId &&
           send.srtPassphrase == o.send.srtPassphrase && receive.ndiSourceName == o.receive.ndiSourceName &&
           receive.srtHost == o.receive.srtHost && receive.srtPassphrase == o.receive.srtPassphrase &&
           preset == o.preset && modified == o.modified;
  }
};

// The initializers follow the order of the fields in Observed; a new field needs its place in
// both.
Observed Observe(const Osmivane& p) {
  return {p.ParameterValues(), p.GetSendSettings(), p.GetReceiveSettings(), p.CurrentPresetName(),
          p.PresetModified()};
}

// Takes the state as a host's project save does. Unlike a preset it carries the passphrases and
// the current modified mark.
std::vector<uint8_t> ProjectState(const Osmivane& p) {
  iplug::IByteChunk chunk;
  EXPECT_TRUE(p.SerializeState(chunk));
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

// A negative end means the state could not be read. The check records a failure but does not stop
// the test, because this function has to return a record.
StateRecord ReadState(const std::vector<uint8_t>& bytes) {
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  StateRecord record;
  EXPECT_GE(ReadStateRecord(chunk, 0, record).end, 0);
  return record;
}

// Builds the three lines of a preset file by hand, so that a test can store states SavePreset
// would not write, such as damaged ones or one with the modified mark set.
std::string PresetFileText(const std::string& name, const std::vector<uint8_t>& state) {
  return "Osmivane preset 1\nname=" + name + "\nstate=" + Base64Encode(state) + "\n";
}

class PresetOperations : public ::testing::Test {
 protected:
  // Made before the test body runs, so the plug-ins created there find the temporary folder.
  test::PresetHome home;
  Boxes boxes;

  // NDI off: the idle ticks these tests run start no transport.
  std::unique_ptr<Osmivane> NewPlugin(bool withBoxes = true) {
    auto p = std::make_unique<Osmivane>(iplug::InstanceInfo{});
    p->GetParam(kNdi)->Set(0.0);
    // The plug-in gets a pointer to the fixture's member. The plug-ins are locals of the test
    // bodies and are gone before the fixture is.
    if (withBoxes) p->SetMessageBoxes(&boxes);
    return p;
  }
  // The send and receive texts all differ, so a load that mixed up the two sides would show.
  std::unique_ptr<Osmivane> PluginWithSettings() {
    auto p = NewPlugin();
    p->GetParam(kSrtPort)->Set(9123);
    p->GetParam(kNdiLevel)->Set(-7.5);
    p->GetParam(kMode)->Set(1);
    p->SetSendSettings({"send.example", "send-id", "send-secret-123"});
    p->SetReceiveSettings({"STUDIO (Main)", "recv.example", "recv-id", "recv-secret-456"});
    return p;
  }
  // A missing preset is recorded as a failure and an empty record is returned, so the caller goes
  // on with that.
  PresetRecord Record(const Osmivane& p, const std::string& name) {
    const auto record = p.FindUserPreset(name);
    EXPECT_TRUE(record) << name;
    return record.value_or(PresetRecord{});
  }
};

TEST_F(PresetOperations, ASavedPresetLoadsElsewhereWithoutPassphrases) {
  auto p = PluginWithSettings();
  // The blanks in front and the tab behind are trimmed from both the file name and the current
  // name. With false as second argument an existing preset is replaced without a question.
  p->SavePreset("  Evening show\t", false);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.Last();
  EXPECT_EQ(home.Names(), (Names{"Evening show.osmpreset"}));
  EXPECT_EQ(p->CurrentPresetName(), "Evening show");
  const std::string file = test::Slurp(home.Folder() / "Evening show.osmpreset");
  PresetRecord saved;
  std::string error;
  ASSERT_TRUE(ParsePresetText(kPresetFormat, file, saved, error, "f")) << error;
  const StateRecord state = ReadState(saved.state);
  EXPECT_EQ(state.send.srtPassphrase, "");
  EXPECT_EQ(state.receive.srtPassphrase, "");
  // The state inside the file already names the new preset and is unmodified, although the save
  // that makes it current is the one writing it.
  EXPECT_EQ(state.presetName, "Evening show");
  EXPECT_EQ(state.modified, 0);

  auto q = NewPlugin();
  // This instance has passphrases of its own. The preset holds empty ones, and loading must not
  // put those over "mine-1" and "mine-2".
  q->SetSendSettings({"", "", "mine-1"});
  q->SetReceiveSettings({"", "", "", "mine-2"});
  q->LoadPreset(Record(*q, "Evening show"));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.Last();
  // Exact equality is meant: a value such as -7.5 must come back from the file without any
  // rounding.
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(q->Value(i), p->Value(i)) << std::setprecision(17) << i;
  EXPECT_EQ(q->GetSendSettings().srtHost, "send.example");
  EXPECT_EQ(q->GetReceiveSettings().ndiSourceName, "STUDIO (Main)");
  EXPECT_EQ(q->GetSendSettings().srtPassphrase, "mine-1");
  EXPECT_EQ(q->GetReceiveSettings().srtPassphrase, "mine-2");
  EXPECT_EQ(q->CurrentPresetName(), "Evening show");
  // The host's project keeps the passphrases it had all along.
  EXPECT_EQ(ReadState(ProjectState(*p)).send.srtPassphrase, "send-secret-123");
}

TEST_F(PresetOperations, LoadingMarksThePresetUnmodifiedAndALaterChangeMarksIt) {
  // A preset whose state carried the modified mark, as a project save makes it.
  auto source = NewPlugin();
  source->SavePreset("Marked", false);
  // The tick after a save takes the snapshot that later ticks compare with. Without it the change
  // to 900 could become part of the snapshot and leave no mark.
  source->OnIdle();
  source->GetParam(kSrtLatency)->Set(900);
  source->OnIdle();
  ASSERT_TRUE(source->PresetModified());
  // Overwrites the file of the clean save with the project's state, whose mark is 1, so the load
  // below has a mark to ignore.
  home.Put("Marked.osmpreset", PresetFileText("Marked", ProjectState(*source)));
  ASSERT_EQ(ReadState(ProjectState(*source)).modified, 1);

  auto p = NewPlugin();
  p->LoadPreset(Record(*p, "Marked"));
  // The first tick after the load takes the snapshot and the second compares with it; neither may
  // set the mark.
  p->OnIdle();
  EXPECT_FALSE(p->PresetModified());
  EXPECT_EQ(p->Value(kSrtLatency), 900);
  p->OnIdle();
  EXPECT_FALSE(p->PresetModified());
  p->GetParam(kSrtLatency)->Set(901);
  p->OnIdle();
  EXPECT_TRUE(p->PresetModified());
  p->SavePreset("Marked", false);  // saving takes the mark away again
  p->OnIdle();
  EXPECT_FALSE(p->PresetModified());
}

TEST_F(PresetOperations, LoadingTellsTheHostOfEveryParameterInThreePasses) {
  auto p = PluginWithSettings();
  p->SavePreset("Host", false);
  auto q = NewPlugin();
  HostEdits edits;
  q->SetHostEditSink(&edits);
  q->LoadPreset(Record(*q, "Host"));
  std::vector<std::string> expected;
  for (const char* pass : {"b", "p", "e"}) {
    // Gives b0, b1, ... then p0, p1, ... then e0, e1, ...: every edit is open before the first
    // value is sent, and none closes until the last value is out.
    for (int i = 0; i < kNumParams; ++i) expected.push_back(pass + std::to_string(i));
  }
  EXPECT_EQ(edits.calls, expected);
  // The sink is declared after the plug-in and so destroyed before it; detaching it leaves no
  // dangling pointer.
  q->SetHostEditSink(nullptr);
}

TEST_F(PresetOperations, ABlankNameSavesNothingAndSaysNothing) {
  auto p = NewPlugin();
  p->SavePreset(" \t \t", false);
  p->RequestPresetSave("\r\n ");
  EXPECT_TRUE(boxes.shown.empty());
  // The blank name is turned away before the folder is made, so not even an empty folder appears.
  EXPECT_FALSE(fs::exists(home.Folder()));
  EXPECT_EQ(p->CurrentPresetName(), "");
}

TEST_F(PresetOperations, ANameWithLineBreaksIsOneNameForItsFileAndTheCurrentPreset) {
  auto p = NewPlugin();
  // The inner break becomes a space and the trailing one is trimmed. The file keeps the name on a
  // single line, so a raw break would cut it short.
  p->SavePreset("Two\nlines\r", false);
  EXPECT_EQ(p->CurrentPresetName(), "Two lines");
  // Names are compared after this cleaning; otherwise the text with the break would not match the
  // current "Two lines".
  EXPECT_FALSE(p->RequestPresetSave("Two\nlines"));  // the current preset: saved at once, no question
  p->OnIdle();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.Last();
  EXPECT_EQ(home.Names(), (Names{"Two lines.osmpreset"}));
}

TEST_F(PresetOperations, SavingAsAnotherExistingPresetAsksOnTheNextIdleTick) {
  auto p = NewPlugin();
  p->GetParam(kSrtPort)->Set(1111);
  p->SavePreset("A", false);
  const std::string original = test::Slurp(home.Folder() / "A.osmpreset");
  p->GetParam(kSrtPort)->Set(2222);
  // The result tells whether the save was parked: false means it was dealt with at once, true that
  // the next idle tick will ask.
  EXPECT_FALSE(p->RequestPresetSave("B"));  // a new name: at once
  p->OnIdle();                              // the snapshot of "B"
  // Changed only after the snapshot, so "B" becomes modified and the refused replacement below has
  // a mark to keep.
  p->GetParam(kSrtPort)->Set(3333);
  p->OnIdle();
  ASSERT_TRUE(p->PresetModified());

  EXPECT_TRUE(p->RequestPresetSave("A"));
  EXPECT_TRUE(boxes.shown.empty());  // not yet: the idle work asks
  p->OnIdle();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Save preset");
  EXPECT_EQ(boxes.shown[0].text, "A preset named \"A\" already exists. Replace it?");
  EXPECT_EQ(boxes.shown[0].type, iplug::kMB_YESNO);
  EXPECT_EQ(test::Slurp(home.Folder() / "A.osmpreset"), original);  // answered no
  EXPECT_EQ(p->CurrentPresetName(), "B");
  EXPECT_TRUE(p->PresetModified());
  // Answering no also ends the request, so another tick must not ask again.
  p->OnIdle();
  EXPECT_EQ(boxes.shown.size(), 1u);  // asked once

  boxes.answer = iplug::kYES;
  EXPECT_TRUE(p->RequestPresetSave("A"));
  p->OnIdle();
  EXPECT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(p->CurrentPresetName(), "A");
  p->OnIdle();
  EXPECT_FALSE(p->PresetModified());
  // A second instance reads the file, which shows that port 3333 was really written and not just
  // kept in the first one.
  auto q = NewPlugin();
  q->LoadPreset(Record(*q, "A"));
  EXPECT_EQ(q->Value(kSrtPort), 3333);
  EXPECT_EQ(home.Names(), (Names{"A.osmpreset", "B.osmpreset"}));
}

TEST_F(PresetOperations, WithoutMessageBoxesTheReplaceQuestionCountsAsNo) {
  auto p = NewPlugin(false);
  p->SavePreset("A", false);
  p->SavePreset("B", false);
  const std::string original = test::Slurp(home.Folder() / "A.osmpreset");
  p->GetParam(kSrtPort)->Set(4444);
  // The save is still parked, as the missing message boxes matter only when the idle tick tries to
  // ask.
  EXPECT_TRUE(p->RequestPresetSave("A"));
  p->OnIdle();
  // With true the save asks before it replaces a file. Nobody can answer here, so "A" keeps its
  // bytes although the port is now 4444.
  p->SavePreset("A", true);
  EXPECT_EQ(test::Slurp(home.Folder() / "A.osmpreset"), original);
  EXPECT_EQ(p->CurrentPresetName(), "B");
}

// With the editor open and no scripted host, the editor's own message box
// asks; a box closed without an answer counts as no. A loaded preset brings
// the editor to the scale it was saved at.
TEST_F(PresetOperations, TheOpenEditorAsksAndTakesThePresetsScale) {
  auto p = NewPlugin(false);
  // Declared before the session that uses it, so it is destroyed after the session.
  iplug::HeadlessPlatform platform;
  iplug::EditorSession session(*p, &platform);
  ASSERT_NE(session.Graphics(), nullptr);
  platform.SetGraphics(session.Graphics());
  p->ResizeEditorToScale(1.5f);
  p->SavePreset("A", false);
  p->ResizeEditorToScale(1.0f);
  p->SavePreset("B", false);
  // The editor stands at 1.0 after saving "B", so only the scale stored in "A" can bring it to
  // 1.5.
  p->LoadPreset(Record(*p, "A"));
  EXPECT_FLOAT_EQ(session.Graphics()->GetDrawScale(), 1.5f);
  p->LoadPreset(Record(*p, "B"));
  EXPECT_FLOAT_EQ(session.Graphics()->GetDrawScale(), 1.0f);

  p->GetParam(kSrtPort)->Set(4321);
  const std::string original = test::Slurp(home.Folder() / "A.osmpreset");

  EXPECT_TRUE(p->RequestPresetSave("A"));
  p->OnIdle();  // no answer scripted: the box closes without one
  EXPECT_EQ(test::Slurp(home.Folder() / "A.osmpreset"), original);
  // Scripts a single answer. The empty list after the tick shows that the editor's box was opened
  // and took it.
  platform.boxAnswers.push_back(iplug::kYES);
  EXPECT_TRUE(p->RequestPresetSave("A"));
  p->OnIdle();
  EXPECT_TRUE(platform.boxAnswers.empty());
  EXPECT_NE(test::Slurp(home.Folder() / "A.osmpreset"), original);
  EXPECT_EQ(p->CurrentPresetName(), "A");
  // Moves the port away from 4321, so the value checked after the load can come only from the
  // file.
  p->GetParam(kSrtPort)->Set(9000);
  p->LoadPreset(Record(*p, "A"));
  EXPECT_EQ(p->Value(kSrtPort), 4321);
}

TEST_F(PresetOperations, AFailedSaveSaysWhyAndKeepsTheNameAndTheMark) {
  auto p = NewPlugin();
  p->SavePreset("Live", false);
  p->OnIdle();
  p->GetParam(kSrtPort)->Set(9001);
  p->OnIdle();
  ASSERT_TRUE(p->PresetModified());
  // A plain file in place of the folder makes the write fail even for a user whom file permissions
  // would not stop.
  fs::remove_all(home.Root() / "Osmivane");
  std::ofstream(home.Root() / "Osmivane") << "a file where the folder should be";
  p->SavePreset("Other", false);
  EXPECT_EQ(boxes.Last(),
            "Save preset: Could not save the preset: could not write " + (home.Folder() / "Other.osmpreset").string());
  EXPECT_EQ(p->CurrentPresetName(), "Live");
  // This tick would clear the mark if the failed save had asked for a new snapshot.
  p->OnIdle();
  EXPECT_TRUE(p->PresetModified());
}

TEST_F(PresetOperations, DamagedOrHostilePresetsAreRefusedAndChangeNothing) {
  // The damaged states start from a real one, so each is refused for its one defect: a changed
  // first byte, or 30 bytes missing at the end.
  auto good = NewPlugin();
  good->GetParam(kSrtPort)->Set(7777);
  std::vector<uint8_t> state = ProjectState(*good);
  std::vector<uint8_t> foreign = state;
  foreign[0] = 'X';
  std::vector<uint8_t> truncated(state.begin(), state.end() - 30);  // cut inside the receive texts
  // The cases fail at different depths: file size, header line, state text, then the state itself.
  // In the size case Base64 turns every 3 bytes into 4 characters, so a state of exactly the limit
  // gives a file about a third over it.
  const struct {
    const char* file;
    std::string content;
    std::string message;
  } cases[] = {
      {"foreign.osmpreset", PresetFileText("foreign", foreign),
       "Could not load the preset: it does not hold an Osmivane state."},
      {"short.osmpreset", PresetFileText("short", {'1', 'K', 'V'}),
       "Could not load the preset: it does not hold an Osmivane state."},
      {"truncated.osmpreset", PresetFileText("truncated", truncated),
       "Could not load the preset: its state is damaged."},
      {"huge.osmpreset", PresetFileText("huge", std::vector<uint8_t>(kPresetFileMaxBytes, 1)),
       "Could not load the preset: the preset file is larger than 1 MiB: huge.osmpreset"},
      {"header.osmpreset", "Osmivane preset 9\nname=header\nstate=" + Base64Encode(state) + "\n",
       "Could not load the preset: not an Osmivane preset: header.osmpreset"},
      {"nostate.osmpreset", "Osmivane preset 1\nname=nostate\nstate=!!!!\n",
       "Could not load the preset: the preset has no readable state: nostate.osmpreset"},
  };
  auto p = PluginWithSettings();
  p->SavePreset("Mine", false);
  p->GetParam(kSrtPort)->Set(5555);
  // Two ticks let the modified mark settle, so the tick after each refused load cannot change it
  // for another reason.
  p->OnIdle();
  p->OnIdle();
  HostEdits edits;
  // Attached after the setup, so any call it holds comes from a load that should have been
  // refused.
  p->SetHostEditSink(&edits);
  for (const auto& c : cases) {
    const Observed before = Observe(*p);
    const fs::path path = home.Put(c.file, c.content);
    // The record has another name and no state, only the path. The messages below still speak of
    // the file, because the load reads it again from there.
    p->LoadPreset({"listed", {}, path});
    EXPECT_EQ(boxes.Last(), "Load preset: " + c.message) << c.file;
    // Runs the idle work before comparing, so an effect put off until then would show too.
    p->OnIdle();
    EXPECT_TRUE(Observe(*p) == before) << c.file;
    EXPECT_TRUE(edits.calls.empty()) << c.file;
  }
  // A preset deleted since it was listed.
  const PresetRecord mine = Record(*p, "Mine");
  fs::remove(mine.path);
  // The record is out of date now. A file that cannot be opened gets the same message as one with
  // a wrong header.
  p->LoadPreset(mine);
  EXPECT_EQ(boxes.Last(), "Load preset: Could not load the preset: not an Osmivane preset: Mine.osmpreset");
  p->SetHostEditSink(nullptr);
}

TEST_F(PresetOperations, DeletingKeepsTheNameShownAndAMissingFileIsSaid) {
  auto p = NewPlugin();
  p->SavePreset("Gone", false);
  const PresetRecord record = Record(*p, "Gone");
  p->DeletePreset(record);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.Last();
  EXPECT_TRUE(p->ListUserPresets().empty());
  // Deleting removes only the file; the instance keeps the name it shows.
  EXPECT_EQ(p->CurrentPresetName(), "Gone");
  // The same record again, now without its file, must give a message.
  p->DeletePreset(record);
  EXPECT_EQ(boxes.Last(), "Delete preset: Could not delete the preset: could not delete Gone.osmpreset");
}

// The host may save its project on another thread while a preset is saved:
// the project's state still carries the passphrases, the preset's never.
TEST_F(PresetOperations, AHostSaveDuringPresetSavesKeepsThePassphrases) {
  auto p = PluginWithSettings();
  std::atomic<bool> saving{true};
  std::atomic<int> hostSaves{0};
  std::atomic<int> withoutPassphrase{0};
  std::thread host([&] {
    // Goes on until the preset saves are done and at least 50 host saves were made, so the minimum
    // holds even if the preset saves finish first.
    while (saving.load() || hostSaves.load() < 50) {
      const StateRecord state = ReadState(ProjectState(*p));
      if (state.send.srtPassphrase != "send-secret-123" || state.receive.srtPassphrase != "recv-secret-456") {
        ++withoutPassphrase;
      }
      ++hostSaves;
    }
  });
  // The remainder gives the names "Race 0" to "Race 2", saved 34, 33 and 33 times, so most saves
  // replace a file and three presets remain.
  for (int i = 0; i < 100; ++i) p->SavePreset("Race " + std::to_string(i % 3), false);
  // Must come before the join, because the host thread loops while this is true.
  saving = false;
  host.join();
  EXPECT_GE(hostSaves.load(), 50);
  EXPECT_EQ(withoutPassphrase.load(), 0);
  for (const PresetRecord& record : p->ListUserPresets()) {
    const StateRecord state = ReadState(record.state);
    EXPECT_EQ(state.send.srtPassphrase, "") << record.name;
    EXPECT_EQ(state.receive.srtPassphrase, "") << record.name;
  }
  EXPECT_EQ(p->ListUserPresets().size(), 3u);
}

// Two instances save one preset at once while a third lists and reads it:
// every read finds a whole file, the last save wins, nothing is left over.
TEST_F(PresetOperations, TwoInstancesSavingInParallelNeverTearTheFile) {
  auto a = NewPlugin();
  auto b = NewPlugin();
  a->GetParam(kSrtPort)->Set(1000);
  b->GetParam(kSrtPort)->Set(2000);
  // The file has to exist before the reader starts, since a missing file would be counted as torn.
  a->SavePreset("Shared", false);
  std::atomic<bool> running{true};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (running.load()) {
      PresetRecord record;
      std::string error;
      if (!ReadPreset(kPresetFormat, home.Folder() / "Shared.osmpreset", record, error)) ++torn;
      ++reads;
    }
  });
  auto saveMany = [](Osmivane& p) {
    for (int i = 0; i < 60; ++i) p.SavePreset("Shared", false);
  };
  // std::thread copies its arguments, so std::ref is needed to hand each thread the instance
  // itself.
  std::thread first(saveMany, std::ref(*a));
  std::thread second(saveMany, std::ref(*b));
  first.join();
  second.join();
  // Cleared only after both writers have finished, so the reader keeps reading through all their
  // saves.
  running = false;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  // Both instances report to the same boxes, so one failed save of either would show here. They
  // are looked at after the joins, when no thread can still add to them.
  EXPECT_TRUE(boxes.shown.empty()) << boxes.Last();
  EXPECT_EQ(home.Names(), (Names{"Shared.osmpreset"}));
  auto c = NewPlugin();
  c->LoadPreset(Record(*c, "Shared"));
  // The order of the last two saves is open, so either port is right, but no other value is.
  EXPECT_TRUE(c->Value(kSrtPort) == 1000 || c->Value(kSrtPort) == 2000);
}

TEST_F(PresetOperations, ScriptedHostsReachTheOperationsByName) {
  auto p = NewPlugin();
  EXPECT_EQ(p->RunPresetCommand(iplug::PresetCommand::kLoad, "None"), iplug::PresetOutcome::kNoSuchPreset);
  EXPECT_EQ(p->RunPresetCommand(iplug::PresetCommand::kSave, "One"), iplug::PresetOutcome::kDone);
  EXPECT_EQ(p->RunPresetCommand(iplug::PresetCommand::kSaveAs, "Two"), iplug::PresetOutcome::kDone);
  // "Two" is current and "One" exists, so this is a replacement and is parked. No idle tick runs
  // in this test, so the question is not shown.
  EXPECT_EQ(p->RunPresetCommand(iplug::PresetCommand::kSaveAs, "One"), iplug::PresetOutcome::kParked);
  EXPECT_EQ(p->PresetNames(), (Names{"One", "Two"}));
  EXPECT_EQ(p->RunPresetCommand(iplug::PresetCommand::kDelete, "Two"), iplug::PresetOutcome::kDone);
  EXPECT_EQ(p->RunPresetCommand(iplug::PresetCommand::kLoad, "One"), iplug::PresetOutcome::kDone);
  EXPECT_EQ(p->PresetNames(), (Names{"One"}));
  EXPECT_EQ(p->CurrentPresetName(), "One");
}

}  // namespace
}  // namespace osmivane
