#include "ui/NewItemUI.hpp"

#include "framework/GameDataMgr.hpp"
#include "framework/GameMgr.hpp"
#include "framework/PrefsMgr.hpp"
#include "framework/TransformExtension.hpp"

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
}

}  // namespace VelmoFramework
