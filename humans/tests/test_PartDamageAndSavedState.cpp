// Body parts: the shared damage step with its armour, the material a hit reads, the wounds
// they store, and the saved parameters written and restored (good lists and broken ones).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "humans/tests/PartFixture.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;
using Paras = std::vector<std::string>;

// The armour starts at 5 health and the chest reads its material from it. The first hit is larger
// than that, yet none of it spills over; only the next hit, met by armour below zero, reaches the
// part. The human's own health stays the same through both.
TEST_F(PartTest, ArmourTakesTheWholeHitWhileItHasHealthThenThePartDoes) {
  RecordingHuman* h = Spawn();
  RecordingPart* chest = Part(h, "UpperBody");
  ClothesPartController* armour = Armour();
  ASSERT_NE(armour, nullptr);
  ASSERT_EQ(armour->Health(), 5.0f);
  // The armour counts only once the chest refers to it. From here the chest reports Metal, the
  // armour's material, instead of its own Meat.
  chest->armor = engine::Ref<ClothesPartController>(armour);
  const float full = chest->Health();
  const float humanHealth = h->Health();
  EXPECT_EQ(chest->GetMaterialObject(), MaterialType::Metal);

  // 5 - 20 = -15: armour health is not clamped at zero, and the 15 points of overshoot are not
  // passed on to the chest.
  chest->TakeDamage(20.0f, chest->transform().position(), SourceTakeDamage::Bullet);
  EXPECT_EQ(armour->Health(), -15.0f);
  EXPECT_EQ(chest->Health(), full);
  EXPECT_EQ(armour->GetMaterialObject(), MaterialType::Fabric);
  // The reference to the armour is still set, so it is the armour's health, not its presence, that
  // decides which material a hit reads.
  EXPECT_EQ(chest->GetMaterialObject(), MaterialType::Meat);

  chest->TakeDamage(7.5f, chest->transform().position(), SourceTakeDamage::Explosion);
  EXPECT_EQ(armour->Health(), -15.0f);
  EXPECT_EQ(chest->Health(), full - 7.5f);
  EXPECT_EQ(h->Health(), humanHealth);
}

TEST_F(PartTest, AHitOnABarePartLowersOnlyThePart) {
  RecordingHuman* h = Spawn();
  RecordingPart* leg = Part(h, "LowerLegLeft");
  const float humanHealth = h->Health();
  for (SourceTakeDamage source : {SourceTakeDamage::Trigger, SourceTakeDamage::Bullet, SourceTakeDamage::Explosion}) {
    // Read again on each pass because the hits add up: three hits of 3 take 9 in all, whatever
    // their source.
    const float before = leg->Health();
    leg->TakeDamage(3.0f, Vec3(0.0f), source);  // not scaled by source or material
    EXPECT_EQ(leg->Health(), before - 3.0f);
  }
  EXPECT_EQ(h->Health(), humanHealth);
  EXPECT_EQ(leg->GetMaterialObject(), MaterialType::Meat);
}

TEST_F(PartTest, APieceWornThroughReadsAsCloth) {
  ClothesPartController* armour = Armour();
  struct Case {
    float health;
    MaterialType material;
  };
  // Zero is the boundary and already counts as worn through: at 1 the piece still reads Metal, at
  // 0 it reads Fabric.
  for (const Case& c : {Case{1.0f, MaterialType::Metal}, Case{0.0f, MaterialType::Fabric}}) {
    // Set again for each case so that the answer depends on the health alone and not on what the
    // previous case left behind.
    armour->materialType = MaterialType::Metal;
    armour->SetHealth(c.health);
    EXPECT_EQ(armour->GetMaterialObject(), c.material) << c.health;
  }
}

TEST_F(PartTest, WoundsAreStoredInThePartsOwnSpaceUpToFive) {
  RecordingHuman* h = Spawn();
  RecordingPart* arm = Part(h, "ArmLeft");
  const Vec3 local(0.05f, -0.1f, 0.0f);
  // Wounds are given in world space at 1 to 7 times the local offset, so each slot shows which
  // wound it holds; the third, for instance, is stored as x 0.15, y -0.3.
  for (int i = 0; i < 7; ++i) arm->BleedingEffect(arm->transform().transformPoint(local * float(i + 1)), 4, 0.6f);
  EXPECT_EQ(arm->cntPosBleeding, 5);
  // The slots hold multiples 1 to 5: the sixth and seventh wounds are dropped and do not replace
  // the oldest.
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(arm->posTriggerBleedings[i].x, local.x * float(i + 1), 1e-4f);
    EXPECT_NEAR(arm->posTriggerBleedings[i].y, local.y * float(i + 1), 1e-4f);
  }
}

