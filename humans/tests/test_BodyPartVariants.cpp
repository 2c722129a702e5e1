// The six material parts side by side, one table of cases per rule: impacts delivered as
// contact records, the damage rule, torn joints, fire and ice, injections, saws and blades,
// and the zombie head's bite. The humans are TomatoMan with its parts swapped for each
// member, over a part table whose health keeps the thresholds out of the way (the arms
// weigh 2, the hands hold 100).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/constant_force.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "humans/BodyPartTomato.hpp"
#include "humans/BodyPartVariants.hpp"
#include "humans/tests/EffectsFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

const engine::Color kCyan{0.0f, 1.0f, 1.0f, 1.0f};
const engine::Color kPlain{1.0f, 1.0f, 1.0f, 1.0f};

// Records the zombie liquid the zombie injection gives the human.
class VariantHuman : public HumanController {
 public:
  static void reflect(engine::Reflector<VariantHuman>& r) { r.base<HumanController>(); }
  void InjectZombieLiquid() override { ++zombieLiquid; }
  int zombieLiquid = 0;
};

struct Member {
  PartMember member;
  const char* name;
  const char* path;
};

const Member kMembers[] = {
    {PartMember::Tomato, "TomatoMan", "HumanVariantsTests/TomatoMan"},
    {PartMember::Zombie, "ZombieMan", "HumanVariantsTests/ZombieMan"},
    {PartMember::Plastic, "PlasticMan", "HumanVariantsTests/PlasticMan"},
    {PartMember::SnowMan, "SnowMan", "HumanVariantsTests/SnowMan"},
    {PartMember::Wood, "WoodMan", "HumanVariantsTests/WoodMan"},
    {PartMember::Metal, "MetalMan", "HumanVariantsTests/MetalMan"},
};
constexpr const char* kZombieWithMouth = "HumanVariantsTests/ZombieMouth";

const Member& Of(PartMember m) {
  for (const Member& x : kMembers)
    if (x.member == m) return x;
  return kMembers[0];
}

std::string VariantText(const char* name) {
  return ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Tests/HumanVariants" / name);
}

// TomatoMan with the recording human and, for each member, its parts, row and material.
std::map<std::string, std::string> VariantFiles() {
  const std::string man = Replaced(ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "Objects/Living/TomatoMan.json"),
                                   "\"type\": \"HumanController\"", "\"type\": \"VariantHuman\"");
  struct Swap {
    const char* file;
    const char* part;
    const char* character;
    const char* material;
  };
  const Swap swaps[] = {{"TomatoMan", "BodyPartTomato", "TomatoMan", "Meat"},
                        {"ZombieMan", "BodyPartZombie", "ZombieMan", "Meat"},
                        {"PlasticMan", "BodyPartPlastic", "PlasticMan", "Plastic"},
                        {"SnowMan", "BodyPartSnowMan", "SnowMan", "Plastic"},
                        {"WoodMan", "BodyPartWood", "WoodMan", "Wood"},
                        {"MetalMan", "BodyPartMetal", "MetalMan", "Metal"}};
  std::map<std::string, std::string> files;
  for (const Swap& s : swaps) {
    std::string t = Replaced(man, "\"type\": \"BodyPartTomato\"", std::string("\"type\": \"") + s.part + "\"");
    t = Replaced(t, "\"characterType\": \"TomatoMan\"", std::string("\"characterType\": \"") + s.character + "\"");
    t = Replaced(t, "\"materialType\": \"Meat\"", std::string("\"materialType\": \"") + s.material + "\"");
    files[std::string("HumanVariantsTests/") + s.file + "Parts.json"] = t;
    files[std::string("HumanVariantsTests/") + s.file + ".json"] =
        std::string(R"({"base": "HumanVariantsTests/)") + s.file + R"(Parts"})";
  }
  // What the members show while burning, and the zombie's mouth.
  files["HumanVariantsTests/PlasticMan.json"] = R"({"base": "HumanVariantsTests/PlasticManParts", "children": [
      {"name": "ArmRight", "children": [{"name": "plasticSmeltEffect"}]},
      {"name": "UpperBody", "children": [{"name": "plasticSmeltEffect"}]}]})";
  files["HumanVariantsTests/SnowMan.json"] = R"({"base": "HumanVariantsTests/SnowManParts", "children": [
      {"name": "ArmRight", "children": [{"name": "snowSmeltEffect"}]},
      {"name": "UpperBody", "children": [{"name": "snowSmeltEffect"}]}]})";
  files["HumanVariantsTests/ZombieMouth.json"] = R"({"base": "HumanVariantsTests/ZombieManParts", "children": [
      {"name": "Head", "children": [{"name": "colliderMouth", "layer": "Human", "position": [0, -0.05, 0.26],
       "components": [{"type": "BoxCollider", "size": [0.1, 0.05, 0.12]}]}]}]})";
  return files;
}

