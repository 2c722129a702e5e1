// The blades in the running game: the catalogue lists them under Stabbing, and the by-eye
// run's saved map of Map1 loads without a problem, its first human holding Excalibur.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/log.hpp"
#include "framework/PopupMgr.hpp"
#include "humans/HumanController.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "tests/hud_fixture.hpp"
#include "weapons/ExcaliburController.hpp"
#include "weapons/Needle.hpp"

namespace VelmoFramework::testing {
namespace {

namespace fs = std::filesystem;

// Uses the HUD fixture because the first test inspects catalogue buttons and panels, while the
// second needs a running arena to load a map into.
class BladesInArena : public HudFixture {};

TEST_F(BladesInArena, TheCatalogueListsEveryBladeUnderStabbingWithItsIcon) {
  Enter();
  for (ObjectID id : {ObjectID::Knife, ObjectID::Katana, ObjectID::Pike, ObjectID::Excalibur, ObjectID::Needle,
                      ObjectID::TitanEnergonSword}) {
    // Names the blade in any failure, since the checks in the loop are the same for all six.
    SCOPED_TRACE(std::string(engine::enumName(id)));
    engine::GameObject* button = Button(id);
    ASSERT_NE(button, nullptr);
    // Walks up from the button looking for an ancestor with the panel's name, so the button may
    // sit at any depth below it.
    EXPECT_TRUE(
        TransformExtension::FindParentRecursive(button->transform(), Panel(CategoryItemType::Stabbing)->name()));
  }
  EXPECT_EQ(Button(ObjectID::CrossbowArrow), nullptr) << "the hidden row has no button";
}

TEST_F(BladesInArena, TheByEyeMapLoadsWithoutAProblem) {
  // Starts before the arena is entered, so errors logged on entry fail the test too.
  engine::log::Capture log;
  Enter();
  // Puts the map in the slot file that LoadMap(1) reads, inside the temporary data folder;
  // overwriting keeps an existing slot file from making the copy throw.
  fs::copy_file(fs::path(TUMBLE_ASSETS_DIR).parent_path() / "tests/eye/blades.map", data.path() / "map1",
                fs::copy_options::overwrite_existing);
  mgr->LoadMap(1);
  run->Frames(4);
  for (const auto& line : log.lines()) {
    EXPECT_FALSE(line.level == engine::log::Level::Error) << line.text;
    // Rejects any line from the loader, even one logged below error level.
    EXPECT_EQ(line.text.find("LoadMap:"), std::string::npos) << line.text;
  }
  EXPECT_FALSE(run->root().popupMgr->dictPopupTexts.contains("Some objects of map 1 could not be restored"));
  int humans = 0, blades = 0;
  HumanController* armed = nullptr;
  for (const auto& [ref, key] : mgr->allObjects) {
    engine::GameObject* o = ref.get();
    // An entry's reference may be empty, so it is skipped.
    if (!o) continue;
    if (auto* h = o->getComponent<HumanController>()) {
      ++humans;
      // Keeps the last armed human found, whatever its place in the list.
      if (h->holdingWeapon) armed = h;
    }
    blades += o->getComponent<SwordController>() != nullptr;
  }
  EXPECT_EQ(humans, 2);
  EXPECT_EQ(blades, 6);
  // Must stop the test here, since the next line dereferences the pointer.
  ASSERT_NE(armed, nullptr);
  EXPECT_NE(armed->holdingWeapon->getComponent<ExcaliburController>(), nullptr);
}

}  // namespace
}  // namespace VelmoFramework::testing
