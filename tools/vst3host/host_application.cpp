/*
 * Answers the plug-in's queries on the host context and creates the objects it asks for. Query
 * first records the name of the interface, then hands out this object's face or that of the run
 * loop or REAPER object it was given. CreateInstance makes a new message or attribute list
 * instead, which belongs to the caller.
 */
#include "tools/vst3host/host_application.h"

#include "tools/vst3host/attribute_list.h"
#include "tools/vst3host/reaper_stand_in.h"
#include "tools/vst3host/run_loop.h"
#include "tools/vst3host/text.h"

namespace osmivane::host {

std::string InterfaceName(const v3_tuid iid) {
  struct Known {
    const uint8_t* iid;
    const char* name;
  };
  static const Known known[] = {
      {v3_funknown_iid, "FUnknown"},
      {v3_host_application_iid, "IHostApplication"},
      {v3_run_loop_iid, "IRunLoop"},
      {v3_reaper_host_application_iid, "IReaperHostApplication"},
      {v3_component_handler_iid, "IComponentHandler"},
      {v3_component_handler2_iid, "IComponentHandler2"},
      {v3_message_iid, "IMessage"},
      {v3_attribute_list_iid, "IAttributeList"},
  };
  for (const Known& k : known) {
    if (vst3abi::SameIid(iid, k.iid)) return k.name;
  }
  // An id outside the table still gets a distinct text, so the record of queries shows it too.
  return HexId(iid);
}

const v3_host_application_cpp HostApplication::kTable = [] {
  v3_host_application_cpp t{};
  FaceT::FillUnknown(t);
  t.app.get_name = [](void*, v3_str_128 name) -> v3_result {
    if (name == nullptr) return V3_INVALID_ARG;
    CopyUtf16("osmivane-host", name, 128);
    return V3_OK;
  };
  t.app.create_instance = [](void* self, v3_tuid cid, v3_tuid iid, void** out) {
    return FaceT::Of(self)->CreateInstance(cid, iid, out);
  };
  return t;
}();

v3_result HostApplication::Query(const v3_tuid iid, void** out) {
  {
    // Recorded before the answer is known, so refused interfaces appear as well, and repeated
    // queries appear again. The lock covers only the list.
    std::lock_guard<std::mutex> lock(mMutex);
    mAsked.push_back(InterfaceName(iid));
  }
  *out = nullptr;
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_host_application_iid)) {
    *out = mFace.Pointer();
  } else if (vst3abi::SameIid(iid, v3_run_loop_iid) && mRunLoop) {
    *out = mRunLoop->Interface();
  } else if (vst3abi::SameIid(iid, v3_reaper_host_application_iid) && mReaper) {
    *out = mReaper->Interface();
  }
  return *out ? V3_OK : V3_NO_INTERFACE;
}

std::vector<std::string> HostApplication::Asked() const {
  // Returns a copy made under the lock, so the caller can walk it while queries go on.
  std::lock_guard<std::mutex> lock(mMutex);
  return mAsked;
}

// Messages and attribute lists, whatever class id the plug-in passes: the
// interface id says what it wants.
v3_result HostApplication::CreateInstance(const v3_tuid, const v3_tuid iid, void** out) {
  if (out == nullptr) return V3_INVALID_ARG;
  *out = nullptr;
  // Create starts the count at one, and that reference passes to the plug-in: its Release deletes
  // the object, so none is added here.
  if (vst3abi::SameIid(iid, v3_message_iid)) {
    *out = HostMessage::Create()->Interface();
  } else if (vst3abi::SameIid(iid, v3_attribute_list_iid)) {
    *out = AttributeList::Create()->Interface();
  }
  return *out ? V3_OK : V3_NO_INTERFACE;
}

}  // namespace osmivane::host
