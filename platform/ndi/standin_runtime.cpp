// The stand-in runtime's entry point and operation table.
//
// Everything here is a deliberately leaked singleton: hosts may exit with
// instances alive, and no static destructor may run under a live thread.
// The runtime is never unloaded.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/ndi/ndi_standin_control.h"
#include "platform/ndi/standin_faults.h"
#include "platform/ndi/standin_finder.h"
#include "platform/ndi/standin_receiver.h"
#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_sender.h"
#include "platform/ndi/standin_stats.h"
#include "platform/ndi/ndi_runtime_api.h"

// The opaque instance types are our own classes behind the table.
struct NdiFindInstance {
  std::unique_ptr<osmivane::ndi_standin::Finder> finder;
};
struct NdiSendInstance {
  // Not null in a wrapper that SendCreate returns, because the wrapper is made only after
  // Sender::Create succeeds. The calls below therefore test just the wrapper pointer.
  std::unique_ptr<osmivane::ndi_standin::Sender> sender;
};
struct NdiRecvInstance {
  std::unique_ptr<osmivane::ndi_standin::Receiver> receiver;
};

namespace osmivane::ndi_standin {
namespace {

// Whether initialize succeeded more recently than destroy; creates refuse otherwise.
std::atomic<bool> gInitialized{false};
// Destroy does not lower this, which is how Initialize can tell a repeated initialisation from the
// first.
std::atomic<int64_t> gSuccessfulInitializations{0};

// A create may go on: the runtime is initialised and the create is not switched to fail.
bool MayCreate(bool failSwitch, int delayMs) {
  if (!gInitialized.load()) {
    Count(Stats::Instance().misuse);
    return false;
  }
  // The delay comes before the switch takes effect, so a create that is set to fail is slow too.
  // It blocks the calling thread.
  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  return !failSwitch;
}

bool Initialize() {
  Count(Stats::Instance().initializeCalls);
  FaultSet faults = Faults::Instance().Get();
  // With reinitFail set, the first success finds the count at 0 and passes; later calls find at
  // least 1 and fail. Attempts that failed are not counted.
  if (faults.initFail || (faults.reinitFail && gSuccessfulInitializations.load() > 0)) return false;
  // Without a trustworthy registry folder nothing can be published or found.
  if (!RegistryFolder()) return false;
  gSuccessfulInitializations.fetch_add(1);
  // The early returns above leave the flag as it was, so a failed repeat does not shut out creates
  // in a runtime that is already initialised.
  gInitialized.store(true);
  return true;
}

void Destroy() {
  Count(Stats::Instance().destroyCalls);
  // This only stops new creates. Live instances keep running and need their own destroy calls, and
  // one Destroy undoes any number of Initialize calls.
  gInitialized.store(false);
}

bool IsSupportedCpu() { return !Faults::Instance().Get().unsupportedCpu; }

NdiFindInstance* FindCreate(const NdiFindSettings*) {
  // MayCreate works from this one copy, so a SetFaults call during the delay does not change the
  // outcome of this create's switch.
  FaultSet faults = Faults::Instance().Get();
  if (!MayCreate(faults.findCreateFail, faults.createDelayMs)) return nullptr;
  std::unique_ptr<Finder> finder = Finder::Create();
  if (!finder) return nullptr;
  // Counted only once the finder exists, so failed creates leave the number alone and each one
  // here is matched by the -1 in FindDestroy.
  Count(Stats::Instance().liveInstances);
  return new NdiFindInstance{std::move(finder)};
}

void FindDestroy(NdiFindInstance* finder) {
  if (finder == nullptr) return;
  delete finder;
  Count(Stats::Instance().liveInstances, -1);
}

bool FindWait(NdiFindInstance* finder, uint32_t timeoutMs) {
  return finder != nullptr && finder->finder->WaitForSources(timeoutMs);
}

const NdiSourceDescriptor* FindSources(NdiFindInstance* finder, uint32_t* count) {
  if (finder == nullptr) {
    // The count is cleared as well, so a caller that loops over it does not touch the null list.
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  return finder->finder->CurrentSources(count);
}

NdiSendInstance* SendCreate(const NdiSendSettings* settings) {
  FaultSet faults = Faults::Instance().Get();
  if (!MayCreate(faults.sendCreateFail, faults.createDelayMs)) return nullptr;
  if (settings == nullptr || settings->name == nullptr) {
    Count(Stats::Instance().misuse);
    return nullptr;
  }
  // A name that is invalid or already claimed ends in null here without counting as misuse, unlike
  // the missing name above.
  std::unique_ptr<Sender> sender = Sender::Create(settings->name);
  if (!sender) return nullptr;
  Count(Stats::Instance().liveInstances);
  return new NdiSendInstance{std::move(sender)};
}

void SendDestroy(NdiSendInstance* sender) {
  if (sender == nullptr) return;
  delete sender;
  Count(Stats::Instance().liveInstances, -1);
}

const NdiSourceDescriptor* SendSourceName(NdiSendInstance* sender) {
  return sender == nullptr ? nullptr : sender->sender->SourceName();
}

void SendAudio(NdiSendInstance* sender, const NdiAudioFrameV3* frame) {
  if (sender == nullptr || frame == nullptr) {
    Count(Stats::Instance().misuse);
    return;
  }
  sender->sender->SendAudio(*frame);
}

int32_t SendConnections(NdiSendInstance* sender, uint32_t timeoutMs) {
  return sender == nullptr ? 0 : sender->sender->Connections(timeoutMs);
}

NdiRecvInstance* RecvCreate(const NdiRecvSettingsV3* settings) {
  FaultSet faults = Faults::Instance().Get();
  if (!MayCreate(faults.recvCreateFail, faults.createDelayMs)) return nullptr;
  if (settings == nullptr) {
    Count(Stats::Instance().misuse);
    return nullptr;
  }
  // A std::string must not be built from a null pointer, so missing names are turned into empty
  // ones.
  std::string source = settings->source.name != nullptr ? settings->source.name : "";
  std::string name = settings->receiverName != nullptr ? settings->receiverName : "";
  // This succeeds even when the source is not published yet, because the lookup runs on the
  // receiver's thread. Null means that there is no usable registry folder.
  std::unique_ptr<Receiver> receiver = Receiver::Create(source, name);
  if (!receiver) return nullptr;
  Count(Stats::Instance().liveInstances);
  return new NdiRecvInstance{std::move(receiver)};
}

void RecvDestroy(NdiRecvInstance* receiver) {
  if (receiver == nullptr) return;
  // The delete joins the receiver's thread, so the live count falls only after that thread has
  // ended. Frames not yet freed go with it, and pointers from RecvCapture become invalid.
  delete receiver;
  Count(Stats::Instance().liveInstances, -1);
}

// The two unnamed pointers are ignored: whatever the caller passes there, the result is an audio
// frame, no frame or an error.
int32_t RecvCapture(NdiRecvInstance* receiver, void*, NdiAudioFrameV3* audio, void*, uint32_t timeoutMs) {
  if (receiver == nullptr) return kNdiFrameError;
  return receiver->receiver->Capture(audio, timeoutMs);
}

void RecvFree(NdiRecvInstance* receiver, const NdiAudioFrameV3* audio) {
  if (receiver == nullptr) {
    Count(Stats::Instance().misuse);
    return;
  }
  receiver->receiver->Free(audio);
}

int32_t RecvConnections(NdiRecvInstance* receiver) {
  return receiver == nullptr ? 0 : receiver->receiver->Connections();
}

void SetFaults(const char* faults) { Faults::Instance().Set(faults != nullptr ? faults : ""); }

void ReadStats(NdiStandinStats* out) {
  if (out == nullptr) return;
  // Each counter is loaded by itself, so while threads run the values need not belong to one
  // instant. They are matched to the struct's members by position.
  Stats& s = Stats::Instance();
  *out = NdiStandinStats{s.loads.load(),          s.initializeCalls.load(), s.destroyCalls.load(),
                         s.liveInstances.load(),  s.framesSent.load(),      s.framesDelivered.load(),
                         s.framesDropped.load(),  s.framesCaptured.load(),  s.framesFreed.load(),
                         s.protocolErrors.load(), s.misuse.load()};
}

void RegistryProblem(char* out, uint32_t size) {
  if (out == nullptr || size == 0) return;
  // The whole check runs again, including the attempt to make the folder, and an accepted folder
  // gives an empty text.
  const std::string problem = CheckRegistryFolder().problem;
  // One byte is kept for the terminator: a size of 8 holds at most 7 characters of the message.
  const size_t length = std::min<size_t>(problem.size(), size - 1);
  std::memcpy(out, problem.data(), length);
  out[length] = '\0';
}

const NdiStandinControl kControl{SetFaults, ReadStats, RegistryProblem};

// Filled by position, so the order must follow the declaration of NdiApi. Entries with the same
// signature, such as Initialize and IsSupportedCpu, could trade places without a compiler error.
const NdiApi kTable{
    Initialize,   Destroy,      IsSupportedCpu, FindCreate,      FindDestroy,   FindWait,
    FindSources,  SendCreate,   SendDestroy,    SendSourceName,  SendAudio,     SendConnections,
    RecvCreate,   RecvDestroy,  RecvCapture,    RecvFree,        RecvConnections, &kControl,
};

}  // namespace
}  // namespace osmivane::ndi_standin

extern "C" __attribute__((visibility("default"))) const NdiApi* NDIlib_v6_3_load() {
  using namespace osmivane::ndi_standin;
  // Counted before the fault check, so a load that is made to return no table shows up as well.
  Count(Stats::Instance().loads);
  if (Faults::Instance().Get().noTable) return nullptr;
  return &kTable;
}
