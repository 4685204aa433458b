// The objects the host hands the plug-in, called through their ABI tables as
// a plug-in calls them.

#include <gtest/gtest.h>

#include <cstring>

#include "tools/vst3host/attribute_list.h"
#include "tools/vst3host/memory_stream.h"
#include "tools/vst3host/param_changes.h"
#include "tools/vst3host/reaper_stand_in.h"
#include "tools/vst3host/text.h"

namespace osmivane::host {
namespace {

// An interface pointer here points at a word holding the address of its function table, so one
// dereference yields the table. Nothing checks the cast: T has to be the table type that belongs
// to the object passed in.
template <typename T>
T* TableOf(void* object) {
  return *static_cast<T**>(object);
}

TEST(MemoryStream, ReadsAreBoundedAndSeeksChecked) {
  MemoryStream stream({1, 2, 3, 4, 5});
  auto* t = TableOf<v3_bstream_cpp>(stream.Interface());
  uint8_t buffer[8] = {};
  int32_t got = -1;
  // Asking for 8 bytes of a 5-byte stream succeeds with got at 5. The next read, at the end, also
  // succeeds but reports 0, so a short count and not an error code marks the end.
  ASSERT_EQ(t->stream.read(stream.Interface(), buffer, 8, &got), V3_OK);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(t->stream.read(stream.Interface(), buffer, 8, &got), V3_OK);
  EXPECT_EQ(got, 0);
  int64_t pos = -1;
  EXPECT_EQ(t->stream.seek(stream.Interface(), -2, V3_SEEK_END, &pos), V3_OK);
  EXPECT_EQ(pos, 3);
  // The position is 3 (5 - 2), so moving back 4 would land at -1 and is refused. The position has
  // to survive that refusal, because the write below relies on it still being 3.
  EXPECT_EQ(t->stream.seek(stream.Interface(), -4, V3_SEEK_CUR, &pos), V3_INVALID_ARG);
  EXPECT_EQ(t->stream.read(stream.Interface(), buffer, -1, &got), V3_INVALID_ARG);
  const uint8_t more[3] = {9, 9, 9};
  // Writing three bytes at position 3 overwrites the 4 and the 5 and grows the stream by one, from
  // five bytes to six.
  EXPECT_EQ(t->stream.write(stream.Interface(), const_cast<uint8_t*>(more), 3, &got), V3_OK);
  EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9}));
}

TEST(ParameterChanges, QueuesKeepPointsInOffsetOrder) {
  ParameterChanges changes;
  EXPECT_TRUE(changes.Add(12, 0, 1.0));
  EXPECT_TRUE(changes.Add(3, 10, 0.5));
  EXPECT_TRUE(changes.Add(12, 100, 0.0));
  EXPECT_TRUE(changes.Add(12, 100, 0.25));  // same offset: replaces
  EXPECT_FALSE(changes.Add(12, 50, 0.75));  // backwards: refused
  auto* t = TableOf<v3_param_changes_cpp>(changes.Interface());
  // Five Add calls name only two ids, so there are two queues. Id 12 was added first and sits at
  // index 0, although 3 is the smaller id.
  ASSERT_EQ(t->changes.get_param_count(changes.Interface()), 2);
  v3_param_value_queue** q = t->changes.get_param_data(changes.Interface(), 0);
  auto* qt = TableOf<v3_param_value_queue_cpp>(q);
  EXPECT_EQ(qt->queue.get_param_id(q), 12u);
  // Of the four adds for id 12, the one at 0 and the first at 100 made points. The second at 100
  // only changed that point's value, and the one at 50 left nothing behind.
  ASSERT_EQ(qt->queue.get_point_count(q), 2);
  int32_t offset = -1;
  double value = -1;
  ASSERT_EQ(qt->queue.get_point(q, 1, &offset, &value), V3_OK);
  EXPECT_EQ(offset, 100);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(qt->queue.get_point(q, 2, &offset, &value), V3_INVALID_ARG);
  // An index equal to the count is one too far. Here that gives a null queue, while get_point
  // reports it with a result code.
  EXPECT_EQ(t->changes.get_param_data(changes.Interface(), 2), nullptr);
  changes.Clear();
  EXPECT_EQ(t->changes.get_param_count(changes.Interface()), 0);
}

