// The plain blades with their shipped templates and rows, on Map1: which contacts cut and how
// hard, and the pierce joints a saved map's triples make.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/joint.hpp"
#include "framework/TagConfig.hpp"
#include "humans/BaseBodyPartController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "weapons/tests/BladeFixture.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Checks SwordController from two sides. The Blades tests bring real colliders into contact with
// boxes, humans and the floor, and measure damage, bleeding and the number of hits. The Pierce
// tests need no contact: they hand saved strings or objects straight to the sword and inspect the
// joints listed in dictSliderJoints. Cases of one table share a world, so they are spaced along x,
// or the blade is destroyed or the log cleared between them.
class Blades : public BladeWorld {};

TEST_F(Blades, EveryBladeTemplateHasOneTaggedBladeColliderAnUntaggedHiltAndItsEnds) {
  struct Case {
    const char* path;
    ObjectID id;
    float damage;
  };
  const Case cases[] = {{kKnife, ObjectID::Knife, 25.0f},  {kKatana, ObjectID::Katana, 45.0f},
                        {kPike, ObjectID::Pike, 40.0f},    {kExcalibur, ObjectID::Excalibur, 55.0f},
                        {kNeedle, ObjectID::Needle, 5.0f}, {kTitanSword, ObjectID::TitanEnergonSword, 80.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SwordController* s = Place(c.path, Vec3(-15.0f, 2.0f, 0.0f));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->objectID, c.id);
    EXPECT_FLOAT_EQ(s->damage, c.damage);
    EXPECT_EQ(s->GetCategoryItem(), CategoryItemType::Stabbing);
    EXPECT_EQ(s->GetMaterialObject(), MaterialType::Metal);
    EXPECT_TRUE(s->IsVerticleObject());
    ASSERT_NE(s->trBlade.get(), nullptr);
    // The blade adds no offset or turn of its own. The pierce test relies on this when it takes
    // the blade collider's centre through the sword's own transform.
    EXPECT_EQ(s->trBlade->transform().localPosition(), Vec3(0.0f));
    EXPECT_EQ(s->trBlade->transform().localRotation(), engine::identityQuat());
    int tagged = 0;
    for (engine::Collider* col : s->gameObject().getComponentsInChildren<engine::Collider>()) {
      EXPECT_EQ(col->attachedBody(), s->mRigidbody.get());
      if (col->gameObject().compareTag(TagConfig::Blade)) ++tagged;
    }
    EXPECT_EQ(tagged, 1);
    // Checked apart from the count above, so that the single tag cannot be the one on the sword's
    // root, which would make the whole item count as blade.
    EXPECT_FALSE(s->gameObject().compareTag(TagConfig::Blade));
    ASSERT_TRUE(s->topPoint && s->botPoint);
    // The ends lie on the blade: the top above the bottom, both inside the blade's box.
    const engine::Bounds blade = BladeCollider(s)->bounds();
    EXPECT_GT(s->topPoint->transform().position().y, s->botPoint->transform().position().y);
    for (engine::GameObject* end : {s->topPoint.get(), s->botPoint.get()}) {
      const Vec3 p = end->transform().position();
      // Clamping leaves a height inside the box unchanged, so the difference is how far the point
      // lies outside. With a box from 1 to 3, a point at 3.2 is clamped to 3 and fails by 0.2.
      EXPECT_NEAR(p.y, std::clamp(p.y, blade.min().y, blade.max().y), 1e-3f);
    }
    // Every template is placed at the same spot, so each must be gone before the next one arrives.
    e.Destroy(&s->gameObject());
  }
}

