#pragma once
// How render-side value types read from template JSON.
#include "engine/core/curve.hpp"
#include "engine/core/json.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/particles.hpp"

namespace engine {

// A number, or [min, max].
template <>
struct FieldCodec<RandomRange> {
  static bool read(const Json& j, RandomRange& out, LoadContext& ctx);
  static void copy(RandomRange& d, const RandomRange& s, const CloneMap&) { d = s; }
};

// A colour, or [colour, colour].
template <>
struct FieldCodec<ColorRange> {
  static bool read(const Json& j, ColorRange& out, LoadContext& ctx);
  static void copy(ColorRange& d, const ColorRange& s, const CloneMap&) { d = s; }
};

// {"time", "count", "cycles", "interval"}.
template <>
struct FieldCodec<ParticleBurst> {
  static bool read(const Json& j, ParticleBurst& out, LoadContext& ctx);
  static void copy(ParticleBurst& d, const ParticleBurst& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<ParticleSystem::Shape> {
  static bool read(const Json& j, ParticleSystem::Shape& out, LoadContext& ctx);
  static void copy(ParticleSystem::Shape& d, const ParticleSystem::Shape& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<ParticleSystem::Collision> {
  static bool read(const Json& j, ParticleSystem::Collision& out, LoadContext& ctx);
  static void copy(ParticleSystem::Collision& d, const ParticleSystem::Collision& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<ColorGradient> {
  static bool read(const Json& j, ColorGradient& out, LoadContext& ctx) {
    if (!ColorGradient::fromJson(j, out)) return ctx.fail("expected a colour or [[t, r, g, b, a], ...]"), false;
    return true;
  }
  static void copy(ColorGradient& d, const ColorGradient& s, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Curve> {
  static bool read(const Json& j, Curve& out, LoadContext& ctx) {
    if (!readJson(j, out)) return ctx.fail("expected a curve"), false;
    return true;
  }
  static void copy(Curve& d, const Curve& s, const CloneMap&) { d = s; }
};

}  // namespace engine

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

// "sheet,name"; a missing sprite reads as none, with the lookup's one warning.
template <>
struct FieldCodec<SpritePtr> {
  static bool read(const Json& j, SpritePtr& out, LoadContext& ctx);
  static void copy(SpritePtr& d, const SpritePtr& s, const CloneMap&) { d = s; }
};

// A shader name, or {"shader", "color", "texture": "sheet,name", "offset", "scale"}. One
// material per template field, shared by every copy until a copy writes to it.
template <>
struct FieldCodec<MaterialPtr> {
  static bool read(const Json& j, MaterialPtr& out, LoadContext& ctx);
  static void copy(MaterialPtr& d, const MaterialPtr& s, const CloneMap&) { d = s; }
};

// A primitive name: "Cube", "Quad", "Sphere", "Cylinder", "Capsule"; or an inline mesh.
template <>
struct FieldCodec<MeshPtr> {
  static bool read(const Json& j, MeshPtr& out, LoadContext& ctx);
  static void copy(MeshPtr& d, const MeshPtr& s, const CloneMap&) { d = s; }
};

}  // namespace engine
