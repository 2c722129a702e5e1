/*
 * Turns one table of outfits into the two things the asset loader reads: item rows and JSON
 * templates. FixtureOutfits is the source, ItemsWithOutfits and OutfitFiles derive text from it,
 * and ClothesTest writes both through HumanAssets before its world loads the item data. An
 * outfit's path and id therefore have to agree in the row and the template, which holds as long as
 * both come from the table. Tests then create outfits by path and look up pieces and body parts by
 * name.
 */
#pragma once
// Small fixture outfits for the clothes tests: a helmet, a vest, trousers, boots, gloves and a
// full suit whose pieces are plain boxes shaped for the TomatoMan's parts, each with a row of
// its own in the item table, over the humans' world with an arena registry and a HUD stand-in.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "humans/BaseClothes.hpp"
#include "humans/tests/HumanFixture.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/tests/FakeGameplayHud.hpp"

namespace VelmoFramework::testing {

// One fixture piece: the part it fits, the neighbour its joint holds (empty: none), where it
// lies in the loose outfit, and its box in the part's frame.
struct FixturePiece {
  std::string name;
  std::string jointTo;
  engine::Vec3 position;
  engine::Vec3 center;
  engine::Vec3 size;
};

struct FixtureOutfit {
  std::string path;  // under ClothesTests/
  // Its enum name keys the row and is also the objectID of the outfit's pieces, so two outfits
  // must not share an id.
  ObjectID id;
  ClothesType type;
  std::string health;    // the row's para1
  std::string material;  // the row's para2
  std::vector<FixturePiece> pieces;
};

// Gives a JSON array, so {-0.1, -0.4, 0} becomes [-0.1, -0.4, 0].
inline std::string Json(const engine::Vec3& v) {
  std::ostringstream s;
  s << "[" << v.x << ", " << v.y << ", " << v.z << "]";
  return s.str();
}

// Pieces become sibling children of the root, tied together only by their joints. Text is pasted
// in without escaping, so names and paths must not hold quotes or backslashes.
inline std::string OutfitTemplate(const FixtureOutfit& o) {
  std::ostringstream s;
  s << R"({"name": ")" << o.path << R"(", "layer": "Clothes", "components": [{"type": "BaseClothes", "clothesType": ")"
    << engine::enumName(o.type) << R"("}], "children": [)";
  for (size_t i = 0; i < o.pieces.size(); ++i) {
    const FixturePiece& p = o.pieces[i];
    s << (i ? ", " : "") << R"({"name": ")" << p.name << R"(", "layer": "Clothes", "position": )" << Json(p.position)
      << R"(, "components": [{"type": "ClothesPartController", "objectID": ")" << engine::enumName(o.id)
      << R"("}, {"type": "BoxCollider", "center": )" << Json(p.center) << R"(, "size": )" << Json(p.size)
      << R"(}, {"type": "RigidBody", "mass": 1})";
    // connectedBody names another piece of the same outfit; the piece that starts a chain gets no
    // joint.
    if (!p.jointTo.empty()) s << R"(, {"type": "FixedJoint", "connectedBody": ")" << p.jointTo << R"("})";
    s << "]}";
  }
  s << "]}";
  return s.str();
}

inline const std::vector<FixtureOutfit>& FixtureOutfits() {
  using C = ClothesType;
  const engine::Vec3 o{0.0f};
  const FixturePiece head{"Head", "", o, o, {0.34f, 0.38f, 0.36f}};
  const FixturePiece foot{"FootRight", "", {-0.1f, 0.0f, 0.0f}, {0.0f, -0.045f, 0.0f}, {0.2f, 0.12f, 0.52f}};
  const FixturePiece footL{"FootLeft", "FootRight", {0.1f, 0.0f, 0.0f}, {0.0f, -0.045f, 0.0f}, {0.2f, 0.12f, 0.52f}};
  const engine::Vec3 leg{0.2f, 0.5f, 0.2f}, shin{0.18f, 0.42f, 0.18f}, box{0.33f, 0.32f, 0.33f};
  // Neighbouring boxes overlap slightly in height: the hips reach down to -0.16 and the upper legs
  // up to -0.15, the upper legs down to -0.65 and the shins up to -0.64.
  const std::vector<FixturePiece> legs{{"LowerBody", "", {0.0f, 0.0f, 0.0f}, o, box},
                                       {"UpperLegRight", "LowerBody", {-0.1f, -0.4f, 0.0f}, o, leg},
                                       {"UpperLegLeft", "LowerBody", {0.1f, -0.4f, 0.0f}, o, leg},
                                       {"LowerLegRight", "UpperLegRight", {-0.1f, -0.85f, 0.0f}, o, shin},
                                       {"LowerLegLeft", "UpperLegLeft", {0.1f, -0.85f, 0.0f}, o, shin}};
  // The suit is a copy, so the trousers keep a LowerBody without a joint.
  std::vector<FixturePiece> suit = legs;
  suit.insert(suit.begin(), {"MiddleBody", "", {0.0f, 0.3f, 0.0f}, o, box});
  // The insert moved LowerBody from index 0 to 1; it now hangs from MiddleBody, which starts the
  // suit's chain.
  suit[1].jointTo = "MiddleBody";
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const std::vector<FixtureOutfit> outfits{
      {"Helmet", ObjectID::MilitaryHelmet, C::Helmet, "20", "Metal", {head}},
      {"MedicalHelmet", ObjectID::MedicalHelmet, C::Helmet, "5", "Fabric", {head}},
      {"SantaHelmet", ObjectID::SantaClausHelmet, C::Helmet, "5", "Fabric", {head}},
      {"ClothHelmet", ObjectID::RockmanHelmet, C::Helmet, "0", "Metal", {head}},
      {"Vest",
       ObjectID::MilitaryVest,
       C::Armor,
       "30",
       "Metal",
       {{"UpperBody", "", {0.0f, 0.38f, 0.0f}, o, {0.33f, 0.45f, 0.33f}}, {"MiddleBody", "UpperBody", o, o, box}}},
      {"Gloves",
       ObjectID::SpacesuitArmor,
       C::Armor,
       "10",
       "Metal",
       {{"HandRight", "", {-0.1f, 0.0f, 0.0f}, o, {0.15f, 0.32f, 0.15f}},
        {"HandLeft", "HandRight", {0.1f, 0.0f, 0.0f}, o, {0.15f, 0.32f, 0.15f}}}},
      {"Trousers", ObjectID::MilitaryTrousers, C::Trousers, "10", "Fabric", legs},
      {"OtherTrousers", ObjectID::MedicalTrousers, C::Trousers, "10", "Fabric", legs},
      {"Suit", ObjectID::MusketeerSuit, C::Full, "10", "Concrete", suit},
      {"Boots", ObjectID::MilitaryBoots, C::Boots, "10", "Concrete", {foot, footL}},
  };
  return outfits;
}

