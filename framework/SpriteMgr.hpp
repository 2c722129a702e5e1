#pragma once
// Sprites keyed by enumeration values (SpriteConfig), loaded on first use and cached for the
// run, a sprite that cannot be found included: it stays empty.
#include <map>

#include "engine/render/texture.hpp"
#include "framework/MissingKeyError.hpp"
#include "framework/SpriteConfig.hpp"

namespace VelmoFramework {

class GameMgr;

class SpriteMgr {
 public:
  explicit SpriteMgr(GameMgr* gameMgr);

  // Null when the sheet or the sprite is missing. Throws MissingKeyError for a key that
  // SpriteConfig does not list.
  engine::SpritePtr GetSprite(const ResourceKey& _type);

  GameMgr* gameMgr = nullptr;
  std::map<ResourceKey, engine::SpritePtr> dictSprites;
};

}  // namespace VelmoFramework
