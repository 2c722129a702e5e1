/*
 * Makes a page's step available to the engine's reflection as "tutType".
 */
#include "ui/ItemUITutorialType.hpp"

namespace VelmoFramework {

void ItemUITutorialType::reflect(engine::Reflector<ItemUITutorialType>& r) {
  r.field("tutType", &ItemUITutorialType::tutType);
}

}  // namespace VelmoFramework