// The game's item table without its rows for the fixture ids, then the fixture rows.
inline std::string ItemsWithOutfits() {
  std::istringstream game(ReadText(std::filesystem::path(TUMBLE_ASSETS_DIR) / "dataItems.csv"));
  std::ostringstream out;
  std::string line;
  while (std::getline(game, line)) {
    // The comma after the id makes the match exact, so an id that merely begins with a fixture's
    // id keeps its row.
    bool fixture = false;
    for (const FixtureOutfit& o : FixtureOutfits())
      fixture = fixture || line.starts_with(std::string(engine::enumName(o.id)) + ",");
    // The newline is added back even if the game's file lacks a last one, so the first fixture row
    // starts on its own line.
    if (!fixture) out << line << '\n';
  }
  // The helmet's row reads MilitaryHelmet,Fixture
  // Helmet,1,0,Clothes,,ClothesTests/Helmet,0,false,false,20,Metal,,, with the template path
  // lacking its .json ending.
  for (const FixtureOutfit& o : FixtureOutfits())
    out << engine::enumName(o.id) << ",Fixture " << o.path << ",1,0,Clothes,,ClothesTests/" << o.path
        << ",0,false,false," << o.health << "," << o.material << ",,,\n";
  return out.str();
}

// Keys are file paths under the asset root, such as ClothesTests/Helmet.json.
inline std::map<std::string, std::string> OutfitFiles() {
  std::map<std::string, std::string> files;
  for (const FixtureOutfit& o : FixtureOutfits()) files["ClothesTests/" + o.path + ".json"] = OutfitTemplate(o);
  return files;
}

struct ClothesTest : ::testing::Test {
  ClothesTest() {
    gameplay = w.scene.createObject("Gameplay")->addComponent<GameplayMgr>();
    hud = std::make_unique<FakeGameplayHud>(*gameplay);
  }
  // Takes the table's path, such as "Vest"; the default spot is 5 units along x from where Spawn
  // puts a human by default. Null if nothing was instantiated or it has no BaseClothes.
  BaseClothes* Outfit(const std::string& path, const engine::Vec3& at = {5.0f, 1.0f, 0.0f}) {
    engine::GameObject* o =
        engine::TemplateLibrary::of(w.scene).instantiate("ClothesTests/" + path, at, engine::identityQuat());
    return o ? o->getComponent<BaseClothes>() : nullptr;
  }
  // Looks under the outfit first, then in its dictPartClothes, which still finds a piece that is
  // no longer a child of the outfit. The outfit must not be null; an unknown name gives null.
  static ClothesPartController* Piece(BaseClothes* outfit, const char* name) {
    engine::GameObject* p = outfit->gameObject().findChild(name);
    if (!p)
      for (const auto& [key, piece] : outfit->dictPartClothes)
        if (piece && piece->name() == name) p = piece.get();
    return p ? p->getComponent<ClothesPartController>() : nullptr;
  }
  // The named part must exist, since the result of the lookup is used unchecked.
  static BaseBodyPartController* Part(HumanController* h, const char* name) {
    return HumanWorld::PartObject(h, name)->getComponent<BaseBodyPartController>();
  }

  // Members are built in this order: the asset root must be in use before the world creates its
  // data manager. They are destroyed in reverse, so the HUD goes before the scene that owns
  // gameplay. The empty second argument keeps the game's own tomato table.
  HumanAssets assets{ItemsWithOutfits(), {}, OutfitFiles()};
  HumanWorld w;
  GameplayMgr* gameplay = nullptr;
  std::unique_ptr<FakeGameplayHud> hud;
};

}  // namespace VelmoFramework::testing
