#include "platform/http/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace quorvellan::platform {
namespace {

constexpr const char* kUserAgent = "Quorvellan plug-in";
constexpr const char* kAcceptHeader = "Accept: application/json";
// What the address may hold; longer names fail like any bad address.
constexpr size_t kMaxHostLength = 255;
constexpr size_t kMaxPathLength = 2047;
// The whole request may take this many per-phase timeouts.
constexpr long kTotalTimeoutFactor = 2;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;
// CURLM and CURL are both void to the compiler: a deleter of its own.
struct CurlMultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// libcurl's global set-up is not safe to race; done once, on first use.
bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// libcurl would guess a scheme for "example.com/x" and accept others
// (file://, ftp://...); only an explicit http or https is taken.
bool HasWebScheme(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

size_t PartLength(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return 0;
  const CurlPtr<char> text(raw);
  return std::string_view(raw).size();
}

// The parsed address, or none when it is not one this client fetches.
CurlPtr<CURLU> ParseAddress(std::string_view url) {
  if (url.find('\0') != std::string_view::npos || !HasWebScheme(url)) return nullptr;
  CurlPtr<CURLU> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return nullptr;
  }
  const size_t host = PartLength(parsed.get(), CURLUPART_HOST);
  if (host == 0 || host > kMaxHostLength || PartLength(parsed.get(), CURLUPART_PATH) > kMaxPathLength) {
    return nullptr;
  }
  return parsed;
}

struct BodySink {
  std::string body;
  bool overflowed = false;
};

// The ceiling is enforced here because a chunked or close-delimited body
// announces no length that libcurl could check beforehand.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  if (sink.body.size() + bytes > kHttpBodyLimit) {
    sink.overflowed = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  sink.body.append(data, bytes);
  return bytes;
}

bool Configure(CURL* curl, CURLU* url, curl_slist* headers, long timeout, const HttpGetOptions& options,
               BodySink& sink) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(curl, option, value) == CURLE_OK; };
  set(CURLOPT_CURLU, url);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, kUserAgent);
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) {
    set(CURLOPT_CAINFO, options.caFile.c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  // Per phase: connecting (lookup and handshake included), and any stretch
  // of `timeout` seconds in which not a byte arrives.
  set(CURLOPT_CONNECTTIMEOUT, timeout);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, timeout);
  // The per-phase limits alone let a dripping server keep the request alive.
  set(CURLOPT_TIMEOUT, timeout * kTotalTimeoutFactor);
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kHttpBodyLimit));
  set(CURLOPT_WRITEFUNCTION, &AppendBody);
  set(CURLOPT_WRITEDATA, &sink);
  return ok;
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// The transfer on a multi handle, so that the thread never sits inside
// libcurl for longer than one short poll and sees a cancel request between
// polls. The easy handle's own timeouts still apply.
CURLcode Perform(CURL* easy, const std::atomic<bool>* cancel) {
  const std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  while (!Cancelled(cancel)) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
      result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
      break;
    }
    if (curl_multi_poll(multi.get(), nullptr, 0, kHttpCancelPollMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

}  // namespace

HttpResult HttpGet(std::string_view url, int32_t timeoutSeconds) { return HttpGet(url, timeoutSeconds, {}); }

HttpResult HttpGet(std::string_view url, int32_t timeoutSeconds, const HttpGetOptions& options) {
  if (!CurlReady()) return {};
  const CurlPtr<CURLU> address = ParseAddress(url);
  if (!address) return {};
  const CurlPtr<CURL> curl(curl_easy_init());
  const CurlPtr<curl_slist> headers(curl_slist_append(nullptr, kAcceptHeader));
  if (!curl || !headers) return {};

  BodySink sink;
  const long timeout = std::max<long>(1, timeoutSeconds);
  if (!Configure(curl.get(), address.get(), headers.get(), timeout, options, sink)) return {};
  // The status means something only for a transfer that completed.
  if (Perform(curl.get(), options.cancel) != CURLE_OK || sink.overflowed) return {};
  long status = 0;
  if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0) return {};
  return {static_cast<int32_t>(status), std::move(sink.body)};
}

}  // namespace quorvellan::platform