void RegisterVariantTestTypes() {
  static const bool registered = [] {
    RegisterEffectsTestTypes();
    engine::TypeRegistry::add<VariantHuman>("VariantHuman");
    return true;
  }();
  (void)registered;
}

struct BodyPartVariants : ::testing::Test {
  BodyPartVariants() { RegisterVariantTestTypes(); }

  VariantHuman* Spawn(PartMember m, float x = 0.0f) { return SpawnAt(Of(m).path, x); }
  VariantHuman* SpawnAt(const char* path, float x) {
    VariantHuman* h = e.w().Spawn<VariantHuman>(x, kMapFloorY + 0.05f, -90.0f, path);
    EXPECT_NE(h, nullptr) << path;
    return h;
  }
  static MaterialBodyPart* Part(HumanController* h, const char* name) {
    return HumanWorld::PartObject(h, name)->getComponent<MaterialBodyPart>();
  }
  void Remove(HumanController* h) { e.Destroy(&h->gameObject()); }

  // A contact record as the physics contact listener hands it to `part`: the step's total
  // impulse, one contact point at the part with its own collider.
  static engine::Collision Contact(BaseBodyPartController* part, float impulse, engine::GameObject* other,
                                   engine::Collider* own = nullptr) {
    engine::Collision c;
    c.collider = own ? own : part->defCollider.get();
    c.body = part->mRigidbody.get();
    c.otherObject = other;
    c.otherCollider = other ? other->getComponent<engine::Collider>() : nullptr;
    c.otherBody = other ? other->getComponent<engine::RigidBody>() : nullptr;
    c.contactCount = 1;
    c.contacts[0].point = part->transform().position();
    c.contacts[0].thisCollider = c.collider;
    c.contacts[0].otherCollider = c.otherCollider;
    c.impulse = Vec3(0.0f, impulse, 0.0f);
    return c;
  }
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
  static bool Tinted(BaseBodyPartController* p, const engine::Color& c) {
    if (p->allMeshChilds.empty()) return false;
    for (const auto& r : p->allMeshChilds)
      if (r->material().color() != c) return false;
    return true;
  }

  engine::log::Capture log;
  EffectsWorld e{VariantText("dataItems.csv"), {}, VariantFiles()};
};

// --- Impacts ----------------------------------------------------------------------------

