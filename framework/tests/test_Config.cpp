/*
 * Checks the game's constant tables, what they write into the engine, and the named settings with
 * their defaults. LayermaskConfig computes masks and the collision matrix on its own;
 * InstallLayers then copies layer names, collision rules, sorting layers and shader names into
 * engine tables shared by the whole process. Tests that ask the engine for a name therefore
 * install first, and some plant or reset state beforehand to prove that the install did the work.
 * One test reads the engine's source tree from disk. The settings tests read each default through
 * a typed getter and compare the converted result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/physics_layers.hpp"
#include "engine/render/material.hpp"
#include "engine/render/sorting.hpp"
#include "framework/GameConfig.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/MaterialConfig.hpp"
#include "framework/RemoteConfigMgr.hpp"
#include "framework/ShadeConfig.hpp"
#include "framework/SortingLayerConfig.hpp"
#include "framework/TagConfig.hpp"

using namespace VelmoFramework;

namespace {

// True if the named layer's bit is set in the mask. LayerOf gives a negative number for an unknown
// name, and testing that first avoids a negative shift, which is undefined. An unknown name
// therefore reads as not in the mask.
bool hasLayer(std::uint32_t mask, std::string_view name) {
  const int l = LayermaskConfig::LayerOf(name);
  return l >= 0 && (mask >> l & 1u) != 0;
}

}  // namespace

// --- GameConfig ------------------------------------------------------------------------

TEST(GameConfig, MultipleSelectionShowsTheHighestRankedMenu) {
  struct Case {
    std::vector<CategoryItemType> selected;
    std::optional<CategoryItemType> menu;
  };
  using C = CategoryItemType;
  // The menu is that of the selected category with the highest rank, whatever the order of
  // selection. No ranked category at all, or an empty selection, gives no menu.
  const Case cases[] = {
      {{C::Living, C::Stabbing}, C::Living},        // a human and a sword: 8 beats 6
      {{C::Stabbing, C::Living}, C::Living},        // order does not matter
      {{C::Explosive, C::Material}, C::Explosive},  // a bomb and a wooden box: 5 beats 0
      {{C::FireArm, C::Stabbing, C::Clothes}, C::FireArm},
      {{C::Power, C::Material}, C::Material},  // unranked categories are skipped
      {{C::Tool, C::Weather}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameConfig::MenuCategoryOf(c.selected), c.menu);
  }
  // Rank 0 is a real rank and differs from having none: that is why Material still wins over the
  // unranked Power in the cases above.
  EXPECT_EQ(GameConfig::PriorityOfCategory(C::Material), 0);
  EXPECT_EQ(GameConfig::PriorityOfCategory(C::Living), 8);
  EXPECT_EQ(GameConfig::PriorityOfCategory(C::Power), std::nullopt);
}

TEST(GameConfig, ActionListsByCategory) {
  using C = CategoryItemType;
  // These categories have no actions of either kind; the lookup must answer with an empty list.
  for (const C c : {C::Power, C::Tool, C::Weather}) {
    SCOPED_TRACE(std::string(engine::enumName(c)));
    EXPECT_TRUE(GameConfig::ActionsOfCategory(c).empty());
    EXPECT_TRUE(GameConfig::MiniActionsOfCategory(c).empty());
  }
  // Runs over the whole enumeration, so a category added later is held to the same rules without
  // touching this test.
  for (const C c : engine::enumValues<C>()) {
    SCOPED_TRACE(std::string(engine::enumName(c)));
    const auto full = GameConfig::ActionsOfCategory(c);
    const auto mini = GameConfig::MiniActionsOfCategory(c);
    // A category has both a full and a mini list or neither.
    EXPECT_EQ(full.empty(), mini.empty());
    for (const auto list : {full, mini}) {
      // Record and Crawl are action types that no category may offer in either list.
      EXPECT_EQ(std::count(list.begin(), list.end(), ActionObjectType::Record), 0);
      EXPECT_EQ(std::count(list.begin(), list.end(), ActionObjectType::Crawl), 0);
      // The set drops repeats, so equal sizes mean that no action is listed twice.
      const std::set<ActionObjectType> unique(list.begin(), list.end());
      EXPECT_EQ(unique.size(), list.size());
    }
  }
  // The lookups hand out the static lists themselves, not copies.
  EXPECT_EQ(GameConfig::ActionsOfCategory(C::Living).data(), GameConfig::actionLiving.data());
  EXPECT_EQ(GameConfig::MiniActionsOfCategory(C::Mechanics).data(), GameConfig::miniActionMechanics.data());
  // Spot checks of order and length.
  ASSERT_EQ(GameConfig::actionLiving.size(), 13u);
  // The size check above comes first because these lines index into the list.
  EXPECT_EQ(GameConfig::actionLiving[2], ActionObjectType::Controll);
  EXPECT_EQ(GameConfig::actionLiving.back(), ActionObjectType::CleanAnim);
  EXPECT_EQ(GameConfig::actionFireArm[1], ActionObjectType::AutoAim);
  EXPECT_EQ(GameConfig::miniActionFireArm.back(), ActionObjectType::QuickHoldWeapon);
  EXPECT_EQ(GameConfig::actionMaterial.front(), ActionObjectType::Freeze);
}

TEST(GameConfig, TutorialTextsAreExact) {
  // Shown to the player as written, typos included.
  struct Case {
    TutorialType type;
    std::string_view text;
  };
  using T = TutorialType;
  const Case cases[] = {
      {T::DropItem, "Select item and tap to drop object"},
      {T::HoldAndUseMiniBar, "Hold the item and use mini action"},
      {T::ShowMenuAction, "Double tap to character/item show menu action"},
      {T::HumanHoldWeapon, "Double tap to character/item and click active"},
      {T::MultilSelect, "Hold in 0.5s and drag to select multil object"},
      {T::HumanAutoAttack, "Double tap to character and click Auto attack"},
      {T::UseConnectTool, "Create links by selecting wire and pointing at items"},
      {T::ResizeObject, "Double tap to character/item and click resize"},
      {T::UsePower, "Choose power and click on map to use"},
      {T::ActiveSyringe, "Move syringe nearby tomato man and active to fly target"},
      {T::WearClothes, "Move clothes trigger human to wear it"},
      {T::UseYonduArrow, "Human can hold and active it to attack other living."},
  };
  // Ties the table to the enumeration: a new tutorial type without a row here fails at once and is
  // not left unchecked.
  ASSERT_EQ(std::size(cases), engine::enumCount<TutorialType>());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(engine::enumName(c.type)));
    EXPECT_EQ(GameConfig::DescriptionTutorial(c.type), c.text);
  }
  // One past the twelve types above: a value without a text gives an empty string and does not
  // throw.
  EXPECT_EQ(GameConfig::DescriptionTutorial(static_cast<TutorialType>(12)), "");
}

TEST(GameConfig, ColoursAndGrid) {
  EXPECT_FLOAT_EQ(GameConfig::ColorHighlightYellow.r, 1.0f);
  EXPECT_FLOAT_EQ(GameConfig::ColorHighlightYellow.b, 0.0f);
  // Channels are floats from 0 to 1 made from 8-bit values, so 50 becomes about 0.196. The
  // comparison allows for rounding in that division.
  EXPECT_FLOAT_EQ(GameConfig::ColorHighlightYellow.a, 50.0f / 255.0f);
  EXPECT_FLOAT_EQ(GameConfig::ColorHighlightBlue.g, 104.0f / 255.0f);
  EXPECT_FLOAT_EQ(GameConfig::ColorHighlightBlue.a, 90.0f / 255.0f);
  EXPECT_EQ(GameConfig::ColorOffBloom, engine::Color32(222, 222, 222, 255));

  // Eight distinct neighbours, never the cell itself; the visiting order is fixed.
  std::set<std::pair<int, int>> seen;
  for (const auto& d : GameConfig::IndexsAroundTile) {
    // Each offset lies in the 3 by 3 block around the cell and is not its centre, which leaves
    // eight possible values. Eight distinct ones in the set therefore mean that no neighbour is
    // missing.
    EXPECT_TRUE(d.x >= -1 && d.x <= 1 && d.y >= -1 && d.y <= 1);
    EXPECT_FALSE(d.x == 0 && d.y == 0);
    seen.insert({d.x, d.y});
  }
  EXPECT_EQ(seen.size(), 8u);
  // The set above loses the order, so a few positions are pinned here: the first, the fourth and
  // the last.
  EXPECT_EQ(GameConfig::IndexsAroundTile.front(), engine::Vec2i(-1, 1));
  EXPECT_EQ(GameConfig::IndexsAroundTile[3], engine::Vec2i(1, 1));
  EXPECT_EQ(GameConfig::IndexsAroundTile.back(), engine::Vec2i(0, 1));

  EXPECT_EQ(GameConfig::OriginScreenResolution, engine::Vec2(1100.0f, 600.0f));
  EXPECT_EQ(GameConfig::MaxSizeIconMod, engine::Vec2i(256, 256));
  EXPECT_EQ(GameConfig::MaxSizeItemMod, engine::Vec2i(64, 64));
  // The rating link resolves to the Android one, in line with the platform record tested at the
  // end.
  EXPECT_EQ(GameConfig::LinkRateGame(), GameConfig::LINK_RATE_ANDROID);
  EXPECT_EQ(GameConfig::ModExtension, "tumblemob");
}

// --- Layers ----------------------------------------------------------------------------

TEST(LayermaskConfig, MasksHoldTheirLayers) {
  EXPECT_TRUE(hasLayer(LayermaskConfig::maskCheckSpawn, "Ground"));
  EXPECT_FALSE(hasLayer(LayermaskConfig::maskCanSelect, "Ground"));
  // Spawning is checked against everything selectable plus the ground. Both masks must change
  // together, or the spawn check would miss a layer that can be selected.
  EXPECT_EQ(LayermaskConfig::maskCheckSpawn, LayermaskConfig::maskCanSelect | LayermaskConfig::maskGround);
  // The count catches a layer added or lost by accident; the name checks catch one layer swapped
  // for another. The same 21 names are spelled out in InstallWritesTheEngineTable.
  EXPECT_EQ(std::popcount(LayermaskConfig::maskCanSelect), 21);
  EXPECT_TRUE(hasLayer(LayermaskConfig::maskCanSelect, "Clothes"));
  EXPECT_TRUE(hasLayer(LayermaskConfig::maskCanSelect, "Human13"));
  EXPECT_FALSE(hasLayer(LayermaskConfig::maskCanSelect, "BodyPart"));

  EXPECT_EQ(std::popcount(LayermaskConfig::maskHumanAndWeapon), 17);
  EXPECT_FALSE(hasLayer(LayermaskConfig::maskHumanAndWeapon, "Human13"));
  EXPECT_FALSE(hasLayer(LayermaskConfig::maskHumanAndWeapon, "InsideBody"));
  EXPECT_TRUE(hasLayer(LayermaskConfig::maskHumanAndWeapon, "Human12"));
  EXPECT_TRUE(hasLayer(LayermaskConfig::maskHumanAndWeapon, "TeamYellow"));

  EXPECT_EQ(LayermaskConfig::maskDefaultAndUI, LayermaskConfig::maskDefault | LayermaskConfig::maskUI);
  for (const auto m : {LayermaskConfig::maskDefault, LayermaskConfig::maskUI, LayermaskConfig::maskWater,
                       LayermaskConfig::maskGround, LayermaskConfig::maskWeapon, LayermaskConfig::maskHuman}) {
    // Exactly one bit each. A misspelt name would give zero bits, since unknown names add nothing
    // to a mask.
    EXPECT_EQ(std::popcount(m), 1);
  }
  // An unknown name adds nothing.
  EXPECT_EQ(LayermaskConfig::MaskOf({"Ground", "NoSuchLayer"}), LayermaskConfig::maskGround);
}

TEST(LayermaskConfig, AllLayerNamesInOrder) {
  const auto& names = LayermaskConfig::AllLayerNames;
  const std::vector<std::string_view> expected{
      "Ground",     "Human",         "Human1",  "Human2",    "Human3",     "Human4",  "Human5",  "Human6",
      "Human7",     "Human8",        "Human9",  "Human10",   "Human11",    "Human12", "Human13", "Weapon",
      "InsideBody", "TriggerGround", "TeamRed", "TeamGreen", "TeamYellow", "BodyPart"};
  // Copied into a vector so that one comparison covers length, content and order.
  EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
  const std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  // Each listed name must also be in the layer table; otherwise LayerOf returns a negative number.
  for (const auto n : names) EXPECT_GE(LayermaskConfig::LayerOf(n), 0) << n;
}

TEST(LayermaskConfig, TeamLayersFollowTeamOrder) {
  const auto& teams = LayermaskConfig::layerTeamHuman;
  // The array is indexed by the numeric value of the team, so reordering TeamLivingType without
  // reordering the array would put living things on another team's layer.
  EXPECT_EQ(teams[engine::toUnderlying(TeamLivingType::Red)], LayermaskConfig::LayerOf("TeamRed"));
  EXPECT_EQ(teams[engine::toUnderlying(TeamLivingType::Green)], LayermaskConfig::LayerOf("TeamGreen"));
  EXPECT_EQ(teams[engine::toUnderlying(TeamLivingType::Yellow)], LayermaskConfig::LayerOf("TeamYellow"));
}

TEST(LayermaskConfig, InstallWritesTheEngineTable) {
  // Plants a name on a number the game does not use. The check that layer 30 is empty afterwards
  // shows that installing replaces the whole table and does not just add its own names.
  engine::Layers::set(30, "Leftover");
  LayermaskConfig::InstallLayers();
  for (const auto& e : LayermaskConfig::LayerTable()) {
    EXPECT_EQ(engine::Layers::nameToLayer(e.name), e.number) << e.name;
  }
  EXPECT_EQ(engine::Layers::layerToName(30), "");
  // Masks built by the engine from names agree with the compile-time ones.
  EXPECT_EQ(
      engine::Layers::mask({"Human",   "Weapon",  "InsideBody",    "Human1",  "Human2",    "Human3",     "Human4",
                            "Human5",  "Human6",  "Human7",        "Human8",  "Human9",    "Human10",    "Human11",
                            "Human12", "Human13", "TriggerGround", "TeamRed", "TeamGreen", "TeamYellow", "Clothes"}),
      LayermaskConfig::maskCanSelect);
  // Looks up the named constants through the engine, so a constant whose text drifts from the
  // layer table is caught here and not at the first failed lookup in play.
  for (const auto name :
       {LayermaskConfig::Layer_Default, LayermaskConfig::Layer_UI, LayermaskConfig::Layer_NoTrigger,
        LayermaskConfig::Layer_TriggerGround, LayermaskConfig::Layer_Ground, LayermaskConfig::Layer_Human,
        LayermaskConfig::Layer_Human13, LayermaskConfig::Layer_Weapon, LayermaskConfig::Layer_WeaponInside,
        LayermaskConfig::Layer_TeamRed, LayermaskConfig::Layer_TeamGreen, LayermaskConfig::Layer_TeamYellow,
        LayermaskConfig::Layer_Clothes, LayermaskConfig::Layer_Water, LayermaskConfig::Layer_BodyPart}) {
    EXPECT_GE(engine::Layers::nameToLayer(name), 0) << name;
  }
  // Installing twice changes nothing.
  LayermaskConfig::InstallLayers();
  // The numbers must stay fixed, since masks hold bit positions and not names. 27 is the highest
  // one in use; 28 to 31 are the free ones checked in the collision matrix test.
  EXPECT_EQ(engine::Layers::nameToLayer("Human13"), 27);
}

TEST(LayermaskConfig, GameCollisionMatrixKeepsEveryRule) {
  const engine::CollisionMatrix m = LayermaskConfig::GameCollisionMatrix();
  // Collision must not depend on which layer is named first. With symmetry proven, each pair below
  // needs only one of its two orders.
  EXPECT_TRUE(m.symmetric());
  // One pair of layer names and whether they collide. The rows are grouped by rule, with samples
  // from both sides of each rule, not the full matrix.
  struct Row {
    std::string_view a, b;
    bool collide;
  } rows[] = {
      // Default: everything but the UI.
      {"Default", "Default", true},
      {"Default", "UI", false},
      {"Default", "Water", true},
      {"Default", "Human13", true},
      {"Default", "NoTriggerAll", true},
      // IgnoreRaycast: everything but the UI, water, NoTriggerAll and itself.
      {"IgnoreRaycast", "Water", false},
      {"IgnoreRaycast", "NoTriggerAll", false},
      {"IgnoreRaycast", "IgnoreRaycast", false},
      {"IgnoreRaycast", "UI", false},
      {"IgnoreRaycast", "Human1", true},
      {"IgnoreRaycast", "InsideBody", true},
      // UI: nothing.
      {"UI", "UI", false},
      {"UI", "Ground", false},
      {"UI", "Human", false},
      // NoTriggerAll: Default and the ground only.
      {"NoTriggerAll", "Ground", true},
      {"NoTriggerAll", "BodyPart", false},
      {"NoTriggerAll", "NoTriggerAll", false},
      {"NoTriggerAll", "TriggerGround", false},
      // TriggerGround: Default, the ground and IgnoreRaycast.
      {"TriggerGround", "IgnoreRaycast", true},
      {"TriggerGround", "Ground", true},
      {"TriggerGround", "Weapon", false},
      {"TriggerGround", "TriggerGround", false},
      {"TriggerGround", "Human", false},
      // Ground: everything but the UI and water.
      {"Ground", "Water", false},
      {"Ground", "Ground", true},
      {"Ground", "Clothes", true},
      {"Ground", "TeamYellow", true},
      // Water: Default, the items, InsideBody, the teams and the humans.
      {"Water", "Human", true},
      {"Water", "Water", false},
      {"Water", "Weapon", true},
      {"Water", "InsideBody", true},
      {"Water", "TeamGreen", true},
      // Items: Default, IgnoreRaycast, the ground, water, each other, the teams and humans.
      {"Weapon", "InsideBody", false},
      {"Weapon", "Weapon", true},
      {"Clothes", "BodyPart", true},
      {"BodyPart", "TeamRed", true},
      {"Clothes", "Human7", true},
      // InsideBody: Default, IgnoreRaycast, the ground and water.
      {"InsideBody", "Water", true},
      {"InsideBody", "InsideBody", false},
      {"InsideBody", "Human", false},
      {"InsideBody", "TeamRed", false},
      // Teams: what the living meet, not their own team.
      {"TeamRed", "TeamRed", false},
      {"TeamGreen", "TeamGreen", false},
      {"TeamRed", "TeamGreen", true},
      {"TeamRed", "Human1", true},
      {"TeamYellow", "Clothes", true},
      // Humans: what the living meet, not their own layer.
      {"Human3", "Human3", false},
      {"Human3", "Human4", true},
      {"Human", "Human", false},
      {"Human13", "Human13", false},
      {"Human", "Clothes", true},
      {"Human", "NoTriggerAll", false},
  };
  for (const Row& r : rows) {
    // Names the pair in the failure output, as the numbers alone would say little.
    SCOPED_TRACE(std::string(r.a) + " / " + std::string(r.b));
    EXPECT_EQ(m.collides(LayermaskConfig::LayerOf(r.a), LayermaskConfig::LayerOf(r.b)), r.collide);
  }
  // The free numbers meet what everything-but rules give them: Default, IgnoreRaycast, Ground.
  for (int free = 28; free < 32; ++free) {
    // The whole row is compared, so the unnamed layers must also not collide with each other or
    // with themselves. An object left on such a number still lands on the ground.
    EXPECT_EQ(m.row(free), LayermaskConfig::MaskOf({"Default", "IgnoreRaycast", "Ground"})) << free;
  }
}

TEST(LayermaskConfig, InstallSetsEveryEngineTable) {
  // Clears what earlier tests may have installed, since these tables live as long as the process.
  // Without the resets the checks below could pass on old state.
  engine::PhysicsLayers::reset();
  engine::SortingLayers::reset();
  engine::Shader::setAliases({});
  LayermaskConfig::InstallLayers();
  EXPECT_EQ(engine::PhysicsLayers::matrix(), LayermaskConfig::GameCollisionMatrix());
  // Together these two lines say that the query mask is all layers except IgnoreRaycast: the first
  // shows that its bit is clear, the second that no other bit is.
  EXPECT_EQ(engine::PhysicsLayers::queryMask() & LayermaskConfig::MaskOf({"IgnoreRaycast"}), 0u);
  EXPECT_EQ(engine::PhysicsLayers::queryMask() | LayermaskConfig::MaskOf({"IgnoreRaycast"}), engine::kAllLayers);
  const auto& bands = engine::SortingLayers::all();
  // Must hold before the loop, which indexes both lists with the same number. Order matters here,
  // because it decides what is drawn over what.
  ASSERT_EQ(bands.size(), SortingLayerConfig::DrawOrder.size());
  for (std::size_t i = 0; i < bands.size(); ++i) EXPECT_EQ(bands[i], SortingLayerConfig::DrawOrder[i]);
  for (const auto& [name, kind] : MaterialConfig::ShaderNames) {
    const engine::Shader* s = engine::Shader::find(name);
    // Stops before the pointer is read on the next line; find gives null for a name the engine
    // does not know.
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->kind, kind) << name;
  }
}

// --- Other name tables ------------------------------------------------------------------

TEST(NameTables, EngineKnowsEveryNameOnceInstalled) {
  // Installs again so that the test also passes when run alone, without depending on the order of
  // tests.
  LayermaskConfig::InstallLayers();
  for (const auto n : {SortingLayerConfig::Layer_Default, SortingLayerConfig::Layer_Human,
                       SortingLayerConfig::Layer_Object, SortingLayerConfig::Layer_Effect}) {
    EXPECT_TRUE(engine::SortingLayers::exists(n)) << n;
  }
  for (const auto n : {ShadeConfig::shader_legacy_diffuse, ShadeConfig::shader_legacy_transparent_diffuse,
                       ShadeConfig::shader_meshUI, ShadeConfig::shader_portal, ShadeConfig::shader_back}) {
    EXPECT_NE(engine::Shader::find(n), nullptr) << n;
  }
  EXPECT_EQ(TagConfig::Untagged, "Untagged");
  EXPECT_EQ(TagConfig::IgnoreChangeLayer, "IgnoreChangeLayer");
  // The path is spelled differently from the enumerator, so it cannot be derived from the name and
  // has to come from the table.
  EXPECT_EQ(MaterialConfig::PathOf(MaterialName::GrayScale), "Grayscale");
  // A number without a material gives an empty path and not an error.
  EXPECT_EQ(MaterialConfig::PathOf(static_cast<MaterialName>(1)), "");
}

// The engine keeps no game vocabulary: no file under engine/ quotes a game layer, tag,
// sorting layer or shader name (the engine's own "Default" and "Untagged" aside).
TEST(NameTables, NoEngineFileQuotesAGameName) {
  // Collects names from the config tables themselves, so a layer, sorting layer or shader added
  // there is covered without a change here. Tags have no such table and are listed by hand: a new
  // tag must be added below.
  std::set<std::string_view> names;
  for (const auto& e : LayermaskConfig::LayerTable()) names.insert(e.name);
  for (const auto n : SortingLayerConfig::DrawOrder) names.insert(n);
  for (const auto& [n, kind] : MaterialConfig::ShaderNames) names.insert(n);
  for (const auto n : {TagConfig::BodyPart, TagConfig::Blade, TagConfig::Ground, TagConfig::Saw, TagConfig::Bloom,
                       TagConfig::Water, TagConfig::Acid, TagConfig::Lava, TagConfig::Chair, TagConfig::Sheep,
                       TagConfig::Gate, TagConfig::IgnoreChangeLayer, TagConfig::IgnoreGetChild}) {
    names.insert(n);
  }
  // "Default" comes in with the layer and sorting tables and must go out again, as the engine uses
  // that word itself. "Untagged" needs no such step because it is not among the tags added above.
  names.erase("Default");
  // The engine directory is found as a neighbour of the assets directory, so the test needs the
  // source tree on disk when it runs.
  const std::filesystem::path engineDir = std::filesystem::path(TUMBLE_ASSETS_DIR).parent_path() / "engine";
  ASSERT_TRUE(std::filesystem::is_directory(engineDir)) << engineDir;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(engineDir)) {
    // The walk also returns directories, which cannot be read as text.
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps the bytes as they are, with no line end conversion on any platform.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    for (const auto n : names) {
      // The quotes are part of the search, so only a whole string literal counts: "Ground" is a
      // hit, while the bare word in a comment or inside a longer string is not. The walk goes into
      // subdirectories, so tests kept under engine/ must follow the rule too.
      EXPECT_EQ(text.find("\"" + std::string(n) + "\""), std::string::npos) << entry.path() << " names \"" << n << "\"";
    }
  }
  // Guards against a check that passes because it found almost nothing to read, for instance after
  // the directory has moved.
  EXPECT_GT(files, 100);
}

// --- Named settings ----------------------------------------------------------------------

TEST(RemoteConfigMgr, InterDelayConvertsLikeTheGeneralConversion) {
  // One stored default, 60, asked for as each of the five supported types.
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<int>(RemoteKey::InterDelay), 60);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<std::int64_t>(RemoteKey::InterDelay), 60);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<double>(RemoteKey::InterDelay), 60.0);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::InterDelay), 60.0f);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::InterDelay), "60");
  // Outside the five types: the zero value.
  EXPECT_FALSE(RemoteConfigMgr::GetValueRemoteConfig<bool>(RemoteKey::InterDelay));
  // Unsupported types do not throw and do not convert: unsigned gives 0 and not 60. A caller that
  // picks such a type gets no other sign of it.
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<unsigned>(RemoteKey::InterDelay), 0u);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<const char*>(RemoteKey::InterDelay), nullptr);
}

TEST(RemoteConfigMgr, DefaultsAsTheCallersReadThem) {
  // The number defaults to minus one; read as a string below it is "-1", without a decimal part.
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<double>(RemoteKey::OffAdsMenuAction), -1.0);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<double>(RemoteKey::ShowNewMenuAction), -1.0);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::TimeplayInSessionShowrate), 60.0f);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::TotalTimeplayShowrate), 30.0f);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<int>(RemoteKey::RateLimit), 30);
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::RateLimit), "30");
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::OffAdsMenuAction), "-1");
  // An empty default is fine as a string, but asking for it as a number throws, as the test on
  // unconvertible defaults shows.
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::HideItemAndroid), "");
  EXPECT_EQ(RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::HideItemIOS), "");
}

TEST(RemoteConfigMgr, NewItemsListsTwentyEightItemNames) {
  const auto& dict = RemoteConfigMgr::dictKeysRemoteConfig();
  // Keys in the dictionary are unique, so a size equal to the enumeration's means that each
  // declared key has an entry.
  ASSERT_EQ(dict.size(), engine::enumCount<RemoteKey>());
  // The remote name is its own text and may differ from the enumerator: NewItem is stored as
  // "NewItems". Deriving one from the other would ask for the wrong setting.
  EXPECT_EQ(dict.at(RemoteKey::NewItem).remoteName, "NewItems");
  EXPECT_EQ(dict.at(RemoteKey::InterDelay).remoteName, "InterDelay");

  const std::string text = RemoteConfigMgr::GetValueRemoteConfig<std::string>(RemoteKey::NewItem);
  const auto pieces = engine::split(text, ',');
  // Fixes the count before the fourteenth entry is read by index below.
  ASSERT_EQ(pieces.size(), 28u);
  // Each piece must be an exact ObjectID name. A blank after a comma or an item renamed only in
  // the enumeration would fail here, and the message prints the piece.
  for (const auto p : pieces) EXPECT_TRUE(engine::enumFromName<ObjectID>(p).has_value()) << p;
  EXPECT_EQ(pieces.front(), "TitanSonar");
  EXPECT_EQ(pieces[13], "PizzaCutBomb");
  EXPECT_EQ(pieces.back(), "TankM1128");
}

TEST(RemoteConfigMgr, UnconvertibleDefaultsAndUnknownKeysThrow) {
  // A list of item names is no number, so the getter throws and does not fall back to zero. That
  // differs from an unsupported type, which quietly gives the zero value.
  EXPECT_THROW(RemoteConfigMgr::GetValueRemoteConfig<int>(RemoteKey::NewItem), RemoteConfigError);
  EXPECT_THROW(RemoteConfigMgr::GetValueRemoteConfig<double>(RemoteKey::NewItem), RemoteConfigError);
  EXPECT_THROW(RemoteConfigMgr::GetValueRemoteConfig<int>(RemoteKey::HideItemAndroid), RemoteConfigError);
  // A key outside the enumeration has no entry and raises the same error type, so callers need
  // only one handler.
  EXPECT_THROW(RemoteConfigMgr::GetValueRemoteConfig<int>(static_cast<RemoteKey>(99)), RemoteConfigError);
  // Written out by hand because EXPECT_THROW cannot look at the message. FAIL is reached only if
  // nothing was thrown.
  try {
    RemoteConfigMgr::GetValueRemoteConfig<float>(RemoteKey::NewItem);
    FAIL() << "no exception";
  } catch (const RemoteConfigError& e) {
    // The message must carry the remote name in quotes, so a log line tells which setting was
    // wrong.
    EXPECT_NE(std::string(e.what()).find("\"NewItems\""), std::string::npos) << e.what();
  }
}

TEST(RemoteConfigMgr, PlatformRecordIsAndroidWithDefaults) {
  // No load call is needed first: the values below show that construction already fills in the
  // defaults.
  RemoteConfigMgr mgr;
  const auto& c = mgr.GetConfigPlatform();
  // Compares addresses, so the getter must return the Android record itself. A copy would miss
  // later changes to it, such as the reload at the end of this test.
  EXPECT_EQ(&c, &mgr.Android_config);
  EXPECT_EQ(c.ads_show_banner, 1);
  EXPECT_EQ(c.ads_show_inter, 1);
  EXPECT_EQ(c.ads_show_native, 1);
  EXPECT_EQ(c.ads_show_reward, 1);
  EXPECT_EQ(c.inter_delay, 60);
  EXPECT_EQ(c.inter_start, 0);
  EXPECT_EQ(c.banner_reload, 0);
  EXPECT_EQ(c.ads_inter, "");
  // Both platforms start from the same defaults, although only the Android record is handed out.
  EXPECT_EQ(mgr.Ios_config, mgr.Android_config);
  // A fresh record is all zero and empty until the defaults are loaded.
  const RemoteConfigMgr::ModelConfigGameServer blank;
  EXPECT_EQ(blank.ads_show_inter, 0);
  EXPECT_EQ(blank.inter_delay, 0);
  // Wipes the record so that the next call has something to restore. Without this the last check
  // would pass on the values set by the constructor.
  mgr.Android_config = blank;
  mgr.LoadDefaultConfig();
  EXPECT_EQ(mgr.GetConfigPlatform().ads_show_inter, 1);
}
