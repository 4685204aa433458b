// The state chunk through the host's VST3 getState and setState calls on the
// real module.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/osmivane.h"
#include "tests/support/module_instance.h"

namespace osmivane::test {
namespace {

std::vector<uint8_t> Bytes(const iplug::IByteChunk& chunk) {
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

// A full state made with the plug-in's own chunk code: every parameter, both
// text records, accent, editor size and preset name away from their defaults.
std::vector<uint8_t> FullState() {
  Osmivane p(iplug::InstanceInfo{});
  iplug::IByteChunk named;
  const int32_t header[] = {0x51564B31, 1, 0, 880, 562};
  for (int32_t v : header) named.Put(&v);
  named.PutStr("Evening show");
  const int32_t tail[] = {0, 0, 0};  // modified, no values, host bypass
  for (int32_t v : tail) named.Put(&v);
  EXPECT_GT(p.UnserializeState(named, 0), 0);
  const double values[kNumParams] = {1, 0, -12.5, 120, 1, 1, 1, 3, 9100, 350, 3.5, 77,
                                     1, 1, -6.5, 150, 1, 9200, 500, 4, 3, 5};
  for (int i = 0; i < kNumParams; ++i) p.GetParam(i)->Set(values[i]);
  p.SetSendSettings({"send.example", "send-id", "send-secret-123"});
  p.SetReceiveSettings({"STUDIO (Main)", "recv.example", "recv-id", "recv-secret-456"});
  p.SetAccentIndex(2);
  p.SetEditorSize(1320, 843);
  iplug::IByteChunk chunk;
  EXPECT_TRUE(p.SerializeState(chunk));
  const int32_t bypass = 0;
  chunk.Put(&bypass);
  return Bytes(chunk);
}

class StateThroughModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_NE(LoadedModule(&error), nullptr) << error;
  }
};

TEST_F(StateThroughModule, SavedStateRestoresIntoAFreshInstance) {
  const std::vector<uint8_t> state = FullState();
  std::vector<uint8_t> saved;
  std::vector<double> values;
  {
    ModuleInstance first;
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(first.SetState(state));
    saved = first.GetState();
    for (v3_param_id id = 0; id < kNumParams; ++id) values.push_back(first->Normalized(id));
  }
  EXPECT_EQ(saved, state);  // every field came back: values, texts, accent, size, name
  ModuleInstance fresh;
  ASSERT_TRUE(fresh.Ok());
  ASSERT_TRUE(fresh.SetState(saved));
  for (v3_param_id id = 0; id < kNumParams; ++id) EXPECT_EQ(fresh->Normalized(id), values[id]) << id;
  EXPECT_EQ(fresh.GetState(), state);
  EXPECT_NE(fresh->StatusLines().find("preset: Evening show\n"), std::string::npos) << fresh->StatusLines();
}

TEST_F(StateThroughModule, HostBypassTravelsAfterTheChunk) {
  std::vector<uint8_t> saved;
  {
    ModuleInstance first;
    first->SetNormalized(iplug::IPlugVST3::kBypassParamId, 1.0);
    saved = first.GetState();
  }
  int32_t trailing = 0, field19 = 0;
  std::memcpy(&trailing, saved.data() + saved.size() - 4, 4);
  std::memcpy(&field19, saved.data() + saved.size() - 8, 4);
  EXPECT_EQ(trailing, 1);
  EXPECT_EQ(field19, 1);
  ModuleInstance fresh;
  ASSERT_TRUE(fresh.SetState(saved));
  EXPECT_EQ(fresh->Normalized(iplug::IPlugVST3::kBypassParamId), 1.0);
}

TEST_F(StateThroughModule, OlderAndPlainStatesLoadAndBrokenOnesAreRefused) {
  iplug::IByteChunk v1;
  const int32_t header[] = {0x51564B31, 1, 0, 880, 562, 0, 0, kNumParams};  // empty name, not modified
  for (int32_t v : header) v1.Put(&v);
  for (int i = 0; i < kNumParams; ++i) {
    const double value = i == kSrtPort ? 1234.0 : 0.0;
    v1.Put(&value);
  }
  const int32_t bypass = 1;
  v1.Put(&bypass);

  iplug::IByteChunk plain;
  for (int i = 0; i < kNumParams; ++i) {
    const double value = i == kSrtPort ? 4321.0 : 0.0;
    plain.Put(&value);
  }

  ModuleInstance p;
  ASSERT_TRUE(p.SetState(Bytes(v1)));
  EXPECT_EQ(p->Normalized(iplug::IPlugVST3::kBypassParamId), 1.0);
  EXPECT_NE(p->StatusLines().find("mode: Send"), std::string::npos);
  const double port1234 = p->Normalized(kSrtPort);
  ASSERT_TRUE(p.SetState(Bytes(plain)));
  EXPECT_NE(p->Normalized(kSrtPort), port1234);

  std::vector<uint8_t> broken = Bytes(v1);
  broken.resize(40);  // marker matched, body cut inside the values
  EXPECT_FALSE(p.SetState(broken));
  EXPECT_FALSE(p.SetState({0x31, 0x4B}));  // too short for the marker or a value
}

}  // namespace
}  // namespace osmivane::test