// Each case a fresh katana and box: which part touches, how the sword is turned and sized.
TEST_F(Blades, AKatanaCutsAPierceableBodyWithItsBladeByItsScaleOnce) {
  struct Case {
    const char* name;
    bool pierceable;
    bool hilt;
    bool flipped;
    float scale;
    float damage;  // 0: nothing reaches the box
  };
  // Damage follows the scale: the katana's 45 becomes 45 x 0.5 = 22.5 at half size and 45 x 2 = 90
  // at double size. Flipping changes only the direction, so it keeps the full 45.
  const Case cases[] = {
      {"the blade", true, false, false, 1.0f, 45.0f},         {"the hilt", true, true, false, 1.0f, 0.0f},
      {"flipped vertically", true, false, true, 1.0f, 45.0f}, {"resized to 0.5", true, false, false, 0.5f, 22.5f},
      {"resized to 2", true, false, false, 2.0f, 90.0f},      {"an unpierceable box", false, false, false, 1.0f, 0.0f},
  };
  float x = -12.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StruckBox* box = Box(x += 4.0f, c.pierceable);
    // The blade points down unless the hilt is to touch or the flip turns it down.
    SwordController* s = Place(kKatana, Vec3(x, 3.0f, 0.0f), c.hilt || c.flipped ? 0.0f : 180.0f);
    ASSERT_NE(s, nullptr);
    if (c.flipped) s->FlipVerticle();
    if (c.scale != 1.0f) s->Resize(c.scale);
    Strike(s, c.hilt ? HiltCollider(s) : BladeCollider(s), box->gameObject());
    // Zero is a marker written in the table, not a computed value, so exact comparison is fine.
    // The early continue also keeps the code below from indexing empty lists.
    if (c.damage == 0.0f) {
      EXPECT_TRUE(box->hits.empty());
      EXPECT_TRUE(box->bleeds.empty());
      continue;
    }
    ASSERT_EQ(box->hits.size(), 1u);
    EXPECT_FLOAT_EQ(box->hits[0].amount, c.damage);
    EXPECT_EQ(box->hits[0].source, SourceTakeDamage::Trigger);
    ASSERT_EQ(box->bleeds.size(), 1u);
    EXPECT_EQ(box->bleeds[0], std::make_pair(5.0f, 0.6f));
    // The sword stays on the box for another second, long enough for a cut repeated on every
    // physics step to show up as extra hits.
    e.Seconds(1.0f);
    EXPECT_EQ(box->hits.size(), 1u) << "a resting contact does not repeat";
  }
}

TEST_F(Blades, ABladeCutsMeatPartsAndNothingElse) {
  struct Case {
    const char* human;
    bool cut;
  };
  const Case cases[] = {
      {"Objects/Living/TomatoMan", true}, {"Objects/Living/PlasticMan", false}, {"Objects/Living/MetalMan", false}};
  float x = -9.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.human);
    HumanController* h = Standing(x += 5.0f, c.human);
    ASSERT_NE(h, nullptr);
    auto* head = HumanWorld::PartObject(h, "Head")->getComponent<BaseBodyPartController>();
    const float before = head->Health();
    SwordController* s = Place(kKnife, Vec3(x, 4.0f, 0.0f), 180.0f);
    Strike(s, BladeCollider(s), head->gameObject());
    // A part that is not meat must lose exactly nothing, not merely less than the knife's 25.
    EXPECT_FLOAT_EQ(before - head->Health(), c.cut ? 25.0f : 0.0f);
    EXPECT_EQ(head->cntPosBleeding, c.cut ? 1 : 0);
  }
  // A wall offers nothing to cut: the blade stops on it and nothing breaks.
  SwordController* s = Place(kKatana, Vec3(0.0f, 0.0f, 0.0f), 180.0f);
  // There is no health to read here, so the check is only that the sword came down from its
  // starting height during the second.
  s->transform().setPosition(Vec3(0.0f, kMapFloorY + 1.2f, 0.0f));
  e.Seconds(1.0f);
  EXPECT_LT(s->transform().position().y, kMapFloorY + 1.2f);
}