// An arm of row mass 2: impulses up to 180 do nothing; 200 and 400 take the member's share
// off the part and, by its rule, off the human; above 360 every member but the zombie dies.
TEST_F(BodyPartVariants, ImpactsAboveNinetyTimesTheMassDamageAndAboveOneEightyKill) {
  struct Case {
    PartMember member;
    float part200, human200, part400, human400;
    bool dies400;
  };
  const Case cases[] = {
      {PartMember::Tomato, 200, 200, 400, 400, true},   {PartMember::Zombie, 100, 100, 200, 200, false},
      {PartMember::Plastic, 1800, 0, 3600, 0, true},    {PartMember::SnowMan, 1800, 0, 3600, 0, true},
      {PartMember::Wood, 1800, 1800, 3600, 3600, true}, {PartMember::Metal, 100, 100, 200, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    ASSERT_FLOAT_EQ(arm->initMass, 2.0f);
    engine::GameObject* floor = e.w().floor;
    auto hit = [&](float impulse, float partLoss, float humanLoss) {
      const float part = arm->Health(), human = h->Health();
      arm->onCollisionEnter(Contact(arm, impulse, floor));
      EXPECT_FLOAT_EQ(part - arm->Health(), partLoss) << impulse;
      EXPECT_FLOAT_EQ(human - h->Health(), humanLoss) << impulse;
    };
    hit(180.0f, 0.0f, 0.0f);
    hit(200.0f, c.part200, c.human200);
    EXPECT_FALSE(h->isDied);
    hit(400.0f, c.part400, c.human400);
    EXPECT_EQ(h->isDied, c.dies400);
    Remove(h);
  }
}

// Touching a burning object sets every burnable member alight; metal shrugs it off, ignite
// step and all.
TEST_F(BodyPartVariants, APartTouchingABurningObjectCatchesFireUnlessItIsMetal) {
  VariantHuman* torch = Spawn(PartMember::Tomato, 8.0f);
  MaterialBodyPart* flame = Part(torch, "ArmRight");
  flame->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
  ASSERT_TRUE(flame->IsFiring());
  struct Case {
    PartMember member;
    bool catches;
  };
  const Case cases[] = {{PartMember::Tomato, true},  {PartMember::Zombie, true}, {PartMember::Plastic, true},
                        {PartMember::SnowMan, true}, {PartMember::Wood, true},   {PartMember::Metal, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    arm->onCollisionEnter(Contact(arm, 0.0f, e.w().floor));
    EXPECT_FALSE(arm->isBurning) << "a cold floor";
    const float before = arm->Health();
    arm->onCollisionEnter(Contact(arm, 0.0f, &flame->gameObject()));
    EXPECT_EQ(arm->isBurning, c.catches);
    EXPECT_FLOAT_EQ(before - arm->Health(), c.catches ? 20.0f : 0.0f);
    Remove(h);
  }
}

// What a part sets on fire by touch: a burning meat part does, a burning snow part does not.
TEST_F(BodyPartVariants, ABurningSnowPartSetsNothingOnFire) {
  struct Case {
    PartMember source;
    bool lit;
    bool spreads;
  };
  const Case cases[] = {{PartMember::Tomato, true, true},  {PartMember::SnowMan, true, false},
                        {PartMember::Plastic, true, true}, {PartMember::Wood, true, true},
                        {PartMember::Metal, false, false}, {PartMember::Tomato, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Of(c.source).name) + (c.lit ? " lit" : " cold"));
    VariantHuman* source = Spawn(c.source, 8.0f);
    MaterialBodyPart* hot = Part(source, "ArmRight");
    if (c.lit) hot->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
    VariantHuman* h = Spawn(PartMember::Tomato);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    arm->onCollisionEnter(Contact(arm, 0.0f, &hot->gameObject()));
    EXPECT_EQ(arm->isBurning, c.spreads);
    Remove(h);
    Remove(source);
  }
}

// --- The damage rule --------------------------------------------------------------------

TEST_F(BodyPartVariants, TheDamageRuleDecidesTheHumansLossAndDeath) {
  struct Case {
    PartMember member;
    const char* part;
    float damage;
    bool viaImpact;  // as an impulse on a contact instead of TakeDamage
    float armour;    // the health of a metal piece worn; 0: none
    float partAfter;
    float humanLoss;
    bool dies;
  };
  const Case cases[] = {
      {PartMember::Tomato, "HandRight", 51, false, 0, 49, 51, true},
      {PartMember::Tomato, "HandRight", 49, false, 0, 51, 49, false},
      // The impact takes the shared step directly: below half, and alive.
      {PartMember::Tomato, "HandRight", 130, true, 0, -1, 130, false},
      // Worn through by this hit (50 - 51): the human still loses, the part does not.
      {PartMember::Tomato, "HandRight", 51, false, 50, 100, 51, false},
      {PartMember::Tomato, "HandRight", 40, false, 50, 100, 0, false},
      // An impact the piece holds costs the human nothing.
      {PartMember::Tomato, "HandRight", 130, true, 1000, 100, 0, false},
      {PartMember::Zombie, "Head", 100000, false, 0, 0, 100000, true},
      {PartMember::Zombie, "Head", 99999, false, 0, 1, 99999, false},
      {PartMember::Zombie, "MiddleBody", 100000, false, 0, 0, 100000, true},
      {PartMember::Zombie, "LowerBody", 100000, false, 0, 0, 100000, true},
      {PartMember::Zombie, "HandRight", 100, false, 0, 0, 100, false},
      {PartMember::Plastic, "HandRight", 51, false, 0, 49, 0, false},
      {PartMember::Plastic, "Head", 100000, false, 0, 0, 0, false},
      {PartMember::SnowMan, "HandRight", 51, false, 0, 49, 0, false},
      {PartMember::Wood, "HandRight", 51, false, 0, 49, 51, false},
      {PartMember::Wood, "HandRight", 40, false, 50, 100, 0, false},
      {PartMember::Metal, "HandRight", 51, false, 0, 49, 51, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Of(c.member).name) + " " + c.part + " " + std::to_string(c.damage));
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* p = Part(h, c.part);
    ClothesPartController* piece = nullptr;
    if (c.armour > 0.0f) {
      piece = e.Piece(kArmorPiece);
      ASSERT_NE(piece, nullptr);
      piece->SetHealth(c.armour);
      p->ApplyArmor(piece, ClothesType::Armor);
    }
    const float human = h->Health();
    if (c.viaImpact) p->onCollisionEnter(Contact(p, c.damage, e.w().floor));
    else p->TakeDamage(c.damage, p->transform().position(), SourceTakeDamage::Bullet);
    EXPECT_FLOAT_EQ(p->Health(), c.partAfter);
    EXPECT_FLOAT_EQ(human - h->Health(), c.humanLoss);
    EXPECT_EQ(h->isDied, c.dies);
    if (piece) {
      EXPECT_FLOAT_EQ(piece->Health(), c.armour - c.damage);
    }
    Remove(h);
    if (piece) e.Destroy(&piece->gameObject());
  }
}

// --- Torn joints ------------------------------------------------------------------------

