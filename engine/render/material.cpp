/*
 * Keeps the table of built-in shaders and the materials that refer to it. A name is resolved
 * through Shader::find, first among the built-ins and then among the project's aliases, and a
 * material stores a pointer into the built-in table. Properties live in maps by name, and reading
 * a missing one gives a default without adding it. Changing the shader or a property raises
 * version_, so a holder can compare numbers to notice an edit.
 */
#include "engine/render/material.hpp"

#include <array>

#include "engine/core/log.hpp"

namespace engine {
namespace {
// A function-local static, so the entries never move and pointers to them stay valid while the
// program runs. The order matters: Shader::get falls back to index 4, the sprite shader.
const std::array<Shader, 10>& builtins() {
  static const std::array<Shader, 10> s = {{
      {"Unlit/Texture", ShaderKind::UnlitTexture, BlendMode::Opaque, false},
      {"Unlit/Color", ShaderKind::UnlitColor, BlendMode::Opaque, false},
      {"Diffuse", ShaderKind::Diffuse, BlendMode::Opaque, true},
      {"Transparent/Diffuse", ShaderKind::TransparentDiffuse, BlendMode::Alpha, true},
      {"Sprites/Default", ShaderKind::Sprite, BlendMode::Alpha, false},
      {"Particles/Alpha", ShaderKind::Particle, BlendMode::Alpha, false},
      {"Particles/Additive", ShaderKind::ParticleAdditive, BlendMode::Additive, false},
      {"Line", ShaderKind::Line, BlendMode::Alpha, false},
      {"UI/Default", ShaderKind::UI, BlendMode::Alpha, false},
      {"Text", ShaderKind::Text, BlendMode::Alpha, false},
  }};
  return s;
}

std::vector<ShaderAlias>& aliasTable() {
  static std::vector<ShaderAlias> t;
  return t;
}

// A lasting empty pointer, so getTexture can return a reference even when the property is missing.
const TexturePtr& nullTexture() {
  static const TexturePtr none;
  return none;
}
}  // namespace

// Built-ins are searched first, so an alias cannot hide one of their names. An alias yields the
// built-in entry of its kind, whose name field is the built-in's own.
const Shader* Shader::find(std::string_view name) {
  for (auto& s : builtins())
    if (s.name == name) return &s;
  for (auto& a : aliasTable())
    if (a.name == name) return &get(a.kind);
  return nullptr;
}

const Shader& Shader::get(ShaderKind kind) {
  for (auto& s : builtins())
    if (s.kind == kind) return s;
  return builtins()[4];
}

std::vector<std::string> Shader::names() {
  std::vector<std::string> out;
  for (auto& s : builtins()) out.push_back(s.name);
  for (auto& a : aliasTable()) out.push_back(a.name);
  return out;
}

// Materials made earlier keep their shader, as they point to built-ins and not to alias entries.
void Shader::setAliases(std::vector<ShaderAlias> aliases) { aliasTable() = std::move(aliases); }
const std::vector<ShaderAlias>& Shader::aliases() { return aliasTable(); }

// shader_ is non-null after either constructor, which shader() relies on when it dereferences it.
Material::Material(std::string_view shaderName) : shader_(Shader::find(shaderName)) {
  if (!shader_) {
    log::warn("unknown shader \"" + std::string(shaderName) + "\", using Sprites/Default");
    shader_ = &Shader::get(ShaderKind::Sprite);
  }
}

Material::Material(const Shader& shader) : shader_(&shader) {}

// Copies the properties, name and queue, so later edits to one material leave the other alone; the
// textures themselves are shared. The copy's version_ starts again at 1.
MaterialPtr Material::clone() const {
  auto m = std::make_shared<Material>(*shader_);
  m->name_ = name_;
  m->colors_ = colors_;
  m->floats_ = floats_;
  m->textures_ = textures_;
  m->queue_ = queue_;
  return m;
}

void Material::setShader(const Shader& s) {
  shader_ = &s;
  ++version_;
}

// An unknown name returns false and leaves the current shader and version as they were.
bool Material::setShader(std::string_view name) {
  const Shader* s = Shader::find(name);
  if (!s) return false;
  setShader(*s);
  return true;
}

Color Material::getColor(std::string_view prop) const {
  auto it = colors_.find(prop);
  return it == colors_.end() ? Color::white() : it->second;
}

void Material::setColor(std::string_view prop, const Color& c) {
  auto it = colors_.find(prop);
  // The maps compare with std::less<>, so the lookup takes the string_view directly and a
  // std::string is built only for a new key.
  if (it == colors_.end()) colors_.emplace(std::string(prop), c);
  else it->second = c;
  ++version_;
}

float Material::getFloat(std::string_view prop) const {
  auto it = floats_.find(prop);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::setFloat(std::string_view prop, float v) {
  auto it = floats_.find(prop);
  if (it == floats_.end()) floats_.emplace(std::string(prop), v);
  else it->second = v;
  ++version_;
}

bool Material::hasProperty(std::string_view prop) const {
  return colors_.count(prop) || floats_.count(prop) || textures_.count(prop);
}

const TexturePtr& Material::getTexture(std::string_view prop) const {
  auto it = textures_.find(prop);
  return it == textures_.end() ? nullTexture() : it->second.texture;
}

// Replacing a texture keeps the slot's offset and scale. A new slot starts with offset 0 and scale
// 1.
void Material::setTexture(std::string_view prop, TexturePtr t) {
  auto it = textures_.find(prop);
  if (it == textures_.end()) textures_.emplace(std::string(prop), TexSlot{std::move(t)});
  else it->second.texture = std::move(t);
  ++version_;
}

Vec2 Material::textureOffset(std::string_view prop) const {
  auto it = textures_.find(prop);
  return it == textures_.end() ? Vec2(0.0f) : it->second.offset;
}

Vec2 Material::textureScale(std::string_view prop) const {
  auto it = textures_.find(prop);
  return it == textures_.end() ? Vec2(1.0f) : it->second.scale;
}

// The offset may be set before the texture: the slot is created with a null texture, and
// hasProperty then reports it.
void Material::setTextureOffset(const Vec2& o, std::string_view prop) {
  auto it = textures_.find(prop);
  if (it == textures_.end()) it = textures_.emplace(std::string(prop), TexSlot{}).first;
  it->second.offset = o;
  ++version_;
}

// Creates a missing slot in the same way, leaving its offset at 0.
void Material::setTextureScale(const Vec2& s, std::string_view prop) {
  auto it = textures_.find(prop);
  if (it == textures_.end()) it = textures_.emplace(std::string(prop), TexSlot{}).first;
  it->second.scale = s;
  ++version_;
}

}  // namespace engine
