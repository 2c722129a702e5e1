#pragma once
// A button of a new-item strip: it stands for one item and shows the "new" tag while that
// item is new. The strips build one per new item from "UI/newItemPrefab".
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class NewItemUI : public engine::Component {
 public:
  ObjectID objectID = ObjectID::None;
  engine::Ref<engine::GameObject> tagnew;

  // Stores the item, shows "tagnew" exactly while the item is new and binds the click.
  void SetUp(ObjectID id);
  // The click: the item's tab opens in the HUD and the item is chosen there.
  void OnClick();
  // The preferences and the new-item setting both say so.
  static bool IsNewItem(ObjectID id);

  void onCreate() override;

 private:
  bool clickBound = false;
};

}  // namespace VelmoFramework
