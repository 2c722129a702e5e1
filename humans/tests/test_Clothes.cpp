/*
 * Dresses simulated characters in outfits and checks what changes: where each piece is attached,
 * which damage it takes, and whether the wearer keeps standing. A typical test spawns a character
 * through w, creates a loose outfit with Outfit, picks one piece by body part name with Piece, and
 * calls ApplyToHuman. Attachment and armour can be read straight after that call, while contacts,
 * balance and destruction are read after w.Seconds has advanced the scene. The closing test leaves
 * these hand-picked outfits and runs the game's own ones, read from the item table, on three
 * characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>

#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/UltilsFuntion.hpp"
#include "humans/tests/ClothesFixture.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

namespace VelmoFramework::testing {
namespace {

using engine::Vec3;

// Compares by straight-line distance, so small errors on several axes add up; a difference of
// 0.001 on one axis already fails.
bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-4f; }

TEST_F(ClothesTest, LooseOutfitKnowsItsPiecesAndTheirJoints) {
  BaseClothes* vest = Outfit("Vest");
  ASSERT_TRUE(vest);
  ASSERT_EQ(vest->dictPartClothes.size(), 2u);
  EXPECT_TRUE(vest->dictPartClothes.contains(parts::UpperBody));
  EXPECT_TRUE(vest->dictPartClothes.contains(parts::MiddleBody));
  // One piece of a loose outfit is the root and carries no joint. Here it is the upper body; in
  // the trousers it is the lower body.
  EXPECT_FALSE(vest->defPartJoints.get(parts::UpperBody));
  EXPECT_TRUE(vest->defPartJoints.get(parts::MiddleBody));
  ClothesPartController* upper = Piece(vest, "UpperBody");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->GetparentControll(), &vest->gameObject());
  EXPECT_EQ(upper->GetMaterialObject(), MaterialType::Metal);
  // The armour test relies on this 30: one hit of 25 leaves 5, and the next uses it up.
  EXPECT_FLOAT_EQ(upper->Health(), 30.0f);
  // The saved form of an outfit nobody wears is the single word False; a worn one saves True
  // followed by the wearer's name.
  EXPECT_EQ(vest->GetParasObject(), std::vector<std::string>{"False"});
}

TEST_F(ClothesTest, HelmetGoesOnTheHeadAsArmourWithoutBodyOrJoint) {
  HumanController* h = w.Spawn();
  w.Seconds(0.5f);
  BaseClothes* helmet = Outfit("Helmet");
  ClothesPartController* piece = Piece(helmet, "Head");
  helmet->ApplyToHuman(h);
  w.Seconds(0.1f);
  ASSERT_TRUE(helmet->isApplyToHuman);
  EXPECT_EQ(&piece->transform().parent()->gameObject(), HumanWorld::PartObject(h, "Head"));
  // Once worn, the piece must follow the head through its parent transform alone, so the body and
  // joints it had while loose have to be gone.
  EXPECT_FALSE(piece->gameObject().getComponent<engine::RigidBody>());
  EXPECT_TRUE(piece->gameObject().getComponents<engine::Joint>().empty());
  EXPECT_TRUE(Near(piece->transform().localPosition(), Vec3(0.0f)));
  // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
  // the absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(piece->transform().localRotation(), engine::identityQuat())), 1.0f, 1e-4f);
  EXPECT_EQ(piece->gameObject().layer(), h->gameObject().layer());
  EXPECT_EQ(helmet->gameObject().layer(), h->gameObject().layer());
  EXPECT_EQ(Part(h, "Head")->armor.get(), piece);
  EXPECT_GT(hud->menuHidden, 0);
  EXPECT_GT(hud->controlPanelsHidden, 0);
  EXPECT_EQ(helmet->GetParasObject(), (std::vector<std::string>{"True", h->gameObject().name()}));

  // A second ApplyToHuman is ignored.
  HumanController* other = w.Spawn(2.0f);
  helmet->ApplyToHuman(other);
  w.Seconds(0.1f);
  EXPECT_EQ(&piece->transform().parent()->gameObject(), HumanWorld::PartObject(h, "Head"));
  // The refused character must also be left untouched, with no armour reference to a piece that
  // sits on someone else.
  EXPECT_FALSE(Part(other, "Head")->armor);
}

// Where a piece sits on its part, by outfit and character.
TEST_F(ClothesTest, PiecesSitAtTheirOffsets) {
  // The position is local to the body part, and scale is one factor used for all three axes.
  struct Case {
    const char* outfit;
    const char* piece;
    const char* character;
    Vec3 position;
    float scale;
  };
  // The offset depends on the character as well as the piece: the left glove sits at (0, -0.05,
  // 0.1) on WoodMan but at zero on MetalMan.
  const Case cases[] = {
      {"Helmet", "Head", kTomatoMan, {0.0f, 0.0f, 0.0f}, 1.0f},
      {"MedicalHelmet", "Head", kTomatoMan, {0.0f, 0.0f, 0.3f}, 1.0f},
      {"SantaHelmet", "Head", kTomatoMan, {0.0f, -0.135f, 0.125f}, 1.0f},
      {"Gloves", "HandRight", kTomatoMan, {0.0f, -0.05f, 0.1f}, 1.0f},
      {"Gloves", "HandLeft", "Objects/Living/WoodMan", {0.0f, -0.05f, 0.1f}, 1.0f},
      {"Gloves", "HandLeft", "Objects/Living/MetalMan", {0.0f, 0.0f, 0.0f}, 1.0f},
      {"Trousers", "UpperLegRight", kTomatoMan, {0.0f, 0.0f, 0.0f}, 1.0f},
      {"Trousers", "LowerLegLeft", kTomatoMan, {0.0f, 0.0f, 0.06f}, 1.0f},
      {"Boots", "FootRight", kTomatoMan, {0.0f, 0.05f, 0.0f}, 1.1f},
  };
  // Raised by 3 before each spawn, so the nine characters stand at x = -9, -6 and so on up to 15,
  // clear of one another.
  float x = -12.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outfit) + " " + c.piece + " on " + c.character);
    HumanController* h = w.Spawn(x += 3.0f, 0.05f, -90.0f, c.character);
    ASSERT_TRUE(h);
    // x has already been advanced in the Spawn call, so the outfit starts above this case's
    // character.
    BaseClothes* outfit = Outfit(c.outfit, {x, 4.0f, 0.0f});
    ClothesPartController* piece = Piece(outfit, c.piece);
    outfit->ApplyToHuman(h);
    // No time passes between dressing and these checks, so they read the offsets exactly as
    // ApplyToHuman set them.
    ASSERT_TRUE(outfit->isApplyToHuman);
    EXPECT_EQ(&piece->transform().parent()->gameObject(), HumanWorld::PartObject(h, c.piece));
    EXPECT_TRUE(Near(piece->transform().localPosition(), c.position));
    EXPECT_TRUE(Near(piece->transform().localScale(), Vec3(c.scale)));
  }
}

TEST_F(ClothesTest, MetalArmourTakesWholeHitsAndRefusesNeedlesUntilWornThrough) {
  HumanController* h = w.Spawn();
  BaseClothes* vest = Outfit("Vest");
  ClothesPartController* piece = Piece(vest, "UpperBody");
  BaseBodyPartController* part = Part(h, "UpperBody");
  // Taken before dressing, as the reference for showing that the armour lets nothing through.
  const float partHealth = part->currentHealth;
  vest->ApplyToHuman(h);
  EXPECT_EQ(part->GetMaterialObject(), MaterialType::Metal);
  EXPECT_FALSE(part->IsCanPierce());
  // The hit is given to the body part, which hands it to the armour: 30 - 25 leaves 5 on the piece
  // and the part loses nothing.
  part->TakeDamage(25.0f, part->transform().position(), SourceTakeDamage::Bullet);
  EXPECT_FLOAT_EQ(part->currentHealth, partHealth);
  EXPECT_FLOAT_EQ(piece->Health(), 5.0f);
  EXPECT_FALSE(part->IsCanPierce());
  // Only 5 is left for a hit of 25, yet the remaining 20 is not passed on to the body. The piece
  // then turns to Fabric and later hits reach the part in full.
  part->TakeDamage(25.0f, part->transform().position(), SourceTakeDamage::Bullet);  // worn through
  EXPECT_FLOAT_EQ(part->currentHealth, partHealth);
  EXPECT_EQ(piece->GetMaterialObject(), MaterialType::Fabric);
  EXPECT_TRUE(part->IsCanPierce());
  part->TakeDamage(10.0f, part->transform().position(), SourceTakeDamage::Bullet);
  EXPECT_FLOAT_EQ(part->currentHealth, partHealth - 10.0f);
}

// Fabric from the start behaves like worn-through metal: the piece is on the head, but needles
// pass and the whole hit of 4 lands on the part.
TEST_F(ClothesTest, PieceWithNoStartingHealthIsFabricAndNeverShields) {
  HumanController* h = w.Spawn();
  BaseClothes* helmet = Outfit("ClothHelmet");
  ClothesPartController* piece = Piece(helmet, "Head");
  EXPECT_EQ(piece->GetMaterialObject(), MaterialType::Fabric);
  BaseBodyPartController* head = Part(h, "Head");
  const float before = head->currentHealth;
  helmet->ApplyToHuman(h);
  EXPECT_TRUE(head->IsCanPierce());
  head->TakeDamage(4.0f, head->transform().position(), SourceTakeDamage::Bullet);
  EXPECT_FLOAT_EQ(head->currentHealth, before - 4.0f);
}

// Held by the player against a part it has a piece for, the outfit goes on; not otherwise.
TEST_F(ClothesTest, ContactDressesOnlyWhenHeldAgainstAFittingPart) {
  struct Case {
    const char* name;
    const char* against;
    bool held;
    bool dressed;
  };
  // The first case meets both conditions, and the other two each drop one, so a failure shows
  // which condition is not being checked.
  const Case cases[] = {{"held at the head", "Head", true, true},
                        {"held at a foot", "FootRight", true, false},
                        {"lying at the head", "Head", false, false}};
  float x = -16.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HumanController* h = w.Spawn(x += 1.5f);
    // The character settles first, because the part's position is read once and the helmet is
    // placed from that reading.
    w.Seconds(0.3f);
    const Vec3 at = HumanWorld::PartObject(h, c.against)->transform().position();
    // The small offset puts the helmet right at the part, so that the contact comes from the
    // simulation and not from a direct call.
    BaseClothes* helmet = Outfit("Helmet", at + Vec3(0.0f, 0.0f, 0.05f));
    if (c.held) Piece(helmet, "Head")->HoldObject();
    w.Seconds(0.1f);
    EXPECT_EQ(helmet->isApplyToHuman, c.dressed);
    // Removed before the next character appears 1.5 further on, so that an old helmet cannot take
    // part in the next case.
    w.scene.destroy(&helmet->gameObject());
    w.Seconds(0.02f);
  }
}

TEST_F(ClothesTest, ExceptedCharactersAreNeverDressed) {
  HumanController* h = w.Spawn();
  BaseClothes* helmet = Outfit("Helmet");
  ClothesPartController* piece = Piece(helmet, "Head");
  // Without holding the piece, every refusal below could come from it lying loose and would prove
  // nothing about the character type.
  piece->HoldObject();
  // The contact is built by hand with only the other object filled in, so the handler can be
  // called repeatedly without moving anything.
  engine::Collision touch;
  touch.otherObject = HumanWorld::PartObject(h, "Head");
  for (ObjectID id : ClothesPartController::kExceptionObjects) {
    SCOPED_TRACE(std::string(engine::enumName(id)));
    h->characterType = id;
    piece->OnContactBegin(touch);
    EXPECT_FALSE(helmet->isApplyToHuman);
  }
  // Pins the size of the list, so adding or removing an exception makes this test fail until the
  // number is updated.
  EXPECT_EQ(ClothesPartController::kExceptionObjects.size(), 12u);
  // The same piece, touch and character now succeed, which shows that the type alone caused the
  // refusals above.
  h->characterType = ObjectID::TomatoMan;
  piece->OnContactBegin(touch);
  EXPECT_TRUE(helmet->isApplyToHuman);
}

// A character without every part the outfit covers is refused whole.
TEST_F(ClothesTest, OutfitOnACharacterLackingAPartIsRefusedWhole) {
  HumanController* h = w.Spawn();
  // Only the head, the upper and the middle body count as the character's parts.
  OrderedMap<BodyPartKey, engine::Ref<engine::ConstantForce>> three;
  for (const BodyPartKey& k : {parts::Head, parts::UpperBody, parts::MiddleBody})
    three[k] = h->dictConstantForceParts.get(k);
  // The model keeps its legs; only this map is cut down, and that is enough to make the trousers
  // not fit.
  h->dictConstantForceParts = three;
  BaseClothes* trousers = Outfit("Trousers");
  trousers->ApplyToHuman(h);
  w.Seconds(0.1f);
  EXPECT_FALSE(trousers->isApplyToHuman);
  // A refusal must come before anything is taken apart: joints, bodies, parents and the layer all
  // have to be as they were, or the outfit would be left half dismantled.
  EXPECT_EQ(trousers->defPartJoints.size(), trousers->dictPartClothes.size());
  for (const auto& [key, piece] : trousers->dictPartClothes) {
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->transform().parent(), &trousers->transform());
    EXPECT_TRUE(piece->getComponent<engine::RigidBody>());
  }
  // The lower body is the root of the trousers, so it is the one entry expected to have no joint.
  for (const auto& [key, joint] : trousers->defPartJoints) EXPECT_EQ(bool(joint.get()), key != parts::LowerBody);
  EXPECT_EQ(trousers->gameObject().layer(), LayermaskConfig::LayerOf(LayermaskConfig::Layer_Clothes));
}

// The lower body has two slots, armor for the suit and lowerbodyTrousers for trousers, and the
// order of dressing matters: trousers go on over a suit and both stay, but a suit put on over
// trousers removes them.
TEST_F(ClothesTest, TrousersReplaceTrousersAndKeepArmourAndASuitReplacesTrousers) {
  HumanController* h = w.Spawn();
  BaseBodyPartController* lower = Part(h, "LowerBody");
  BaseClothes* suit = Outfit("Suit");
  suit->ApplyToHuman(h);
  BaseClothes* first = Outfit("Trousers", {8.0f, 1.0f, 0.0f});
  first->ApplyToHuman(h);
  w.Seconds(0.05f);
  EXPECT_EQ(lower->armor.get(), Piece(suit, "LowerBody"));
  EXPECT_EQ(lower->lowerbodyTrousers.get(), Piece(first, "LowerBody"));
  BaseClothes* second = Outfit("OtherTrousers", {8.0f, 1.0f, 0.0f});
  // A Ref turns false once its object is destroyed, so it can be tested afterwards, where a plain
  // pointer would dangle. It has to be taken before the second pair goes on.
  const engine::Ref<ClothesPartController> firstLower(Piece(first, "LowerBody"));
  second->ApplyToHuman(h);
  w.Seconds(0.05f);
  EXPECT_FALSE(firstLower);
  EXPECT_EQ(lower->lowerbodyTrousers.get(), Piece(second, "LowerBody"));
  EXPECT_EQ(lower->armor.get(), Piece(suit, "LowerBody"));

  // A full suit over trousers takes their place.
  HumanController* other = w.Spawn(3.0f);
  BaseBodyPartController* otherLower = Part(other, "LowerBody");
  BaseClothes* trousers = Outfit("Trousers", {8.0f, 1.0f, 0.0f});
  trousers->ApplyToHuman(other);
  engine::Ref<ClothesPartController> trousersLower(Piece(trousers, "LowerBody"));
  BaseClothes* suit2 = Outfit("Suit", {8.0f, 1.0f, 0.0f});
  suit2->ApplyToHuman(other);
  w.Seconds(0.05f);
  EXPECT_FALSE(trousersLower);
  // The suit's piece goes into the armor slot, so the trousers slot must end up empty and not
  // point at the destroyed piece.
  EXPECT_FALSE(otherLower->lowerbodyTrousers);
  EXPECT_EQ(otherLower->armor.get(), Piece(suit2, "LowerBody"));
}

TEST_F(ClothesTest, BootedHumanStandsAndItsFeetCountOnlyRealContacts) {
  HumanController* h = w.Spawn();
  w.Seconds(1.0f);
  // The feet must already be counting contacts, so that the boots are put on while the foot
  // colliders touch the floor.
  ASSERT_GT(h->totalFootCollision, 0);
  BaseClothes* boots = Outfit("Boots");
  boots->ApplyToHuman(h);
  // The boot switches off the foot's own collider in the middle of a contact; the counter must
  // neither keep that contact for good nor stay at zero afterwards.
  EXPECT_FALSE(Part(h, "FootRight")->defCollider->enabled());
  // Checked each second and not just at the end, so that a slow topple is reported with the time
  // it was first seen.
  for (int i = 0; i < 10; ++i) {
    w.Seconds(1.0f);
    EXPECT_TRUE(HumanWorld::Standing(h)) << "after " << i + 1 << " s";
    EXPECT_GT(h->totalFootCollision, 0);
  }
  // Lifted off the floor, the counter falls to zero, and it counts again on landing.
  for (const auto& [key, body] : h->dictRigibodyParts)
    if (engine::RigidBody* b = body.get()) b->setPosition(b->position() + Vec3(0.0f, 3.0f, 0.0f));
  // All bodies were raised by the same 3 units, which keeps their joints unstretched, and 0.1 s is
  // too short to fall back to the floor.
  w.Seconds(0.1f);
  EXPECT_EQ(h->totalFootCollision, 0);
  EXPECT_FALSE(h->IsOnGround());
  // Leaves time to fall, land and regain balance before standing is checked again.
  w.Seconds(3.0f);
  EXPECT_GT(h->totalFootCollision, 0);
  EXPECT_TRUE(HumanWorld::Standing(h));
}

TEST_F(ClothesTest, FullyDressedHumanStandsStill) {
  HumanController* h = w.Spawn();
  w.Seconds(1.0f);
  // All four outfits go on with no simulation between them, so the body takes up the whole load at
  // once.
  for (const char* path : {"Helmet", "Vest", "Trousers", "Boots"}) Outfit(path)->ApplyToHuman(h);
  w.Seconds(3.0f);
  EXPECT_TRUE(HumanWorld::Standing(h));
  for (const auto& [key, body] : h->dictRigibodyParts)
    if (engine::RigidBody* b = body.get()) {
      // The limit holds for each body separately, so one trembling limb fails the test even if the
      // character is upright.
      EXPECT_LT(glm::length(b->velocity()), 0.5f);
    }
}

TEST_F(ClothesTest, DeletingASelectedPieceDeletesItsOutfit) {
  BaseClothes* vest = Outfit("Vest");
  engine::Ref<engine::GameObject> root(&vest->gameObject());
  engine::Ref<engine::GameObject> other(&Piece(vest, "UpperBody")->gameObject());
  // Only the middle piece is selected; the root and the upper piece are watched to show that the
  // deletion spreads to the whole outfit.
  gameplay->multilObjectSelected.emplace_back(&Piece(vest, "MiddleBody")->gameObject());
  gameplay->DestroyObjectSelected();
  w.Seconds(0.02f);
  EXPECT_FALSE(root);
  EXPECT_FALSE(other);
}

TEST_F(ClothesTest, FlipTurnsTheWholeLooseOutfitRound) {
  BaseClothes* vest = Outfit("Vest");
  Piece(vest, "MiddleBody")->Flip();
  // 180 and -180 degrees are the same heading and wrapping may give either, hence the absolute
  // value.
  EXPECT_NEAR(std::abs(UltilsFuntion::WrapAngle(vest->transform().localEulerAngles().y)), 180.0f, 1e-3f);
  // Flipping through a different piece turns the same outfit transform: 180 + 180 = 360, which
  // wraps to 0.
  Piece(vest, "UpperBody")->Flip();
  EXPECT_NEAR(UltilsFuntion::WrapAngle(vest->transform().localEulerAngles().y), 0.0f, 1e-3f);
}

TEST_F(ClothesTest, SavedWearerDressesAgainAndABadOneLeavesTheOutfitWearable) {
  HumanController* h = w.Spawn();
  gameplay->AddObjectToList(&h->gameObject());
  engine::GameObject* box = w.scene.createObject("Crate");
  // The crate gives the saved name something that exists but is not a character, a different
  // failure from a name that matches nothing.
  gameplay->AddObjectToList(box);
  const ModelObjectData data;
  struct Case {
    std::vector<std::string> paras;
    bool dressed;
    bool refused;
  };
  const std::string name = h->gameObject().name();
  // False alone is valid and simply leaves the outfit loose. The refused rows cover an unknown
  // first word with a good name, an unknown name, a name that is no human, and a missing name.
  const Case cases[] = {{{"False"}, false, false},         {{"Maybe", name}, false, true},
                        {{"True", "Nobody"}, false, true}, {{"True", "Crate"}, false, true},
                        {{"True"}, false, true},           {{"True", name}, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paras.front() + (c.paras.size() > 1 ? " " + c.paras[1] : ""));
    BaseClothes* helmet = Outfit("Helmet");
    // An empty answer from CheckParasObject means the parameters are accepted.
    EXPECT_EQ(helmet->CheckParasObject(c.paras).empty(), !c.refused);
    // Called even with parameters that were just refused, so it has to cope with bad data by
    // itself and leave the helmet loose.
    helmet->SetParasObject(c.paras, data);
    EXPECT_EQ(helmet->isApplyToHuman, c.dressed);
    // Since c is a reference into the array, &c - cases is its index, which spawns the extra
    // characters at x = 3, 5, 7, 9 and 11. Looping by value would break this.
    if (!c.dressed) {
      // Still wearable by hand.
      HumanController* other = w.Spawn(float(&c - cases) * 2.0f + 3.0f);
      helmet->ApplyToHuman(other);
      EXPECT_TRUE(helmet->isApplyToHuman);
    }
  }
}

}  // namespace
}  // namespace VelmoFramework::testing

namespace VelmoFramework::testing {
namespace {

// The game's own outfits, every Clothes row of the item table.
std::vector<std::pair<ObjectID, std::string>> GameOutfits() {
  // Rows are split by line before quotes are looked at, so a quoted cell has to stay on one line.
  std::vector<std::pair<ObjectID, std::string>> out;
  std::istringstream table(ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv"));
  std::string line;
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char ch : line) {
      // Quotes only switch the mode and are dropped, so a,"b,c",d gives the three cells a then b,c
      // then d.
      if (ch == '"') quoted = !quoted;
      else if (ch == ',' && !quoted) cells.push_back(std::exchange(cell, {}));
      else cell += ch;
    }
    // The last cell has no comma after it, so it is added here. An empty line yields one empty
    // cell and fails the size check below.
    cells.push_back(cell);
    // Cell 6 is read below, so at least seven cells are needed. Cell 0 holds the id name, cell 4
    // the category and cell 6 the template path; rows whose id name is not in ObjectID are
    // skipped.
    if (cells.size() > 6 && cells[4] == "Clothes")
      if (const auto id = engine::enumFromName<ObjectID>(cells[0])) out.emplace_back(*id, cells[6]);
  }
  return out;
}

// The assets are built before the test body runs and outlive every world created inside it.
struct GameOutfitTest : ::testing::Test {
  HumanAssets assets;
};

TEST_F(GameOutfitTest, EveryOutfitDressesTheHumansWhoStandStill) {
  const auto outfits = GameOutfits();
  // With an empty list the loops would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(outfits.empty());
  for (const auto& [id, path] : outfits) {
    for (const char* character : {kTomatoMan, "Objects/Living/WoodMan", "Objects/Living/MetalMan"}) {
      SCOPED_TRACE(path + " on " + character);
      // A fresh world for each pair keeps earlier characters and outfits from affecting the
      // result.
      HumanWorld world;
      HumanController* h = world.Spawn(0.0f, 0.05f, -90.0f, character);
      ASSERT_TRUE(h);
      world.Seconds(0.5f);
      engine::GameObject* o =
          engine::TemplateLibrary::of(world.scene).instantiate(path, Vec3(3.0f, 1.0f, 0.0f), engine::identityQuat());
      ASSERT_TRUE(o);
      BaseClothes* outfit = o->getComponent<BaseClothes>();
      ASSERT_TRUE(outfit);
      // Guards the loop over the pieces below, which would otherwise pass silently for an outfit
      // without any.
      ASSERT_FALSE(outfit->dictPartClothes.empty());
      outfit->ApplyToHuman(h);
      ASSERT_TRUE(outfit->isApplyToHuman);
      for (const auto& [key, piece] : outfit->dictPartClothes) {
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->transform().parent(), h->GetPart(key));
        // Ties the template to its table row: each piece must carry the id under which the outfit
        // is listed.
        EXPECT_EQ(piece->getComponent<ClothesPartController>()->objectID, id);
      }
      world.Seconds(3.0f);
      EXPECT_TRUE(HumanWorld::Standing(h));
      for (const auto& [key, body] : h->dictRigibodyParts)
        if (engine::RigidBody* b = body.get()) {
          // The message names the body part, since the trace gives only the outfit and the
          // character.
          EXPECT_LT(glm::length(b->velocity()), 0.5f) << engine::enumName(key.bodyType);
        }
    }
  }
}

}  // namespace
}  // namespace VelmoFramework::testing