// The engine tears an arm at zero health: meat and zombie bleed on both sides of the tear at
// its anchor; meat, plastic, snow and wood humans die; plastic, snow and wood stay unmarked;
// the arm keeps its human either way.
TEST_F(BodyPartVariants, AnArmTornOffByTheEngine) {
  struct Case {
    PartMember member;
    bool dies;
    bool isBreaked;
    int wounds;  // on the arm and on the upper body it hung on
  };
  const Case cases[] = {{PartMember::Tomato, true, true, 1},   {PartMember::Zombie, false, true, 1},
                        {PartMember::Plastic, true, false, 0}, {PartMember::SnowMan, true, false, 0},
                        {PartMember::Wood, true, false, 0},    {PartMember::Metal, false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    e.Seconds(0.5f);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    MaterialBodyPart* chest = Part(h, "UpperBody");
    const Vec3 anchor = arm->configJoint->anchor();
    const Vec3 chestAnchor = arm->configJoint->connectedAnchor();
    arm->SetHealth(0.0f);
    e.Seconds(1.0f);
    ASSERT_FALSE(arm->configJoint) << "the engine tore the arm off";
    EXPECT_TRUE(h->isBreakedPart);
    EXPECT_EQ(h->isDied, c.dies);
    EXPECT_EQ(arm->isBreaked, c.isBreaked);
    EXPECT_EQ(arm->cntPosBleeding, c.wounds);
    EXPECT_EQ(chest->cntPosBleeding, c.wounds);
    if (c.wounds > 0) {
      EXPECT_NEAR(engine::distance(arm->posTriggerBleedings[0], anchor), 0.0f, 0.05f);
      EXPECT_NEAR(engine::distance(chest->posTriggerBleedings[0], chestAnchor), 0.0f, 0.05f);
      EXPECT_EQ(arm->poolBloods.size(), 1u);
      EXPECT_EQ(chest->poolBloods.size(), 1u);
    }
    EXPECT_EQ(arm->humanController.get(), h);
    Remove(h);
  }
}

// Paused, a plastic part dragged beyond 1.2 times its rest distance is torn by the resume
// check, through the base handling: marked broken, and deadly only for the head and trunk.
TEST_F(BodyPartVariants, AfterAPauseAStretchedPlasticPartRunsTheBaseHandling) {
  struct Case {
    const char* part;
    bool dies;
  };
  const Case cases[] = {{"ArmRight", false}, {"Head", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    VariantHuman* h = Spawn(PartMember::Plastic);
    e.Seconds(0.5f);
    MaterialBodyPart* p = Part(h, c.part);
    e.Pause(true);
    engine::Transform& t = p->transform();
    const Vec3 away = t.position() - p->configJoint->connectedBody()->transform().position();
    t.setPosition(t.position() + away * 0.5f);
    e.w().root->gameEvents->onResumeGame.raise();
    e.Pause(false);
    EXPECT_TRUE(p->isBreaked);
    EXPECT_EQ(h->isDied, c.dies);
    Remove(h);
  }
}

// A torn zombie shin or foot moves that side's foot pull up the same leg; a torn head or
// trunk kills the zombie.
TEST_F(BodyPartVariants, ATornZombieLegMovesItsOwnSidesPullUpTheLeg) {
  const BodyPartKey rightFoot{BodyType::Foot, true}, leftFoot{BodyType::Foot, false};
  struct Case {
    const char* part;
    BodyPartKey pull1, pull2;
    bool dies;
  };
  const Case cases[] = {
      {"LowerLegRight", {BodyType::UpperLeg, true}, leftFoot, false},
      {"LowerLegLeft", rightFoot, {BodyType::UpperLeg, false}, false},
      {"FootRight", {BodyType::LowerLeg, true}, leftFoot, false},
      {"FootLeft", rightFoot, {BodyType::LowerLeg, false}, false},
      {"HandLeft", rightFoot, leftFoot, false},
      {"Head", rightFoot, leftFoot, true},
      {"LowerBody", rightFoot, leftFoot, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    VariantHuman* h = Spawn(PartMember::Zombie);
    ASSERT_EQ(h->targetPullDown1, rightFoot);
    ASSERT_EQ(h->targetPullDown2, leftFoot);
    MaterialBodyPart* p = Part(h, c.part);
    p->onJointBreak(1000.0f, p->configJoint.get());
    EXPECT_EQ(h->targetPullDown1, c.pull1);
    EXPECT_EQ(h->targetPullDown2, c.pull2);
    EXPECT_EQ(h->isDied, c.dies);
    EXPECT_TRUE(p->isBreaked);
    Remove(h);
  }
}

// From the tear on, the balance pulls the torn side's new slot down: the right thigh after
// the right shin, the left shin after the left foot; the other foot keeps its own pull.
TEST_F(BodyPartVariants, AZombieWithATornLegPullsThatLegDownFromThenOn) {
  struct Case {
    const char* torn;
    const char* pulled;
    const char* stillPulled;
  };
  const Case cases[] = {{"LowerLegRight", "UpperLegRight", "FootLeft"}, {"FootLeft", "LowerLegLeft", "FootRight"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.torn);
    VariantHuman* h = Spawn(PartMember::Zombie);
    e.Seconds(1.5f);
    ASSERT_TRUE(h->IsOnGround());
    auto* pulled = HumanWorld::PartObject(h, c.pulled)->getComponent<engine::ConstantForce>();
    EXPECT_NEAR(pulled->force().y, 0.0f, 1e-3f);
    Part(h, c.torn)->SetHealth(0.0f);
    e.Seconds(1.0f);
    ASSERT_FALSE(Part(h, c.torn)->configJoint) << "torn off";
    ASSERT_FALSE(h->isDied);
    e.Seconds(0.5f);
    EXPECT_LT(pulled->force().y, -1.0f);
    EXPECT_LT(HumanWorld::PartObject(h, c.stillPulled)->getComponent<engine::ConstantForce>()->force().y, -1.0f);
    Remove(h);
  }
}

// A torn-off limb still belongs to its human: wood and metal still pass damage on.
TEST_F(BodyPartVariants, ATornOffLimbKeepsItsHuman) {
  for (PartMember m : {PartMember::Wood, PartMember::Metal}) {
    SCOPED_TRACE(Of(m).name);
    VariantHuman* h = Spawn(m);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    arm->SetHealth(0.0f);
    e.Seconds(1.0f);
    ASSERT_FALSE(arm->configJoint);
    const float before = h->Health();
    arm->TakeDamage(25.0f, arm->transform().position(), SourceTakeDamage::Trigger);
    EXPECT_FLOAT_EQ(before - h->Health(), 25.0f);
    Remove(h);
  }
}

// --- Fire and ice -----------------------------------------------------------------------

// Set alight while paused: the cost, what shows, the death, the spread on the member's clock
// (real-time spreads go on while paused), what IsFiring answers, and what putting the fire
// out leaves. Each ignition thaws the part.
TEST_F(BodyPartVariants, FireOnEachMember) {
  struct Case {
    PartMember member;
    float cost;  // of the first ignition; a second costs metal as much again, the others nothing
    bool burns, flames, melting, firing, spreadsWhilePaused;
  };
  const Case cases[] = {
      {PartMember::Tomato, 20, true, true, false, true, false},
      {PartMember::Zombie, 20, true, true, false, true, false},
      {PartMember::Plastic, 20, true, true, true, true, true},
      {PartMember::SnowMan, 20, true, false, true, false, true},
      {PartMember::Wood, 20, true, true, false, true, true},
      {PartMember::Metal, 10, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    MaterialBodyPart* chest = Part(h, "UpperBody");
    MaterialBodyPart* hand = Part(h, "HandRight");
    EXPECT_EQ(static_cast<bool>(arm->goFireEffect), c.flames);
    EXPECT_EQ(static_cast<bool>(arm->goPlasticSmeltEffect), c.melting);
    arm->Freeze();
    ASSERT_TRUE(arm->configJointFreeze);
    e.Pause(true);
    const float before = arm->Health();
    arm->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
    EXPECT_FLOAT_EQ(before - arm->Health(), c.cost);
    EXPECT_FALSE(arm->configJointFreeze) << "thawed";
    EXPECT_TRUE(Tinted(arm, kPlain));
    EXPECT_EQ(arm->isBurning, c.burns);
    EXPECT_EQ(Shown(arm->goFireEffect), c.flames);
    EXPECT_EQ(Shown(arm->goPlasticSmeltEffect), c.melting);
    EXPECT_EQ(h->isDied, c.burns);
    EXPECT_EQ(arm->IsFiring(), c.firing);
    const float again = arm->Health();
    arm->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
    EXPECT_FLOAT_EQ(again - arm->Health(), c.burns ? 0.0f : 10.0f);

    e.Seconds(0.3f);  // real time only
    EXPECT_EQ(chest->isBurning, c.spreadsWhilePaused);
    EXPECT_EQ(hand->isBurning, c.spreadsWhilePaused);
    e.Pause(false);
    e.Seconds(0.3f);
    EXPECT_EQ(chest->isBurning, c.burns);
    EXPECT_EQ(hand->isBurning, c.burns);

    arm->StopBurn();
    EXPECT_FALSE(arm->isBurning);
    EXPECT_FALSE(Shown(arm->goFireEffect));
    EXPECT_EQ(Shown(arm->goPlasticSmeltEffect), c.melting) << "the melting stays";
    Remove(h);
  }
}

// Frozen while burning: the members that keep the frozen state put the fire out and pass the
// ice on; wood and metal are only tinted and locked.
TEST_F(BodyPartVariants, IceOnEachMember) {
  struct Case {
    PartMember member;
    bool keepsFrozen;
  };
  const Case cases[] = {{PartMember::Tomato, true},  {PartMember::Zombie, true}, {PartMember::Plastic, true},
                        {PartMember::SnowMan, true}, {PartMember::Wood, false},  {PartMember::Metal, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    MaterialBodyPart* chest = Part(h, "UpperBody");
    arm->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
    const bool burning = arm->isBurning;
    arm->Freeze(static_cast<BaseBodyPartController*>(nullptr));
    EXPECT_EQ(arm->isFreeze, c.keepsFrozen);
    EXPECT_TRUE(Tinted(arm, kCyan));
    EXPECT_TRUE(arm->configJointFreeze);
    EXPECT_EQ(arm->isBurning, burning && !c.keepsFrozen);
    e.Seconds(0.1f);
    EXPECT_EQ(chest->isFreeze, c.keepsFrozen);
    EXPECT_EQ(Tinted(chest, kCyan), c.keepsFrozen);
    arm->UnFreeze();
    EXPECT_FALSE(arm->isFreeze);
    EXPECT_FALSE(arm->configJointFreeze);
    EXPECT_TRUE(Tinted(arm, kPlain));
    Remove(h);
  }
}

// --- Injections -------------------------------------------------------------------------

TEST_F(BodyPartVariants, InjectionsOnEachMember) {
  struct Case {
    PartMember member;
    bool deathKills;
    bool zombieLiquid;
    bool revives;
    bool logsAcid;
  };
  const Case cases[] = {
      {PartMember::Tomato, true, true, true, true},     {PartMember::Zombie, false, true, true, false},
      {PartMember::Plastic, false, false, false, true}, {PartMember::SnowMan, false, false, false, true},
      {PartMember::Wood, false, false, false, false},   {PartMember::Metal, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    Part(h, "Head")->InjectDead(Vec3(0.0f));
    EXPECT_EQ(h->isDied, c.deathKills);
    Part(h, "ArmLeft")->InjectZombie(Vec3(0.0f));
    EXPECT_EQ(h->zombieLiquid, c.zombieLiquid ? 1 : 0);
    h->Dead();
    Part(h, "UpperBody")->InjectRevive(Vec3(0.0f));
    EXPECT_EQ(h->isDied, !c.revives);
    Remove(h);

    // Acid kills every member half a second of game time later.
    h = Spawn(c.member);
    const size_t warned = WarningsWith(log, "InjectAcid");
    Part(h, "ArmRight")->InjectAcid(Vec3(0.0f));
    EXPECT_EQ(WarningsWith(log, "InjectAcid") - warned, c.logsAcid ? 1u : 0u);
    EXPECT_EQ(Part(h, "ArmRight")->sourceInjectAcids.size(), 1u);
    e.Seconds(0.4f);
    EXPECT_FALSE(h->isDied);
    e.Seconds(0.2f);
    EXPECT_TRUE(h->isDied);
    Remove(h);
  }
}

// --- Blood -------------------------------------------------------------------------------

// A wound's blood: the meat part's hangs below the part by half its collider's height, the
// zombie's sits at the hit point in the part's plane; the others shed none.
TEST_F(BodyPartVariants, WhereAWoundBleeds) {
  struct Case {
    PartMember member;
    bool bleeds;
    bool atHitPoint;
  };
  const Case cases[] = {{PartMember::Tomato, true, false},   {PartMember::Zombie, true, true},
                        {PartMember::Plastic, false, false}, {PartMember::SnowMan, false, false},
                        {PartMember::Wood, false, false},    {PartMember::Metal, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    engine::Transform& t = arm->transform();
    const Vec3 hit = t.transformPoint(Vec3(0.05f, -0.1f, 0.08f));
    arm->BleedingEffect(hit, 4, 0.6f);
    EXPECT_EQ(arm->cntPosBleeding, 1) << "every member keeps the wound";
    ASSERT_EQ(arm->poolBloods.size(), c.bleeds ? 1u : 0u);
    if (c.bleeds) {
      const Vec3 local = arm->poolBloods[0]->transform().localPosition();
      const Vec3 below = t.inverseTransformPoint(t.position() - Vec3(0.0f, arm->defCollider->bounds().extents.y, 0.0f));
      const Vec3 expected = c.atHitPoint ? Vec3(0.05f, -0.1f, 0.0f) : below;
      EXPECT_NEAR(engine::distance(local, expected), 0.0f, 1e-4f);
    }
    Remove(h);
  }
}

// --- Saws and blades --------------------------------------------------------------------

TEST_F(BodyPartVariants, SawsAndBladesOnEachMember) {
  struct Case {
    PartMember member;
    float armourCut, partCut;
    bool pierced, piercedInMetalArmour;
  };
  const Case cases[] = {
      {PartMember::Tomato, 10, 10000, true, false}, {PartMember::Zombie, 10, 10000, true, false},
      {PartMember::Plastic, 30, 150, false, false}, {PartMember::SnowMan, 30, 150, true, true},
      {PartMember::Wood, 30, 150, false, false},    {PartMember::Metal, 30, 30, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.member).name);
    VariantHuman* h = Spawn(c.member);
    MaterialBodyPart* arm = Part(h, "ArmRight");
    const float before = arm->Health();
    arm->SawTrigger(arm->transform().position(), nullptr);
    EXPECT_FLOAT_EQ(before - arm->Health(), c.partCut);
    EXPECT_EQ(arm->IsCanPierce(), c.pierced);
    ClothesPartController* piece = e.Piece(kArmorPiece);
    ASSERT_NE(piece, nullptr);
    arm->ApplyArmor(piece, ClothesType::Armor);
    const float cut = arm->Health();
    arm->SawTrigger(arm->transform().position(), nullptr);
    EXPECT_FLOAT_EQ(piece->Health(), 50.0f - c.armourCut);
    EXPECT_FLOAT_EQ(arm->Health(), cut);
    EXPECT_EQ(arm->IsCanPierce(), c.piercedInMetalArmour);
    Remove(h);
    e.Destroy(&piece->gameObject());
  }
}

// --- The zombie's bite ------------------------------------------------------------------

struct ZombieBite : BodyPartVariants {
  static constexpr int kContacts = 400;
  ZombieBite() {
    zombie = SpawnAt(kZombieWithMouth, 0.0f);
    head = static_cast<BodyPartZombie*>(Part(zombie, "Head"));
  }
  // Mouth contacts with `victim`: the bites (15 each off the part), and whether exactly one
  // random number was drawn per contact.
  struct Run {
    int bites = 0;
    float humanLoss = 0.0f;
    int draws = -1;            // contacts that drew a number, when the count matches one each or none
    int drawnBelowChance = 0;  // of the numbers drawn, those under the bite's chance
  };
  Run Bite(MaterialBodyPart* victim, engine::Collider* with = nullptr) {
    engine::setSeed(1234);
    const engine::Random::State start = engine::rng().state();
    const float part = victim->Health();
    HumanController* human = victim->humanController.get();
    const float health = human->Health();
    for (int i = 0; i < kContacts; ++i)
      head->onCollisionEnter(Contact(head, 0.0f, &victim->gameObject(), with ? with : head->colliderMouth.get()));
    Run r;
    r.bites = static_cast<int>(std::lround((part - victim->Health()) / BodyPartZombie::kBiteDamage));
    r.humanLoss = health - human->Health();
    engine::Random replay;
    replay.setState(start);
    if (replay.state() == engine::rng().state()) r.draws = 0;
    for (int i = 0; i < kContacts; ++i) r.drawnBelowChance += replay.intRange(0, 100) < BodyPartZombie::kBiteChance;
    if (replay.state() == engine::rng().state()) r.draws = kContacts;
    return r;
  }
  VariantHuman* zombie = nullptr;
  BodyPartZombie* head = nullptr;
};

// About 15 in 100 mouth contacts bite a meat part (a zombie's too) for 15 off the part and 15
// off its human; other materials are never bitten, and no number is drawn for them.
TEST_F(ZombieBite, AboutFifteenInAHundredMouthContactsBiteMeat) {
  ASSERT_TRUE(head->colliderMouth);
  struct Case {
    PartMember victim;
    bool bitten;
  };
  const Case cases[] = {{PartMember::Tomato, true},   {PartMember::Zombie, true}, {PartMember::Plastic, false},
                        {PartMember::SnowMan, false}, {PartMember::Wood, false},  {PartMember::Metal, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Of(c.victim).name);
    VariantHuman* h = Spawn(c.victim, 6.0f);
    const Run r = Bite(Part(h, "ArmRight"));
    if (c.bitten) {
      EXPECT_GT(r.bites, kContacts * 10 / 100);
      EXPECT_LT(r.bites, kContacts * 20 / 100);
      EXPECT_FLOAT_EQ(r.humanLoss, BodyPartZombie::kBiteDamage * float(r.bites));
      EXPECT_EQ(r.draws, kContacts);
      EXPECT_EQ(r.bites, r.drawnBelowChance) << "a bite on 0 to 14 of 0 to 99";
    } else {
      EXPECT_EQ(r.bites, 0);
      EXPECT_EQ(r.draws, 0);
    }
    Remove(h);
  }
}

// The bite's conditions: a team mate is bitten like anyone; a contact of the head's own
// collider, a dead zombie, or meat under a metal armour piece never bites, and draws nothing.
TEST_F(ZombieBite, OnlyTheLivingHeadsMouthBitesAndOnlyMeat) {
  struct Case {
    const char* name;
    void (*setUp)(ZombieBite&, VariantHuman* victim);
    bool ownCollider;
    bool bitten;
  };
  const Case cases[] = {
      {"a stranger", [](ZombieBite&, VariantHuman*) {}, false, true},
      {"a team mate",
       [](ZombieBite& t, VariantHuman* v) {
         t.zombie->currentTeam = TeamLivingType::Green;
         v->currentTeam = TeamLivingType::Green;
       },
       false, true},
      {"the head's own collider", [](ZombieBite&, VariantHuman*) {}, true, false},
      {"in metal armour",
       [](ZombieBite& t, VariantHuman* v) {
         ClothesPartController* piece = t.e.Piece(kArmorPiece);
         Part(v, "ArmRight")->ApplyArmor(piece, ClothesType::Armor);
       },
       false, false},
      {"a dead zombie", [](ZombieBite& t, VariantHuman*) { t.zombie->Dead(); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariantHuman* victim = Spawn(PartMember::Tomato, 6.0f);
    c.setUp(*this, victim);
    MaterialBodyPart* arm = Part(victim, "ArmRight");
    const float armour = arm->armor ? arm->armor->Health() : 0.0f;
    const Run r = Bite(arm, c.ownCollider ? head->defCollider.get() : nullptr);
    EXPECT_EQ(r.bites > 0, c.bitten);
    EXPECT_EQ(r.draws, c.bitten ? kContacts : 0);
    if (arm->armor) {
      EXPECT_FLOAT_EQ(arm->armor->Health(), armour) << "not bitten through the armour either";
    }
    Remove(victim);
  }
}

// Counts the contacts that begin with one collider.
class ContactsWith : public engine::Component, public engine::ContactListener {
 public:
  void onCollisionEnter(const engine::Collision& c) override { begun += c.otherCollider == of; }
  engine::Collider* of = nullptr;
  int begun = 0;
};

// A meat block dropped on a living zombie's mouth: the engine hands each contact to the
// mouth's own object, which carries no part, and to the head, whose body the mouth is on, so
// every contact that begins is one bite check, one number drawn.
TEST_F(ZombieBite, EachRealMouthContactIsCheckedOnce) {
  head->Pin(true);
  e.Seconds(0.3f);
  engine::Collider* mouth = head->colliderMouth.get();
  ASSERT_NE(mouth, nullptr);
  const engine::Bounds b = mouth->bounds();
  engine::GameObject* meat =
      e.scene().createObject("Meat", b.center + Vec3(0.0f, b.extents.y + 0.2f, 0.0f), engine::identityQuat());
  meat->addComponent<engine::BoxCollider>()->setSize(Vec3(0.03f));
  meat->addComponent<engine::RigidBody>()->setMass(0.2f);
  meat->addComponent<BodyPartTomato>();
  auto* counter = meat->addComponent<ContactsWith>();
  counter->of = mouth;
  engine::setSeed(99);
  const engine::Random::State start = engine::rng().state();
  e.Seconds(1.0f);
  ASSERT_GT(counter->begun, 0) << "the meat landed on the mouth";
  engine::Random replay;
  replay.setState(start);
  for (int i = 0; i < counter->begun; ++i) replay.intRange(0, 100);
  EXPECT_EQ(replay.state(), engine::rng().state());
}

// --- Delayed effects of a human that goes ------------------------------------------------

// A burning plastic human's spreads run on real time: deleting it while paused drops them
// (nothing touches it afterwards), and so does disabling it.
TEST_F(BodyPartVariants, ARealTimeSpreadEndsWithItsHuman) {
  VariantHuman* h = Spawn(PartMember::Plastic);
  e.Pause(true);
  Part(h, "ArmRight")->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
  Remove(h);
  e.Seconds(0.5f);

  h = Spawn(PartMember::Plastic);
  MaterialBodyPart* chest = Part(h, "UpperBody");
  Part(h, "ArmRight")->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
  h->gameObject().setActive(false);
  e.Seconds(0.5f);
  h->gameObject().setActive(true);
  e.Seconds(0.5f);
  EXPECT_FALSE(chest->isBurning);
  // Enabled again it still burns, with its flames and melting hidden.
  MaterialBodyPart* lit = Part(h, "ArmRight");
  EXPECT_TRUE(lit->isBurning);
  EXPECT_FALSE(Shown(lit->goFireEffect));
  EXPECT_FALSE(Shown(lit->goPlasticSmeltEffect));

  // A part disabled alone drops its own spread.
  h = Spawn(PartMember::Wood, 5.0f);
  MaterialBodyPart* arm = Part(h, "ArmRight");
  arm->StartBurn(static_cast<BaseBodyPartController*>(nullptr));
  arm->gameObject().setActive(false);
  e.Seconds(0.5f);
  EXPECT_FALSE(Part(h, "UpperBody")->isBurning);
  e.Pause(false);
}

}  // namespace
}  // namespace VelmoFramework::testing
