/*
 * Parses fault switch text into a FaultSet and keeps the one set that the whole process shares.
 * The first call of Instance seeds it from the environment; Set later replaces it whole, and
 * readers copy the set or one field under the same mutex.
 */
#include "platform/ndi/standin_faults.h"

#include <charconv>
#include <cstdlib>

#include "platform/ndi/ndi_standin_control.h"

namespace osmivane::ndi_standin {
namespace {

// The whole value must be a decimal number from 0 to 60000. Empty, negative, overflowing or
// trailing text such as "12x" gives 0, the same as the field's default. The drop-every count goes
// through here too, so it shares that ceiling.
int ToMs(std::string_view value) {
  int n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > 60000) return 0;
  return n;
}

// A flag ignores its value, so "init-fail=0" still turns it on. A repeated number overwrites the
// earlier one, while fake-source appends.
void Apply(FaultSet& set, std::string_view name, std::string_view value) {
  if (name == "no-table") set.noTable = true;
  else if (name == "unsupported-cpu") set.unsupportedCpu = true;
  else if (name == "init-fail") set.initFail = true;
  else if (name == "reinit-fail") set.reinitFail = true;
  else if (name == "find-create-fail") set.findCreateFail = true;
  else if (name == "send-create-fail") set.sendCreateFail = true;
  else if (name == "recv-create-fail") set.recvCreateFail = true;
  else if (name == "create-delay") set.createDelayMs = ToMs(value);
  else if (name == "capture-error") set.captureError = true;
  else if (name == "connect-delay") set.connectDelayMs = ToMs(value);
  else if (name == "link-delay") set.linkDelayMs = ToMs(value);
  else if (name == "no-handshake") set.noHandshake = true;
  else if (name == "fake-source") set.fakeSources.emplace_back(value);
  else if (name == "fake-null") set.fakeNull = true;
  else if (name == "drop-every") set.dropEvery = ToMs(value);
  else if (name == "jitter") set.jitterMs = ToMs(value);
}

}  // namespace

FaultSet ParseFaults(std::string_view text) {
  FaultSet set;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Splits at the first '=' only: "fake-source=a=b" yields the value "a=b". A comma always ends
    // the item, so a value cannot contain one.
    size_t eq = item.find('=');
    std::string_view name = item.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
    if (!name.empty()) Apply(set, name, value);
  }
  return set;
}

Faults& Faults::Instance() {
  // Leaked on purpose: read by runtime threads that may outlive static destruction.
  static Faults* faults = [] {
    auto* f = new Faults;
    if (const char* env = std::getenv(OSMIVANE_NDI_ENV_FAULTS)) f->mSet = ParseFaults(env);
    return f;
  }();
  return *faults;
}

void Faults::Set(std::string_view text) {
  // Parsed before locking, so that DropEvery, read for every frame, does not wait for the parsing.
  FaultSet parsed = ParseFaults(text);
  std::lock_guard lock(mMutex);
  mSet = std::move(parsed);
}

FaultSet Faults::Get() const {
  std::lock_guard lock(mMutex);
  return mSet;
}

int Faults::DropEvery() const {
  std::lock_guard lock(mMutex);
  return mSet.dropEvery;
}

}  // namespace osmivane::ndi_standin
