/*
 * Asks the kernel over netlink which interface a route lookup for one IPv4 address selects.
 * RouteInterfaceIndex sends the request from MakeRequest, then reads replies until one with its
 * sequence number settles the matter: OutputInterface takes the index from a route message, while
 * an error or end message gives none. Each call opens its own socket, so calls share no state.
 */
#include "platform/net/route_lookup.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace osmivane::platform {
namespace {

class NetlinkSocket {
 public:
  NetlinkSocket() : mFd(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
  ~NetlinkSocket() {
    if (mFd >= 0) close(mFd);
  }
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;
  int Fd() const { return mFd; }

 private:
  int mFd;
};

constexpr uint32_t kSequence = 1;

// Sent as one block, so the order matters: netlink expects the route message right after the
// header and the attributes after that.
struct RouteRequest {
  nlmsghdr header;
  rtmsg route;
  char attributes[RTA_SPACE(sizeof(uint32_t))];
};

RouteRequest MakeRequest(uint32_t destination) {
  RouteRequest request;
  std::memset(&request, 0, sizeof request);
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = kSequence;
  request.route.rtm_family = AF_INET;
  // All 32 bits count: the query is for one host address, not a subnet.
  request.route.rtm_dst_len = 32;
  auto* attribute = reinterpret_cast<rtattr*>(request.attributes);
  attribute->rta_type = RTA_DST;
  attribute->rta_len = RTA_LENGTH(sizeof destination);
  std::memcpy(RTA_DATA(attribute), &destination, sizeof destination);
  // Header 16, route message 12 and attribute 8 (4 of its own header, 4 of address) make 36 bytes;
  // the kernel reads no further than this length.
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_SPACE(sizeof destination);
  return request;
}

std::optional<uint32_t> OutputInterface(const nlmsghdr* message) {
  const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
  int length = static_cast<int>(RTM_PAYLOAD(message));
  for (const rtattr* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
    // The payload size is checked before four bytes are copied out of it.
    if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(uint32_t)) {
      uint32_t index = 0;
      std::memcpy(&index, RTA_DATA(a), sizeof index);
      return index;
    }
  }
  // A route that names no output interface yields nothing rather than index 0.
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> RouteInterfaceIndex(uint32_t destination) {
  NetlinkSocket link;
  if (link.Fd() < 0) return std::nullopt;
  const timeval timeout{1, 0};
  // Without this limit, recv would block for as long as no reply came. It applies to each recv
  // separately.
  setsockopt(link.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  RouteRequest request = MakeRequest(destination);
  // The port id stays 0, which addresses the kernel itself.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(link.Fd(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) < 0) {
    return std::nullopt;
  }
  // Aligned because the replies are read in place as nlmsghdr.
  alignas(nlmsghdr) char buffer[8192];
  for (;;) {
    const ssize_t received = recv(link.Fd(), buffer, sizeof buffer, 0);
    if (received <= 0) return std::nullopt;
    int length = static_cast<int>(received);
    for (auto* m = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(m, length); m = NLMSG_NEXT(m, length)) {
      if (m->nlmsg_seq != kSequence) continue;  // not the answer to our question
      if (m->nlmsg_type == NLMSG_ERROR || m->nlmsg_type == NLMSG_DONE) return std::nullopt;
      if (m->nlmsg_type == RTM_NEWROUTE) return OutputInterface(m);
    }
  }
}

}  // namespace osmivane::platform
