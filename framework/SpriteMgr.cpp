/*
 * Resolves a key to a sprite from the cache first, then by a scan of the SpriteConfig rows, and
 * stores what the load returned.
 */
#include "framework/SpriteMgr.hpp"

#include <algorithm>
#include <string>

#include "engine/render/sprites.hpp"

namespace VelmoFramework {

SpriteMgr::SpriteMgr(GameMgr* root) : gameMgr(root) {}

engine::SpritePtr SpriteMgr::GetSprite(const ResourceKey& _type) {
  if (auto it = dictSprites.find(_type); it != dictSprites.end()) return it->second;
  const auto& paths = SpriteConfig::SpritePaths();
  auto row = std::find_if(paths.begin(), paths.end(), [&](const auto& e) { return e.first == _type; });
  if (row == paths.end()) throw MissingKeyError("SpriteMgr: no sprite registered for " + _type.ToString());
  const SpriteConfig::SpritePath& p = row->second;
  std::string reference(p.path);
  // A comma joins sheet and sprite name, so Red asks for "UI/flags,flags_red"; a row without a
  // sprite name passes its path alone.
  if (!p.spriteName.empty()) reference += "," + std::string(p.spriteName);
  engine::SpritePtr sprite = engine::loadSprite(reference);
  dictSprites.emplace(_type, sprite);
  return sprite;
}

}  // namespace VelmoFramework
