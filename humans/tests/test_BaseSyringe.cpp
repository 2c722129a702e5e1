// The four syringes with their shipped templates and rows, on Map1: the needle injects its
// kind into a pierceable part at every new contact, the barrel and unpierceable parts get
// nothing, and Active throws the syringe at the nearest human within reach.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/physics2d/physics2d.hpp"
#include "framework/TagConfig.hpp"
#include "humans/BaseSyringe.hpp"
#include "humans/tests/EffectsFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

constexpr const char* kSyringeMan = "SyringeTests/SyringeMan";
constexpr const char* kPlasticMan = "Objects/Living/PlasticMan";
constexpr const char* kMetalMan = "Objects/Living/MetalMan";
// From a syringe's root to either end (the needle's tip, the plunger's top).
constexpr float kTip = 0.57f;

// A TomatoMan that counts the zombie liquid reaching it and can pin its random body point.
class SyringeMan : public HumanController {
 public:
  static void reflect(engine::Reflector<SyringeMan>& r) { r.base<HumanController>(); }
  void InjectZombieLiquid() override { ++zombieLiquid; }
  Vec3 GetRandomPosBody() override { return bodyPoint ? *bodyPoint : HumanController::GetRandomPosBody(); }
  int zombieLiquid = 0;
  std::optional<Vec3> bodyPoint;
};

std::map<std::string, std::string> SyringeTestFiles() {
  static const bool registered = [] {
    RegisterEffectsTestTypes();
    engine::TypeRegistry::add<SyringeMan>("SyringeMan");
    return true;
  }();
  (void)registered;
  const std::string man = ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json");
  return {
      {std::string(kSyringeMan) + ".json", Replaced(man, "\"type\": \"HumanController\"", "\"type\": \"SyringeMan\"")}};
}

const char* PathOf(ObjectID id) {
  switch (id) {
    case ObjectID::SyringeAcid:
      return "Objects/Chemical/SyringeAcid";
    case ObjectID::SyringeDead:
      return "Objects/Chemical/SyringeDead";
    case ObjectID::SyringeZombie:
      return "Objects/Chemical/SyringeZombie";
    default:
      return "Objects/Chemical/SyringeRevive";
  }
}

