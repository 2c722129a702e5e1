#include "ui/NewItemUI.hpp"

#include "engine/ui/widgets.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/TransformExtension.hpp"
#include "framework/UIMgr.hpp"
#include "ui/UIGameplay.hpp"

namespace VelmoFramework {

void NewItemUI::onCreate() {
  if (engine::Transform* t = TransformExtension::FindTransformRecursive(transform(), "tagnew"))
    tagnew = engine::Ref<engine::GameObject>(&t->gameObject());
}

bool NewItemUI::IsNewItem(ObjectID id) {
  const GameMgr* root = GameMgr::instance();
  return PrefsMgr::IsNewItem(id) && root && root->gameDataMgr && root->gameDataMgr->IsNewItem(id);
}

void NewItemUI::SetUp(ObjectID id) {
  objectID = id;
  if (!tagnew) onCreate();  // built under an inactive strip: not created yet
  if (tagnew) tagnew->setActive(IsNewItem(id));
  if (clickBound) return;
  auto* button = gameObject().getComponent<engine::Button>();
  if (!button) return;
  clickBound = true;
  button->addListener([this] { OnClick(); });
}

// Opens the item's tab in the HUD and chooses the item there, as a tap on the tab and then
// on its catalogue button would; nothing before the HUD was first shown.
void NewItemUI::OnClick() {
  GameMgr* root = GameMgr::instance();
  if (!root || !root->uiMgr || !root->gameDataMgr) return;
  UIGameplay* hud = root->uiMgr->uiGameplay.get();
  if (!hud) return;
  const CategoryItemType category = root->gameDataMgr->GetCategoryWeapon(objectID);
  hud->OnClickTab(category, false);
  hud->OnClickItem(category, objectID);
}

}  // namespace VelmoFramework
