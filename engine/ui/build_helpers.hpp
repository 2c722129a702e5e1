#pragma once
// Small helpers for screens built in code: an image or a text on an object, set up the way
// the built-in screens draw them.
#include <string>

#include "engine/ui/graphic.hpp"

namespace engine::ui {

// Sliced when it has a sprite, a plain rectangle otherwise.
inline UiImage* addImage(GameObject* o, const Color& c, const SpritePtr& s = nullptr, ImageType t = ImageType::Sliced) {
  auto* img = o->addComponent<UiImage>();
  img->setColor(c);
  if (s) img->setSprite(s);
  img->setType(s ? t : ImageType::Simple);
  return img;
}

// One line, vertically centred.
inline UiText* addText(GameObject* o, const std::string& s, float size, const Color& c, TextAlign a = TextAlign::Left) {
  auto* t = o->addComponent<UiText>();
  t->setText(s);
  t->setFontSize(size);
  t->setColor(c);
  t->setAlignment(a, TextVAlign::Middle);
  t->setWrap(false);
  return t;
}

}  // namespace engine::ui