struct Syringes : ::testing::Test {
  engine::log::Capture log;
  EffectsWorld e{ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv"), "", SyringeTestFiles()};

  template <class H = SyringeMan>
  H* Standing(float x, const char* path = kSyringeMan) {
    H* h = e.w().Spawn<H>(x, kMapFloorY + 0.05f, -90.0f, path);
    if (!h) return nullptr;
    e.gameplay->livingObjects.emplace_back(&h->gameObject());
    e.Seconds(1.5f);
    return h;
  }
  BaseSyringe* Place(ObjectID id, const Vec3& at, float rollZ = 0.0f) {
    engine::GameObject* o =
        engine::TemplateLibrary::of(e.scene()).instantiate(PathOf(id), at, engine::euler(0.0f, 0.0f, rollZ));
    return o ? o->getComponent<BaseSyringe>() : nullptr;
  }
  // Held still (as a finger would) right above the part, its tip `depth` into the part's top:
  // the needle when upright, the plunger end when upside down.
  BaseSyringe* Stab(ObjectID id, HumanController* h, const char* part, bool needleDown = true, float depth = 0.04f) {
    engine::Collider* c = HumanWorld::PartObject(h, part)->getComponent<engine::Collider>();
    const engine::Bounds b = c->bounds();
    BaseSyringe* s =
        Place(id, Vec3(b.center.x, b.center.y + b.extents.y + kTip - depth, 0.0f), needleDown ? 0.0f : 180.0f);
    if (s) s->mRigidbody->setKinematic(true);
    return s;
  }
  void Pull(BaseSyringe* s) {
    s->transform().setPosition(s->transform().position() + Vec3(0.0f, 1.5f, 0.0f));
    e.Seconds(0.1f);
  }
};

TEST_F(Syringes, TheTemplatesAreSyringesOfTheirKindWithATaggedNeedleOnTheSameBody) {
  for (ObjectID id : {ObjectID::SyringeAcid, ObjectID::SyringeDead, ObjectID::SyringeZombie, ObjectID::SyringeRevive}) {
    BaseSyringe* s = Place(id, Vec3(-15.0f, 0.0f, 0.0f));
    ASSERT_NE(s, nullptr) << PathOf(id);
    EXPECT_EQ(s->objectID, id);
    EXPECT_EQ(s->GetCategoryItem(), CategoryItemType::Chemical);
    EXPECT_EQ(s->GetMaterialObject(), MaterialType::Metal);
    EXPECT_TRUE(s->IsVerticleObject());
    EXPECT_EQ(s->maxObjectPirce, 1);
    int needles = 0;
    for (engine::Collider* c : s->gameObject().getComponentsInChildren<engine::Collider>()) {
      if (!c->gameObject().compareTag(TagConfig::Blade)) continue;
      ++needles;
      EXPECT_NE(&c->gameObject(), &s->gameObject());
      EXPECT_EQ(c->attachedBody(), s->mRigidbody.get());
      EXPECT_LT(c->bounds().center.y, s->transform().position().y);  // the needle points down its y
    }
    EXPECT_EQ(needles, 1) << PathOf(id);
    EXPECT_NE(s->gameObject().findChild("pointHandHold"), nullptr);
    e.Destroy(&s->gameObject());
  }
}

// Each kind through the needle into a standing meat human's head.
TEST_F(Syringes, TheNeedleInjectsItsKindIntoAMeatHuman) {
  SyringeMan* acid = Standing(-6.0f);
  SyringeMan* dead = Standing(-3.0f);
  SyringeMan* zombie = Standing(0.0f);
  ASSERT_TRUE(acid && dead && zombie);
  BaseSyringe* acidSyringe = Stab(ObjectID::SyringeAcid, acid, "Head");
  Stab(ObjectID::SyringeDead, dead, "Head");
  Stab(ObjectID::SyringeZombie, zombie, "Head");
  e.Seconds(0.1f);
  EXPECT_EQ(e.Part(acid, "Head")->sourceInjectAcids.size(), 1u);
  EXPECT_FALSE(acid->IsDied());
  EXPECT_TRUE(dead->IsDied());
  EXPECT_EQ(zombie->zombieLiquid, 1);
  EXPECT_FALSE(zombie->IsDied());
  e.Seconds(0.3f);
  EXPECT_FALSE(acid->IsDied());
  e.Seconds(0.3f);
  EXPECT_TRUE(acid->IsDied());
  // Still in: no new contact, no new injection.
  EXPECT_EQ(e.Part(acid, "Head")->sourceInjectAcids.size(), 1u);
  EXPECT_EQ(zombie->zombieLiquid, 1);
  (void)acidSyringe;
}

TEST_F(Syringes, EveryNewNeedleContactInjectsAgainAndTheSyringeIsNeverUsedUp) {
  SyringeMan* h = Standing(0.0f);
  ASSERT_NE(h, nullptr);
  BaseSyringe* s = Stab(ObjectID::SyringeZombie, h, "Head");
  e.Seconds(0.1f);
  ASSERT_EQ(h->zombieLiquid, 1);
  for (int i = 2; i <= 4; ++i) {
    const Vec3 at = s->transform().position();
    Pull(s);
    s->transform().setPosition(at);
    e.Seconds(0.1f);
    EXPECT_EQ(h->zombieLiquid, i);
  }
}

TEST_F(Syringes, ReviveBringsADeadMeatHumanBackButNotOneWithATornLimb) {
  SyringeMan* whole = Standing(-3.0f);
  SyringeMan* torn = Standing(3.0f);
  ASSERT_TRUE(whole && torn);
  e.Part(torn, "HandLeft")->SetHealth(0.0f);
  e.Seconds(1.0f);
  ASSERT_TRUE(torn->isBreakedPart);
  for (SyringeMan* h : {whole, torn}) e.Part(h, "UpperBody")->InjectDead(Vec3(0.0f));
  e.Seconds(2.0f);
  ASSERT_TRUE(whole->IsDied() && torn->IsDied());
  Stab(ObjectID::SyringeRevive, whole, "Head");
  Stab(ObjectID::SyringeRevive, torn, "Head");
  e.Seconds(0.1f);
  EXPECT_FALSE(whole->IsDied());
  EXPECT_TRUE(torn->IsDied());
}

// What reaches nothing: the plunger end of the barrel on meat, the needle on parts that
// cannot be pierced, and any syringe whose objectID is not a syringe's.
TEST_F(Syringes, NothingIsInjectedWithoutANeedleIntoAPierceablePart) {
  struct Case {
    const char* name;
    const char* human;
    bool needleDown;
    std::optional<ObjectID> kindOverride;
  };
  const Case cases[] = {
      {"the barrel on meat", kSyringeMan, false, std::nullopt},
      {"the needle on plastic", kPlasticMan, true, std::nullopt},
      {"the needle on metal", kMetalMan, true, std::nullopt},
      {"another objectID", kSyringeMan, true, ObjectID::Knife},
  };
  float x = -9.0f;
  for (const Case& c : cases) {
    HumanController* h = Standing<HumanController>(x += 4.0f, c.human);
    ASSERT_NE(h, nullptr) << c.name;
    auto* head = HumanWorld::PartObject(h, "Head")->getComponent<BaseBodyPartController>();
    for (ObjectID id : {ObjectID::SyringeAcid, ObjectID::SyringeDead, ObjectID::SyringeZombie}) {
      BaseSyringe* s = Stab(id, h, "Head", c.needleDown);
      if (c.kindOverride) s->objectID = *c.kindOverride;
      e.Seconds(0.1f);
      Pull(s);
      e.Destroy(&s->gameObject());
    }
    e.Seconds(1.0f);
    EXPECT_FALSE(h->IsDied()) << c.name;
    EXPECT_TRUE(head->sourceInjectAcids.empty()) << c.name;
    if (auto* man = dynamic_cast<SyringeMan*>(h)) {
      EXPECT_EQ(man->zombieLiquid, 0) << c.name;
    }
  }
}

// A box that records injections; pierceable or not by its flag.
class InjectionBox : public BaseObjectController, public IEffectHuman {
 public:
  static void reflect(engine::Reflector<InjectionBox>& r) { r.base<BaseObjectController>(); }
  bool IsCanPierce() override { return pierceable; }
  void BleedingEffect(const Vec3&, int, float) override {}
  void StartBurn(BaseBodyPartController*) override {}
  void Freeze(BaseBodyPartController*) override {}
  void LostControll(float) override {}
  void InjectAcid(const Vec3&) override { ++injections; }
  void InjectDead(const Vec3&) override { ++injections; }
  void InjectZombie(const Vec3&) override { ++injections; }
  void InjectRevive(const Vec3&) override { ++injections; }
  using BaseObjectController::Freeze;
  using BaseObjectController::StartBurn;
  bool pierceable = false;
  int injections = 0;
};

// The other body must be pierceable and take effects: a plain box (no effects) and a box
// that refuses the needle get nothing, a pierceable one with effects gets each injection.
TEST_F(Syringes, TheNeedleInjectsOnlyWhatIsPierceableAndTakesEffects) {
  static const bool registered = [] {
    engine::TypeRegistry::add<InjectionBox>("InjectionBox");
    return true;
  }();
  (void)registered;
  struct Case {
    const char* name;
    bool effects;
    bool pierceable;
    int injections;
  };
  const Case cases[] = {{"a wooden box", false, true, 0}, {"refusing", true, false, 0}, {"pierceable", true, true, 4}};
  float x = -9.0f;
  for (const Case& c : cases) {
    engine::GameObject* box =
        e.scene().createObject("Box", Vec3(x += 5.0f, kMapFloorY + 0.5f, 0.0f), engine::identityQuat());
    box->setLayer(LayermaskConfig::LayerOf(LayermaskConfig::Layer_Weapon));
    box->addComponent<engine::BoxCollider>()->setSize(Vec3(1.0f));
    box->addComponent<engine::RigidBody>()->setMass(5.0f);
    InjectionBox* target = nullptr;
    if (c.effects) {
      target = box->addComponent<InjectionBox>();
      target->pierceable = c.pierceable;
    } else {
      box->addComponent<BaseObjectController>();
    }
    e.Seconds(0.5f);
    for (ObjectID id :
         {ObjectID::SyringeAcid, ObjectID::SyringeDead, ObjectID::SyringeZombie, ObjectID::SyringeRevive}) {
      BaseSyringe* s = Place(id, box->transform().position() + Vec3(0.0f, 0.5f + kTip - 0.04f, 0.0f));
      ASSERT_NE(s, nullptr);
      s->mRigidbody->setKinematic(true);
      e.Seconds(0.1f);
      e.Destroy(&s->gameObject());
    }
    EXPECT_EQ(target ? target->injections : 0, c.injections) << c.name;
  }
}

// --- Active: the throw ------------------------------------------------------------------

struct Throw : Syringes {
  // The z roll after Active with the syringe at `offset` from the human's pinned body point.
  struct Result {
    bool thrown;
    float roll;
    Vec3 velocity;
    Vec3 towardRoot;
  };
  Result ActiveAt(SyringeMan* h, const Vec3& offset) {
    const Vec3 point = h->transform().position() + Vec3(0.0f, 0.3f, 0.0f);
    h->bodyPoint = point;
    BaseSyringe* s = Place(ObjectID::SyringeAcid, point + offset, 30.0f);
    s->mRigidbody->setConstraints(engine::freeze::None);  // a point off the arena plane reads in full
    s->mRigidbody->setAngularVelocity(Vec3(0.0f, 0.0f, 4.0f));
    s->Active();
    const Vec3 at = s->transform().position();
    Result r{s->mRigidbody->velocity() != Vec3(0.0f), engine::toEuler(s->mRigidbody->rotation()).z,
             s->mRigidbody->velocity(), engine::normalizeSafe(h->transform().position() - at)};
    // Untouched when not thrown.
    EXPECT_EQ(s->mRigidbody->angularVelocity(), r.thrown ? Vec3(0.0f) : Vec3(0.0f, 0.0f, 4.0f));
    e.Destroy(&s->gameObject());
    return r;
  }
};

TEST_F(Throw, ActiveRollsTheSyringeToTheLineToTheBodyAndThrowsItAtTheRootAtFifteen) {
  SyringeMan* h = Standing(0.0f);
  ASSERT_NE(h, nullptr);
  struct Case {
    Vec3 offset;  // from the body point
    float roll;   // degrees about z
  };
  // Right of the human the line runs from the body to the syringe, left of it the other way;
  // the roll is the look rotation's pitch (down positive) along that line.
  const Case cases[] = {
      {Vec3(2.0f, 0.0f, 0.0f), 0.0f},   {Vec3(2.0f, 2.0f, 0.0f), 315.0f},     {Vec3(2.0f, -0.5f, 0.0f), 14.036f},
      {Vec3(-2.0f, 2.0f, 0.0f), 45.0f}, {Vec3(-2.0f, -0.5f, 0.0f), 345.964f}, {Vec3(2.0f, 1.0f, 1.0f), 333.435f},
  };
  for (const Case& c : cases) {
    const Result r = ActiveAt(h, c.offset);
    ASSERT_TRUE(r.thrown);
    const float diff = std::fabs(std::remainder(r.roll - c.roll, 360.0f));
    EXPECT_LT(diff, 0.05f) << c.offset.x << ", " << c.offset.y << ": " << r.roll;
    EXPECT_NEAR(glm::length(r.velocity), BaseSyringe::kThrowSpeed, 1e-3f);
    EXPECT_GT(glm::dot(engine::normalizeSafe(r.velocity), r.towardRoot), 0.9999f);
  }
}

TEST_F(Throw, ActiveReachesOnlyALivingHumanWithinFive) {
  SyringeMan* h = Standing(0.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(ActiveAt(h, Vec3(4.5f, -0.3f, 0.0f)).thrown);
  EXPECT_FALSE(ActiveAt(h, Vec3(5.5f, -0.3f, 0.0f)).thrown);
  EXPECT_FALSE(ActiveAt(h, Vec3(-5.5f, -0.3f, 0.0f)).thrown);
  e.Part(h, "UpperBody")->InjectDead(Vec3(0.0f));
  EXPECT_FALSE(ActiveAt(h, Vec3(2.0f, 0.0f, 0.0f)).thrown);
}

TEST_F(Throw, ActiveLetsTheFingerGoOfTheDraggedSyringe) {
  SyringeMan* h = Standing(0.0f);
  ASSERT_NE(h, nullptr);
  BaseSyringe* s = Place(ObjectID::SyringeRevive, h->transform().position() + Vec3(2.0f, 0.5f, 0.0f));
  engine::GameObject* finger = e.scene().createObject("Finger", s->transform().position(), engine::identityQuat());
  finger->addComponent<engine::RigidBody>()->setKinematic(true);
  auto* drag = finger->addComponent<engine::ConfigurableJoint>();
  drag->setConnectedBody(s->mRigidbody.get());
  e.gameplay->configJointObj = engine::Ref<engine::ConfigurableJoint>(drag);
  s->Active();
  EXPECT_EQ(drag->connectedBody(), nullptr);
  EXPECT_NEAR(glm::length(s->mRigidbody->velocity()), BaseSyringe::kThrowSpeed, 1e-3f);
}

// --- Holding and the slider table ----------------------------------------------------------

TEST_F(Syringes, AHeldSyringeCannotBeTakenByASecondHumanAndAStuckOneNotAtAll) {
  SyringeMan* h = Standing(0.0f);
  ASSERT_NE(h, nullptr);
  BaseSyringe* s = Place(ObjectID::SyringeAcid, Vec3(-10.0f, 0.0f, 0.0f));
  EXPECT_TRUE(s->IsHumanCanHold());
  s->HumanPickup(h->gameObject().layer(), h);
  EXPECT_FALSE(s->IsHumanCanHold());
  s->HumanDrop();
  EXPECT_TRUE(s->IsHumanCanHold());

  // A slider joint in the table: not holdable, not thrown, its limits follow the size, and
  // a pick-up or a despawn releases it.
  for (bool byDespawn : {false, true}) {
    auto* slider = e.scene().createObject("Stuck")->addComponent<engine::SliderJoint2D>();
    s->minLimitSlider = -0.1f;
    s->maxLimitSlider = 0.3f;
    s->dictSliderJoints.emplace_back(&h->gameObject(), slider);
    EXPECT_FALSE(s->IsHumanCanHold());
    s->transform().setPosition(h->transform().position() + Vec3(2.0f, 0.0f, 0.0f));
    s->mRigidbody->setVelocity(Vec3(0.0f));
    s->Active();
    EXPECT_EQ(s->mRigidbody->velocity(), Vec3(0.0f));
    s->Resize(2.0f);
    EXPECT_FLOAT_EQ(slider->lowerTranslation(), -0.2f);
    EXPECT_FLOAT_EQ(slider->upperTranslation(), 0.6f);
    const engine::Ref<engine::SliderJoint2D> ref(slider);
    if (byDespawn) {
      s->gameObject().setActive(false);
      s->gameObject().setActive(true);
    } else {
      s->HumanPickup(h->gameObject().layer(), h);
      s->HumanDrop();
    }
    e.Seconds(0.05f);
    EXPECT_TRUE(s->dictSliderJoints.empty());
    EXPECT_FALSE(ref.get()) << (byDespawn ? "despawn" : "pick-up");
    EXPECT_TRUE(s->IsHumanCanHold());
  }
}

TEST_F(Syringes, FlipVerticleTurnsTheSyringeUpsideDownKeepingItsWidth) {
  BaseSyringe* s = Place(ObjectID::SyringeDead, Vec3(-10.0f, 0.0f, 0.0f));
  s->transform().setLocalScale(Vec3(-1.5f, 1.5f, 1.5f));
  s->FlipVerticle();
  EXPECT_EQ(s->transform().localScale(), Vec3(-1.5f, -1.5f, 1.5f));
  s->FlipVerticle();
  EXPECT_EQ(s->transform().localScale(), Vec3(-1.5f, 1.5f, 1.5f));
}

}  // namespace
}  // namespace VelmoFramework::testing
