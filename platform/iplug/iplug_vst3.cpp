/*
 * Gives a plug-in its default behaviour and carries values between it, its editor and the host.
 * State is one double per parameter, written and read in index order, so that order is part of the
 * saved format. Edits from the interface go through a begin, a send and an end call, which reach
 * the host through mEditSink. Sizes and channel counts are relaxed atomics, while the channel
 * context is copied under a mutex. The text helpers at the end convert between UTF-8 and the
 * host's UTF-16.
 */
#include "platform/iplug/iplug_vst3.h"

#include <cmath>
#include <cstring>

namespace iplug {

IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config) : mConfig(config) {
  mParams.reserve(static_cast<size_t>(config.nParams));
  // The parameters are held by pointer, so an IParam keeps its address for as long as the instance
  // holds it.
  for (int i = 0; i < config.nParams; ++i) mParams.push_back(std::make_unique<IParam>());
  mEditorWidth.store(config.plugWidth, std::memory_order_relaxed);
  mEditorHeight.store(config.plugHeight, std::memory_order_relaxed);
}

IPlugVST3::~IPlugVST3() = default;

bool IPlugVST3::SerializeState(IByteChunk& chunk) const {
  for (const auto& param : mParams) {
    const double value = param->Value();
    chunk.Put(&value);
  }
  return true;
}

// A value that reads as NaN or infinity is replaced by the parameter's default. When a read fails,
// the parameters before it keep their new values.
int IPlugVST3::UnserializeState(const IByteChunk& chunk, int startPos) {
  int pos = startPos;
  for (auto& param : mParams) {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    if (pos < 0) return -1;
    param->Set(std::isfinite(value) ? value : param->GetDefault());
  }
  return pos;
}

void IPlugVST3::ProcessBlock(sample** inputs, sample** outputs, int nFrames) {
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  for (int c = 0; c < nOut; ++c) {
    if (c < nIn) {
      // An output may share its buffer with the input of the same index; memcpy must not get
      // overlapping memory, so that copy is skipped. With one input and two outputs, output 1 is
      // zeroed below.
      if (outputs[c] != inputs[c]) std::memcpy(outputs[c], inputs[c], sizeof(sample) * static_cast<size_t>(nFrames));
    } else {
      std::memset(outputs[c], 0, sizeof(sample) * static_cast<size_t>(nFrames));
    }
  }
}

int32_t IPlugVST3::getParamStringByValue(uint32_t paramId, double normalized, char16_t* string) {
  std::string text;
  if (paramId < static_cast<uint32_t>(NParams())) {
    text = GetParam(static_cast<int>(paramId))->GetDisplay(normalized, true);
  } else if (paramId == kBypassParamId) {
    text = normalized >= 0.5 ? "on" : "off";
  } else {
    return kInvalidArgument;
  }
  // At most 127 units of text fit, as the last of the 128 is kept for the terminator.
  CopyToUtf16(text, string, 128);
  return kResultOk;
}

void IPlugVST3::BeginInformHostOfParamChangeFromUI(int paramIdx) {
  // The acquire load pairs with the release store in SetHostEditSink. With no sink set, the host
  // is not told.
  if (HostEditSink* sink = mEditSink.load(std::memory_order_acquire)) sink->BeginEdit(static_cast<uint32_t>(paramIdx));
}

void IPlugVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  // Stored before the hooks run so that they read the new value. The host is told last, with the
  // value read back, so a change made by a hook is included.
  GetParam(paramIdx)->SetNormalized(normalizedValue);
  OnParamChange(paramIdx);
  // As in the framework's contract: a value from the interface also runs the
  // plug-in's interface-side reaction (a new layout, for one).
  OnParamChangeUI(paramIdx, kUI);
  if (HostEditSink* sink = mEditSink.load(std::memory_order_acquire)) {
    sink->PerformEdit(static_cast<uint32_t>(paramIdx), GetParam(paramIdx)->GetNormalized());
  }
}

void IPlugVST3::EndInformHostOfParamChangeFromUI(int paramIdx) {
  if (HostEditSink* sink = mEditSink.load(std::memory_order_acquire)) sink->EndEdit(static_cast<uint32_t>(paramIdx));
}

ChannelContext IPlugVST3::GetChannelContext() const {
  std::lock_guard<std::mutex> lock(mChannelContextMutex);
  return mChannelContext;
}

void IPlugVST3::SetChannelContext(ChannelContext context) {
  std::lock_guard<std::mutex> lock(mChannelContextMutex);
  mChannelContext = std::move(context);
}

void IPlugVST3::SetChannelConnections(int inputs, int outputs) {
  mInChannels.store(inputs, std::memory_order_relaxed);
  mOutChannels.store(outputs, std::memory_order_relaxed);
}

void IPlugVST3::SetEditorSize(int width, int height) {
  mEditorWidth.store(width, std::memory_order_relaxed);
  mEditorHeight.store(height, std::memory_order_relaxed);
}

// The lead byte gives the length and the top bits, and six bits follow from each further byte: E2
// 82 AC gives 0x2, then 0x82, then 0x20AC.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0xFFFD;
    size_t length = 1;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead >> 5) == 0x6) {
      length = 2;
      cp = lead & 0x1F;
    } else if ((lead >> 4) == 0xE) {
      length = 3;
      cp = lead & 0x0F;
    } else if ((lead >> 3) == 0x1E) {
      length = 4;
      cp = lead & 0x07;
    } else {
      length = 0;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // A bad sequence yields one U+FFFD and skips a single byte, so decoding resumes at the next
    // one. A text ending in E2 82 therefore gives two replacements.
    if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      cp = 0xFFFD;
      length = 1;
    }
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and
      // 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits) {
  std::string out;
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    uint32_t cp = text[i];
    // Joins a surrogate pair when its low half is also within maxUnits, then skips that half; a
    // lone surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

void CopyToUtf16(const std::string& text, char16_t* out, size_t units) {
  if (units == 0) return;
  const std::u16string wide = Utf8ToUtf16(text);
  // Leaves room for the terminator. With four units, two letters and a surrogate pair are first
  // cut to three units, then to the two letters.
  size_t n = wide.size() < units - 1 ? wide.size() : units - 1;
  // Never cut a surrogate pair in half.
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  std::memcpy(out, wide.data(), n * sizeof(char16_t));
  out[n] = 0;
}

}  // namespace iplug
