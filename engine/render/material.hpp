#pragma once
// Built-in shaders by name and materials: a shader plus named colour, float and texture
// properties. "_Color" is the tint, "_MainTex" the main texture with offset and scale.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/render/texture.hpp"

namespace engine {

ENGINE_ENUM(ShaderKind, std::uint8_t,
            (UnlitTexture)(UnlitColor)(Diffuse)(TransparentDiffuse)(Sprite)(Particle)(ParticleAdditive)(Line)(UI)(Text))
ENGINE_ENUM(BlendMode, std::uint8_t, (Opaque)(Alpha)(Additive))

// Another name for a built-in shader, as a project's older data spells it.
struct ShaderAlias {
  std::string name;
  ShaderKind kind;
};

struct Shader {
  std::string name;
  ShaderKind kind;
  BlendMode blend;
  bool lit;

  bool transparent() const { return blend != BlendMode::Opaque; }
  // Null for an unknown name. Aliases map onto the built-ins.
  static const Shader* find(std::string_view name);
  static const Shader& get(ShaderKind kind);
  // The built-ins' names, then the aliases'.
  static std::vector<std::string> names();
  // The project's aliases (none by default); the table is replaced whole.
  static void setAliases(std::vector<ShaderAlias> aliases);
  static const std::vector<ShaderAlias>& aliases();
};

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material {
 public:
  // An unknown shader name logs a warning and falls back to the sprite shader.
  explicit Material(std::string_view shaderName = "Sprites/Default");
  explicit Material(const Shader& shader);
  static MaterialPtr create(std::string_view shaderName = "Sprites/Default") {
    return std::make_shared<Material>(shaderName);
  }
  MaterialPtr clone() const;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const Shader& shader() const { return *shader_; }
  void setShader(const Shader& s);
  bool setShader(std::string_view name);

  Color color() const { return getColor("_Color"); }
  void setColor(const Color& c) { setColor("_Color", c); }
  // Missing colours read white, missing floats 0.
  Color getColor(std::string_view prop) const;
  void setColor(std::string_view prop, const Color& c);
  float getFloat(std::string_view prop) const;
  void setFloat(std::string_view prop, float v);
  bool hasProperty(std::string_view prop) const;

  const TexturePtr& mainTexture() const { return getTexture("_MainTex"); }
  void setMainTexture(TexturePtr t) { setTexture("_MainTex", std::move(t)); }
  const TexturePtr& getTexture(std::string_view prop) const;
  void setTexture(std::string_view prop, TexturePtr t);
  Vec2 textureOffset(std::string_view prop = "_MainTex") const;
  Vec2 textureScale(std::string_view prop = "_MainTex") const;
  void setTextureOffset(const Vec2& o, std::string_view prop = "_MainTex");
  void setTextureScale(const Vec2& s, std::string_view prop = "_MainTex");

  // 2000 opaque, 3000 transparent unless set.
  int renderQueue() const { return queue_ >= 0 ? queue_ : (shader_->transparent() ? 3000 : 2000); }
  void setRenderQueue(int q) { queue_ = q; }

  std::uint64_t version() const { return version_; }

 private:
  struct TexSlot {
    TexturePtr texture;
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};
  };
  std::string name_;
  const Shader* shader_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, TexSlot, std::less<>> textures_;
  int queue_ = -1;
  std::uint64_t version_ = 1;
};

}  // namespace engine
