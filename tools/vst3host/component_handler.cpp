/*
 * Receives the plug-in's parameter edits and restart requests, and queues the performed values for
 * the audio side. Perform appends to a list under a mutex, and TryTake later empties that list in
 * one swap, in the order the edits came. Begin, End and Restart queue nothing: they print a line
 * if a printer was given, and Restart also counts.
 */
#include "tools/vst3host/component_handler.h"

#include "tools/vst3host/text.h"

namespace osmivane::host {

const v3_component_handler_cpp ComponentHandler::kTable = [] {
  v3_component_handler_cpp t{};
  FaceT::FillUnknown(t);
  t.handler.begin_edit = [](void* self, v3_param_id id) { return FaceT::Of(self)->Begin(id); };
  t.handler.perform_edit = [](void* self, v3_param_id id, double v) { return FaceT::Of(self)->Perform(id, v); };
  t.handler.end_edit = [](void* self, v3_param_id id) { return FaceT::Of(self)->End(id); };
  t.handler.restart_component = [](void* self, int32_t flags) { return FaceT::Of(self)->Restart(flags); };
  return t;
}();

v3_result ComponentHandler::Query(const v3_tuid iid, void** out) {
  // No reference is counted: the object does not delete itself, so its owner must keep it alive
  // while the plug-in holds the pointer.
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_component_handler_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

v3_result ComponentHandler::Begin(v3_param_id id) {
  if (mPrint) mPrint("edit begin " + std::to_string(id));
  return V3_OK;
}

v3_result ComponentHandler::Perform(v3_param_id id, double value) {
  {
    // The inner scope ends the lock before printing, so a slow printer does not keep TryTake from
    // getting the values.
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.push_back(Edit{id, value});
  }
  ++mPerformed;
  if (mPrint) mPrint("edit perform " + std::to_string(id) + " " + FormatNumber(value));
  return V3_OK;
}

v3_result ComponentHandler::End(v3_param_id id) {
  if (mPrint) mPrint("edit end " + std::to_string(id));
  return V3_OK;
}

v3_result ComponentHandler::Restart(int32_t flags) {
  ++mRestarts;
  if (mPrint) mPrint("restart component " + std::to_string(flags));
  return V3_OK;
}

void ComponentHandler::TryTake(std::vector<Edit>& out) {
  out.clear();
  std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // Swapping exchanges buffers without copying edits, so the lock is held briefly; mPending gets
  // the emptied vector and can reuse its capacity.
  out.swap(mPending);
}

}  // namespace osmivane::host
