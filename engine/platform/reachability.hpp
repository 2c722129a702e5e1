#pragma once
// Whether the device has a network, from the state of its interfaces only: nothing is ever
// sent. The answer is cached for a second of real time because the game asks every frame.
#include <functional>
#include <optional>
#include <string_view>

namespace engine {

enum class Reach { None, LocalNetwork, Carrier };
std::string_view reachName(Reach r);  // "none", "local network", "carrier"

// LocalNetwork when some interface other than loopback is up, running and has an IPv4 or
// IPv6 address; None otherwise.
Reach probeInterfaces();

class Reachability {
 public:
  using Probe = std::function<Reach()>;
  static constexpr double kCacheSeconds = 1.0;

  explicit Reachability(Probe probe = probeInterfaces);

  // Probes again when the cached answer is a second old.
  Reach state();
  bool online() { return state() != Reach::None; }
  void update(double realDt) { age_ += realDt; }

  // --offline: always None.
  void setOffline(bool offline) { offline_ = offline; }
  bool offline() const { return offline_; }
  // A fixed answer for tests; nullopt goes back to probing.
  void setOverride(std::optional<Reach> r) { override_ = r; }

 private:
  Probe probe_;
  std::optional<Reach> cached_;
  std::optional<Reach> override_;
  double age_ = 0.0;
  bool offline_ = false;
};

}  // namespace engine
