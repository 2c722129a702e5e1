/*
 * Reads sprite, material and mesh references from JSON into shared handles. A string names
 * something to look up, while an object describes a material or mesh inline. Bad input is reported
 * through ctx.fail and returns false; a sprite that can't be found is not an error. The material
 * reader builds into a local and assigns out at the end, so a failed read leaves the old material
 * in place.
 */
#include "engine/render/codecs.hpp"

#include "engine/render/sprites.hpp"

namespace engine {

bool FieldCodec<SpritePtr>::read(const Json& j, SpritePtr& out, LoadContext& ctx) {
  if (j.is_null()) {
    out.reset();
    return true;
  }
  // The comma operator drops whatever fail returns and makes the result false.
  if (!j.is_string()) return ctx.fail("expected a sprite reference \"sheet,name\""), false;
  out = loadSprite(j.get<std::string>());
  return true;
}

bool FieldCodec<MaterialPtr>::read(const Json& j, MaterialPtr& out, LoadContext& ctx) {
  if (j.is_string()) {
    const Shader* s = Shader::find(j.get<std::string>());
    if (!s) return ctx.fail("unknown shader \"" + j.get<std::string>() + "\""), false;
    out = std::make_shared<Material>(*s);
    return true;
  }
  if (!j.is_object()) return ctx.fail("expected a shader name or a material object"), false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    // Keys are checked before anything is built, so a misspelling such as "colour" fails instead
    // of being silently ignored.
    if (k != "shader" && k != "color" && k != "texture" && k != "offset" && k != "scale" && k != "name")
      return ctx.fail("unknown key \"" + k + "\""), false;
  }
  // Without a shader string the material uses Diffuse.
  std::string shader = j.contains("shader") && j["shader"].is_string() ? j["shader"].get<std::string>() : "Diffuse";
  const Shader* s = Shader::find(shader);
  if (!s) return ctx.fail("unknown shader \"" + shader + "\""), false;
  auto m = std::make_shared<Material>(*s);
  if (j.contains("name") && j["name"].is_string()) m->setName(j["name"].get<std::string>());
  if (j.contains("color")) {
    Color c;
    if (!readJson(j["color"], c)) return ctx.fail("color: expected [r, g, b] or [r, g, b, a]"), false;
    m->setColor(c);
  }
  if (j.contains("texture")) {
    if (!j["texture"].is_string()) return ctx.fail("texture: expected a sprite reference"), false;
    // A sprite that isn't found leaves the texture unset and reading goes on.
    if (SpritePtr sp = loadSprite(j["texture"].get<std::string>())) {
      // The texture is the sheet's whole atlas: frame the sprite's rectangle of it, unless
      // the material places the texture itself (set below).
      m->setMainTexture(sp->texture);
      RectF uv = sp->uvRect();
      m->setTextureOffset(Vec2(uv.x, uv.y));
      m->setTextureScale(Vec2(uv.width, uv.height));
    }
  }
  Vec2 v;
  // Offset and scale must be read after the texture, which writes both. Giving only "offset"
  // therefore keeps the scale of the sprite's rectangle.
  if (j.contains("offset")) {
    if (!readJson(j["offset"], v)) return ctx.fail("offset: expected [x, y]"), false;
    m->setTextureOffset(v);
  }
  if (j.contains("scale")) {
    if (!readJson(j["scale"], v)) return ctx.fail("scale: expected [x, y]"), false;
    m->setTextureScale(v);
  }
  out = m;
  return true;
}

bool FieldCodec<MeshPtr>::read(const Json& j, MeshPtr& out, LoadContext& ctx) {
  if (j.is_null()) {
    out.reset();
    return true;
  }
  if (j.is_string()) {
    out = Mesh::primitive(j.get<std::string>());
    if (!out) return ctx.fail("unknown primitive mesh \"" + j.get<std::string>() + "\""), false;
    return true;
  }
  std::string err;
  // On failure out has already been overwritten with null, unlike in the material reader.
  out = Mesh::fromJson(j, ctx.file, &err);
  if (!out) return ctx.fail(err), false;
  return true;
}

}  // namespace engine