class Pierce : public BladeWorld {
 public:
  // A registered object on the floor, with a body or without.
  engine::GameObject* Target(const std::string& name, float x, bool body = true) {
    // The box is made unpierceable, so joints in these tests come from the calls on the sword and
    // not from a blade that happens to touch. Without a body the target is a bare scene object.
    engine::GameObject* o = body ? &Box(x, false, name.c_str())->gameObject()
                                 : e.scene().createObject(name, Vec3(x, 0.0f, 0.0f), engine::identityQuat());
    e.gameplay->AddObjectToList(o);
    return o;
  }
  // Searches by object identity and returns null when the object is not listed, but also when its
  // entry holds an expired joint. Callers that dereference the result need to know that the joint
  // exists.
  engine::ConfigurableJoint* JointOf(SwordController* s, engine::GameObject* target) {
    for (auto& [pierced, joint] : s->dictSliderJoints)
      if (pierced.get() == target) return joint.get();
    return nullptr;
  }
  ModelObjectData record;
};

TEST_F(Pierce, TriplesPierceTheNamedObjectsWithSliderJointsAlongTheBlade) {
  engine::GameObject* a = Target("TargetA", -3.0f);
  engine::GameObject* b = Target("TargetB", 3.0f);
  engine::GameObject* c = Target("TargetC", 6.0f);
  SwordController* s = Place(kKatana, Vec3(0.0f, 0.0f, 0.0f));
  // Kinematic, the sword keeps its pose, so the anchors recomputed below from the transforms match
  // those taken when the joints were made.
  s->mRigidbody->setKinematic(true);
  ASSERT_TRUE(s->GetParasObject().has_value());
  EXPECT_TRUE(s->GetParasObject()->empty()) << "a sword saves nothing of its own";
  // Seven strings make two whole triples and one leftover name. The second triple carries 1.5 and
  // -2 where the first has zeros, yet both joints go through the same checks below, so these
  // numbers must not change any of the checked settings.
  s->SetParasObject({"TargetA", "0", "0", "TargetB", "1.5", "-2", "TargetC"}, record);
  EXPECT_TRUE(s->isPierce);
  EXPECT_FALSE(s->offTriggerEvent);
  ASSERT_EQ(s->dictSliderJoints.size(), 2u);
  // TargetC is registered and has a body like the others, so the incomplete triple is the only
  // reason it gets no joint.
  EXPECT_EQ(JointOf(s, c), nullptr) << "the seventh string is no triple";
  // Half the distance between the blade's ends: ends 2 apart would allow 1 of travel to either
  // side of the centre.
  const float travel = 0.5f * glm::length(s->topPoint->transform().position() - s->botPoint->transform().position());
  const Vec3 bladeCentre = s->transform().transformPoint(BladeCollider(s)->center());
  for (engine::GameObject* target : {a, b}) {
    SCOPED_TRACE(target->name());
    engine::ConfigurableJoint* j = JointOf(s, target);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(&j->gameObject(), &s->gameObject());
    EXPECT_EQ(j->connectedBody(), target->getComponent<engine::RigidBody>());
    EXPECT_FALSE(j->autoConfigureConnectedAnchor());
    // The two anchors cross over: the sword's side stores where the target is, in sword space, and
    // the target's side stores the blade's centre, in target space.
    const Vec3 anchor = s->transform().inverseTransformPoint(target->transform().position());
    EXPECT_NEAR(glm::length(j->anchor() - anchor), 0.0f, 1e-4f);
    const Vec3 connected = target->transform().inverseTransformPoint(bladeCentre);
    EXPECT_NEAR(glm::length(j->connectedAnchor() - connected), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(j->linearLimit().limit, travel);
    EXPECT_FLOAT_EQ(j->linearLimit().contactDistance, travel);
    EXPECT_EQ(j->xMotion(), engine::JointMotion::Locked);
    // Only the y axis, along the blade, can slide; the other two are locked so the target cannot
    // leave the blade sideways.
    EXPECT_EQ(j->yMotion(), engine::JointMotion::Limited);
    EXPECT_EQ(j->zMotion(), engine::JointMotion::Locked);
    EXPECT_EQ(j->angularXMotion(), engine::JointMotion::Locked);
    EXPECT_EQ(j->angularYMotion(), engine::JointMotion::Locked);
    EXPECT_EQ(j->angularZMotion(), engine::JointMotion::Free);
    for (int axis : {0, 2}) {
      EXPECT_FLOAT_EQ(j->drive(axis).positionSpring, 500.0f);
      EXPECT_FLOAT_EQ(j->drive(axis).positionDamper, 250.0f);
    }
    // Along the blade there is damping but no spring, so sliding is slowed and the target is not
    // pulled back to a rest position.
    EXPECT_FLOAT_EQ(j->drive(1).positionSpring, 0.0f);
    EXPECT_FLOAT_EQ(j->drive(1).positionDamper, 250.0f);
    EXPECT_FLOAT_EQ(j->breakForce(), 100000.0f);
    EXPECT_FLOAT_EQ(j->breakTorque(), 100000.0f);
  }

  // The finger frees each joint's turn about z while it holds the sword and locks it after.
  s->HoldObject();
  for (engine::GameObject* target : {a, b}) EXPECT_EQ(JointOf(s, target)->angularZMotion(), engine::JointMotion::Free);
  s->DropObject();
  for (engine::GameObject* target : {a, b})
    EXPECT_EQ(JointOf(s, target)->angularZMotion(), engine::JointMotion::Locked);

  // Named again: already pierced, nothing new.
  s->SetParasObject({"TargetA", "0", "0"}, record);
  EXPECT_EQ(s->dictSliderJoints.size(), 2u);
}

TEST_F(Pierce, BadTriplesAreSkippedWithOneWarningEachAndTheRestStillPierce) {
  Target("Bodiless", 0.0f, false);
  engine::GameObject* good = Target("Good", 4.0f);
  SwordController* s = Place(kKatana, Vec3(0.0f, 0.0f, 0.0f));
  s->mRigidbody->setKinematic(true);
  struct Case {
    const char* name;
    std::vector<std::string> paras;
    const char* warning;  // null: no warning
  };
  const Case cases[] = {
      {"empty", {}, nullptr},
      {"too short", {"Good", "0"}, nullptr},
      {"no such object", {"Nobody", "0", "0"}, "no object \"Nobody\""},
      {"no body", {"Bodiless", "0", "0"}, "no body"},
      {"not numbers", {"Good", "x", "0"}, "no numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    s->SetParasObject(c.paras, record);
    // One sword serves all the cases, so this also shows that no earlier bad input left a joint
    // behind.
    EXPECT_TRUE(s->dictSliderJoints.empty());
    EXPECT_EQ(WarningsWith(log, "SwordController"), c.warning ? 1u : 0u);
    if (c.warning) {
      // Together with the count above, this makes the single warning the one for this fault and
      // not some other.
      EXPECT_EQ(WarningsWith(log, c.warning), 1u);
    }
  }
  // The good triple comes last, starting at the seventh string, so each bad one must be skipped as
  // a whole three strings for the reading to stay aligned.
  s->SetParasObject({"Nobody", "0", "0", "Bodiless", "0", "0", "Good", "0", "0"}, record);
  ASSERT_EQ(s->dictSliderJoints.size(), 1u);
  EXPECT_EQ(s->dictSliderJoints[0].first.get(), good);
}

TEST_F(Pierce, ASwordHoldsAtMostFifteenPiercedObjects) {
  SwordController* s = Place(kKatana, Vec3(0.0f, 0.0f, 0.0f));
  s->mRigidbody->setKinematic(true);
  // Sixteen targets stand 2 apart from -15 to 15, one more than the sword may hold.
  for (int i = 0; i < 16; ++i) s->PieceTarget(Target("T" + std::to_string(i), -15.0f + 2.0f * i));
  EXPECT_EQ(s->dictSliderJoints.size(), 15u);
  // Counting the components as well shows that the refused sixteenth target left no unlisted joint
  // on the sword.
  EXPECT_EQ(s->gameObject().getComponents<engine::ConfigurableJoint>().size(), 15u);
}

}  // namespace
}  // namespace VelmoFramework::testing
