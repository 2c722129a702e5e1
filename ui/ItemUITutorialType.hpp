#pragma once
// The mark of a tutorial page: which step the page shows. The tutorial screen reads it from
// every page of its carousel when it is created.
#include "engine/core/object.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class ItemUITutorialType : public engine::Component {
 public:
  static void reflect(engine::Reflector<ItemUITutorialType>& r);
  TutorialType tutType = TutorialType::DropItem;
};

}  // namespace VelmoFramework