TEST(AttributeList, StringSizeIsInBytesAndTheTextIsCutToFit) {
  AttributeList* list = AttributeList::Create();
  list->SetString("channel name", u"Drums");
  list->SetInt("channel color", 0xFF102030);
  auto* t = TableOf<v3_attribute_list_cpp>(list->Interface());
  // The array is filled with nonzero values so that a terminator in the fourth place can only have
  // come from get_string.
  int16_t name[4] = {9, 9, 9, 9};
  // The size passed is 8 bytes, room for four 16-bit units: three letters and the terminator.
  // Taken as a count of units, it would let all of "Drums" and its terminator, six units, run past
  // the array.
  ASSERT_EQ(t->attrlist.get_string(list->Interface(), "channel name", name, sizeof name), V3_OK);
  EXPECT_EQ(Utf16ToUtf8(name, 4), "Dru");
  int64_t colour = 0;
  ASSERT_EQ(t->attrlist.get_int(list->Interface(), "channel color", &colour), V3_OK);
  // The value is above the 32-bit signed maximum, so this fails if it is narrowed to a signed
  // 32-bit integer on the way and comes back negative.
  EXPECT_EQ(colour, 0xFF102030);
  EXPECT_EQ(t->attrlist.get_int(list->Interface(), "channel index", &colour), V3_FALSE);
  EXPECT_EQ(t->attrlist.get_int(list->Interface(), "channel name", &colour), V3_FALSE);  // wrong type
  list->Release();
}

using TrackString = bool (*)(void*, const char*, char*, bool);
using TrackValue = double (*)(void*, const char*);
using FromNative = void (*)(int, int*, int*, int*);

TEST(ReaperStandIn, OffersTheTrackAndTheThreeFunctions) {
  ReaperTrack track;
  track.name = "Vox";
  track.number = 5;
  track.nativeColour = NativeColour(0x102030);
  ReaperStandIn reaper(track, {});
  auto* t = TableOf<v3_reaper_host_application_cpp>(reaper.Interface());
  void* mediaTrack = t->reaper.get_reaper_parent(reaper.Interface(), 1);
  ASSERT_NE(mediaTrack, nullptr);
  EXPECT_EQ(t->reaper.get_reaper_parent(reaper.Interface(), 2), nullptr);
  // get_reaper_api hands out untyped pointers, so the alias used in each cast must match the real
  // signature. The compiler can't catch a mismatch.
  auto name = reinterpret_cast<TrackString>(t->reaper.get_reaper_api(reaper.Interface(), "GetSetMediaTrackInfo_String"));
  auto value = reinterpret_cast<TrackValue>(t->reaper.get_reaper_api(reaper.Interface(), "GetMediaTrackInfo_Value"));
  auto split = reinterpret_cast<FromNative>(t->reaper.get_reaper_api(reaper.Interface(), "ColorFromNative"));
  ASSERT_TRUE(name && value && split);
  EXPECT_EQ(t->reaper.get_reaper_api(reaper.Interface(), "Main_OnCommand"), nullptr);

  char buffer[512] = {};
  EXPECT_TRUE(name(mediaTrack, "P_NAME", buffer, false));
  EXPECT_STREQ(buffer, "Vox");
  EXPECT_EQ(value(mediaTrack, "IP_TRACKNUMBER"), 5.0);
  const auto native = static_cast<int>(value(mediaTrack, "I_CUSTOMCOLOR"));
  EXPECT_EQ(native, 0x1302010);  // 0x00BBGGRR with the custom-colour bit
  int r = 0, g = 0, b = 0;
  // The mask drops the custom-colour bit, turning 0x1302010 into 0x302010. Red is the lowest byte,
  // so the split gives 0x10, 0x20, 0x30.
  split(native & 0xFFFFFF, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0x10, 0x20, 0x30}));

  // The function pointers fetched earlier must see this change, as they are not requested again.
  reaper.SetColour(std::nullopt);
  EXPECT_EQ(value(mediaTrack, "I_CUSTOMCOLOR"), 0.0);
  // Requests are recorded in call order, and the refused Main_OnCommand is among them.
  EXPECT_EQ(reaper.Requested(), (std::vector<std::string>{"GetSetMediaTrackInfo_String", "GetMediaTrackInfo_Value",
                                                           "ColorFromNative", "Main_OnCommand"}));
}

TEST(ReaperStandIn, WithheldFunctionsAndNoTrack) {
  ReaperTrack track;
  track.exists = false;
  // The second argument lists functions to withhold. The missing track and the withheld function
  // are independent: GetMediaTrackInfo_Value is still offered although there is no track to pass
  // it.
  ReaperStandIn reaper(track, {"ColorFromNative"});
  auto* t = TableOf<v3_reaper_host_application_cpp>(reaper.Interface());
  EXPECT_EQ(t->reaper.get_reaper_parent(reaper.Interface(), 1), nullptr);
  EXPECT_EQ(t->reaper.get_reaper_api(reaper.Interface(), "ColorFromNative"), nullptr);
  EXPECT_NE(t->reaper.get_reaper_api(reaper.Interface(), "GetMediaTrackInfo_Value"), nullptr);
}

}  // namespace
}  // namespace osmivane::host
