#pragma once
// One synchronous HTTP(S) GET, for the update check's feed.
//
// Narrow on purpose: only http:// and https:// addresses (the scheme is
// checked here, never guessed), no redirects (a 301 or 302 comes back as
// such, with its body), no cookies, the user agent "Quorvellan plug-in" and
// the one header "Accept: application/json", TLS peer and host name always
// verified, a body ceiling of kHttpBodyLimit bytes (one byte more fails the
// whole request, whatever the server announced).
//
// Time: `timeoutSeconds` bounds connecting (name lookup and TLS handshake
// included) and any stretch in which the server sends nothing; the whole
// request is also capped at twice that, so a server that drips bytes cannot
// hold it open. A timeout below 1 counts as 1. A request given a cancel flag
// looks at it at least every kHttpCancelPollMs and ends, as a failure, soon
// after another thread sets it: an owner that is going away never waits for
// the network.
//
// Proxies: those of the environment (http_proxy, https_proxy, no_proxy), as
// libcurl reads them.
//
// Threads: blocks the calling thread, uses no signals and keeps no state
// between calls, so several threads may call it at once. Never call it on the
// audio or user-interface thread.
//
// Failures are values: every failure (bad address, unreachable host, TLS
// failure, timeout, dropped connection, unreadable response, oversized body)
// gives {0, empty}; nothing is thrown or shown. Any complete response is
// returned with its status, 200 or not; judging it is the caller's business.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http_result.h"

namespace quorvellan::platform {

struct HttpGetOptions {
  // A PEM file of certificates to trust in place of the system's store.
  // Verification stays on either way. Empty (the only value the plug-in
  // uses) trusts the system's store; the tests name the authority they make.
  std::string caFile;
  // Set by another thread to abandon the request; null: never abandoned.
  const std::atomic<bool>* cancel = nullptr;
};

inline constexpr int kHttpCancelPollMs = 20;

HttpResult HttpGet(std::string_view url, int32_t timeoutSeconds);
HttpResult HttpGet(std::string_view url, int32_t timeoutSeconds, const HttpGetOptions& options);

}  // namespace quorvellan::platform
