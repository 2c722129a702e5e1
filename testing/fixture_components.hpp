#pragma once
// Small components used by the template tests and by the templates in assets/Tests, so the
// asset validator registers them too.
#include <string>
#include <vector>

#include "engine/core/object.hpp"

namespace engine::fixtures {

// Lifecycle calls of every Probe, as "<hook> <object name>".
std::vector<std::string>& journal();

class Probe : public Component {
 public:
  float speed = 1.0f;
  int count = 0;
  bool flag = false;
  std::string label;
  Vec3 offset{0.0f};
  Quat turn = identityQuat();
  std::vector<float> weights;

  static void reflect(Reflector<Probe>& r) {
    r.field("speed", &Probe::speed)
        .field("count", &Probe::count)
        .field("flag", &Probe::flag)
        .field("label", &Probe::label)
        .field("offset", &Probe::offset)
        .field("turn", &Probe::turn)
        .field("weights", &Probe::weights);
  }

  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* hook) { journal().push_back(std::string(hook) + " " + gameObject().name()); }
};

// A joint-like component: references written as paths inside the template.
class Link : public Component {
 public:
  Ref<GameObject> connected;
  Ref<Probe> probe;
  std::vector<Ref<GameObject>> chain;

  static void reflect(Reflector<Link>& r) {
    r.field("connected", &Link::connected).field("probe", &Link::probe).field("chain", &Link::chain);
  }
};

// Registers Probe and Link under those names.
void registerFixtureComponents();

}  // namespace engine::fixtures
