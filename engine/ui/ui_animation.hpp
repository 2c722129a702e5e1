#pragma once
// Animator properties of widgets, so clips can fade and move UI: "color.r|g|b|a" and
// "alpha" of an Image or Text, "alpha" of a CanvasGroup (tried before a graphic's, so a
// clip on a group fades its whole subtree), "anchoredPosition.x|y" and "sizeDelta.x|y" of
// a RectTransform. registerUiTypes() calls it; calls after the first do nothing.
namespace engine {

void registerUiAnimationBindings();

}  // namespace engine