TEST_F(PartTest, SavedParametersComeBackTheSameThroughARestore) {
  RecordingHuman* a = Spawn(-3.0f);
  RecordingPart* saved = Part(a, "HandRight");
  // Called directly, so the part is marked broken without any physical force on its joint.
  saved->HandleJointBreak(1.0f);
  saved->SetHealth(12.5f);
  saved->BleedingEffect(saved->transform().transformPoint(Vec3(0.1f, 0.05f, 0.0f)), 4, 0.6f);
  saved->BleedingEffect(saved->transform().transformPoint(Vec3(-0.02f, 0.125f, 0.0f)), 4, 0.6f);
  const std::optional<Paras> paras = saved->GetParasObject();
  ASSERT_TRUE(paras);
  // Five leading values (broken, health, frozen, burning, wound count) and five x, y pairs make 5
  // + 2 * 5 = 15. With two wounds, values 5 to 8 carry points and 9 to 14 are filler.
  ASSERT_EQ(paras->size(), 15u);
  EXPECT_EQ((*paras)[0], "True");
  EXPECT_EQ((*paras)[1], "12.5");
  EXPECT_EQ((*paras)[4], "2");
  EXPECT_EQ((*paras)[14], "0");  // empty points are written as zero

  // A second, fresh human takes the list, so nothing left over on the first can make the checks
  // pass.
  RecordingHuman* b = Spawn(3.0f);
  RecordingPart* restored = Part(b, "HandRight");
  EXPECT_EQ(restored->RestoreParas(*paras), "");
  EXPECT_TRUE(restored->isBreaked);
  EXPECT_EQ(restored->Health(), 12.5f);
  EXPECT_EQ(restored->cntPosBleeding, 2);
  for (int i = 0; i < 2; ++i) {
    // The points pass through text, hence the tolerance. Only x and y are in the list, so z is not
    // compared.
    EXPECT_NEAR(restored->posTriggerBleedings[i].x, saved->posTriggerBleedings[i].x, 1e-4f);
    EXPECT_NEAR(restored->posTriggerBleedings[i].y, saved->posTriggerBleedings[i].y, 1e-4f);
  }
  // A saved break is replayed through HandleJointBreak rather than by setting the flag alone. The
  // frozen and burning flags were false, so nothing else is called.
  EXPECT_EQ(restored->calls, std::vector<std::string>{"HandleJointBreak 100000"});
}

// Each list against what the restore asks for; a refused list leaves the part as it was.
TEST_F(PartTest, SetParasObjectAppliesAGoodListAndRefusesABrokenOneWhole) {
  struct Case {
    const char* name;
    Paras paras;
    std::vector<std::string> calls;  // empty for a refused list
    float health;
    int wounds;
    const char* reason = "";  // part of the reported reason; empty: accepted
  };
  // A list needs 5 + 2 * wounds values, so two wounds with eight values are refused because nine
  // are needed. Flags are accepted in three letter cases, and a negative health is valid. Accepted
  // effects run in the order break, freeze, burn. Refused rows that carry a true flag expect no
  // call, because the whole list is checked before any of it is applied.
  const std::vector<Case> cases = {
      {"plain", {"False", "30", "False", "False", "0"}, {}, 30.0f, 0},
      {"frozen", {"false", "30", "True", "false", "0"}, {"Freeze(none)"}, 30.0f, 0},
      {"burning, upper case", {"FALSE", "30", "FALSE", "TRUE", "0"}, {"StartBurn(none)"}, 30.0f, 0},
      {"broken, frozen and burning",
       {"true", "12.5", "true", "true", "1", "0.1", "0.2"},
       {"HandleJointBreak 100000", "Freeze(none)", "StartBurn(none)"},
       12.5f,
       1},
      {"all fifteen, two wounds",
       {"False", "-1", "False", "False", "2", "0.1", "0.2", "0.3", "0.4", "0", "0", "0", "0", "0", "0"},
       {},
       -1.0f,
       2},
      {"a bad number", {"False", "abc", "False", "False", "0"}, {}, 40.0f, 0, "value 1"},
      {"a comma decimal", {"False", "12,5", "False", "False", "0"}, {}, 40.0f, 0, "value 1"},
      {"a non-finite health", {"False", "NaN", "False", "False", "0"}, {}, 40.0f, 0, "finite"},
      {"a bad flag", {"yes", "30", "False", "False", "0"}, {}, 40.0f, 0, "value 0"},
      {"too short", {"False", "30", "False", "False"}, {}, 40.0f, 0, "at least 5"},
      {"fewer points than wounds", {"False", "30", "True", "False", "2", "0.1", "0.2", "0.3"}, {}, 40.0f, 0, "need 9"},
      {"six wounds",
       {"False", "30", "False", "False", "6", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
       {},
       40.0f,
       0,
       "wound count"},
      {"a negative count", {"False", "30", "False", "False", "-1"}, {}, 40.0f, 0, "wound count"},
      {"an infinite point", {"True", "30", "False", "False", "1", "inf", "0"}, {}, 40.0f, 0, "value 5"},
  };
  float x = -8.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own human, 1.2 further along x, from -6.8 for the first to 8.8 for the
    // last, so no state carries over.
    RecordingHuman* h = Spawn(x += 1.2f, 0.05f);
    RecordingPart* hand = Part(h, "HandLeft");
    // The refused rows expect 40 as their unchanged health, so this starting value has to hold
    // first.
    ASSERT_EQ(hand->Health(), 40.0f);
    engine::log::Capture log;
    hand->SetParasObject(c.paras, ModelObjectData{});
    EXPECT_EQ(hand->calls, c.calls);
    EXPECT_EQ(hand->Health(), c.health);
    EXPECT_EQ(hand->cntPosBleeding, c.wounds);
    const bool refused = *c.reason != '\0';
    // Broken only when the list was accepted and value 0 is no spelling of false; the row with the
    // infinite point says True but must leave the part whole.
    EXPECT_EQ(hand->isBreaked, !refused && c.paras[0] != "False" && c.paras[0] != "false" && c.paras[0] != "FALSE");
    bool reported = false;
    for (const engine::log::Line& line : log.lines())
      if (line.level == engine::log::Level::Error && line.text.find("HandLeft") != std::string::npos &&
          line.text.find(c.reason) != std::string::npos)
        reported = true;
    // Checked both ways: a refused list must log an error naming the part and the reason, and an
    // accepted one must not.
    EXPECT_EQ(reported, refused);
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
