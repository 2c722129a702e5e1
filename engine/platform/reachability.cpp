/*
 * Classifies the network from the interface list and answers state() from a cache that update()
 * ages; the offline switch wins over the override, and both bypass the probe.
 */
#include "engine/platform/reachability.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace engine {

std::string_view reachName(Reach r) {
  switch (r) {
    case Reach::None:
      return "none";
    case Reach::LocalNetwork:
      return "local network";
    case Reach::Carrier:
      return "carrier";
  }
  return "none";
}

Reach probeInterfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return Reach::None;
  Reach result = Reach::None;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // getifaddrs lists interfaces without an address too, with a null ifa_addr.
    if (!a->ifa_addr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    // IFF_UP is only the administrative setting; IFF_RUNNING adds that the link is operational.
    if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
    result = Reach::LocalNetwork;
    break;
  }
  ::freeifaddrs(list);
  return result;
}

Reachability::Reachability(Probe probe) : probe_(std::move(probe)) {}

Reach Reachability::state() {
  if (offline_) return Reach::None;
  if (override_) return *override_;
  // With nothing cached the probe runs whatever the age.
  if (!cached_ || age_ >= kCacheSeconds) {
    cached_ = probe_ ? probe_() : Reach::None;
    age_ = 0.0;
  }
  return *cached_;
}

}  // namespace engine
