#pragma once
// General functions of the framework: the time scale, angles, text resources, parsing and
// printing of enumeration names and value lists, pointer and screen tests, and a few
// physics and grid helpers. Stateless, apart from the scene the parameterless forms act on.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/enums.hpp"
#include "engine/core/geometry.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "engine/core/text.hpp"
#include "framework/UltilsFuntionImage.hpp"

namespace engine {
class Scene;
class Collider2D;
struct Collision2D;
enum class BodyType2D : int;
}  // namespace engine

namespace VelmoFramework {

// Text that names no enumeration value or does not convert to the wanted type. Code that
// reads outside data catches it and skips the entry.
class ParseError : public std::invalid_argument {
 public:
  explicit ParseError(const std::string& what) : std::invalid_argument(what) {}
};

// A rectangular table, first index the row.
template <class T>
struct Table2D {
  int rows = 0;
  int cols = 0;
  std::vector<T> cells;  // row after row

  Table2D() = default;
  Table2D(int rowCount, int colCount)
      : rows(rowCount), cols(colCount), cells(static_cast<std::size_t>(rowCount) * colCount) {}
  T& at(int row, int col) { return cells[static_cast<std::size_t>(row) * cols + col]; }
  const T& at(int row, int col) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
};

// One contact point of a 2D collision: its normal and the impulses the solver applied.
struct ContactImpulse2D {
  engine::Vec2 normal{0.0f};
  float normalImpulse = 0.0f;
  float tangentImpulse = 0.0f;
};

// The image functions live in UltilsFuntionImage; callers reach both through this name.
class UltilsFuntion : public UltilsFuntionImage {
 public:
  UltilsFuntion() = delete;

  // --- The scene of the parameterless forms -------------------------------------------
  // The scene of the service context (GameContext); null without one, and those forms
  // then log and do nothing (or return false).
  static engine::Scene* GetScene();

  // --- Time and angles ----------------------------------------------------------------
  // Sets the time scale (negative counts as 0), the fixed step to 0.02 x the scale (0.02
  // at 0), and pauses all audio exactly when the scale is 0. NaN is refused.
  static void ChangeTimeScale(engine::Scene& scene, float targetTimeScale);
  static void ChangeTimeScale(float targetTimeScale);
  // The remainder of angle / 360 with the sign of the angle, less 360 when above 180:
  // 190 -> -170, 540 -> 180, -270 and -190 stay as they are.
  static float WrapAngle(float angle);
  // Removes whole turns (the angle's integer part divided by 360, truncated); then adds
  // 360 when below minRange, or subtracts 360 when above minRange + 360.
  static float NormalizeAngle(float _angle, float minRange);
  static float NormalizeAngle(float _angle, float minRange, float maxRange);

  // --- Resources and parsing ----------------------------------------------------------
  // The text asset at the resource path, or "" when there is none.
  static std::string LoadTextFile(std::string_view path);

  // The value named by the text: letter case and surrounding blanks ignored; a number is
  // accepted only when it is a declared value. Anything else throws ParseError.
  template <engine::NamedEnum T>
  static T ParseEnum(std::string_view value) {
    if (const std::optional<T> v = engine::enumParse<T>(value, true)) return *v;
    throw ParseError("\"" + std::string(value) + "\" is not a " + std::string(engine::enumTypeName<T>()) + " value");
  }
  template <engine::NamedEnum T>
  static std::optional<T> TryParseEnum(std::string_view value) {
    return engine::enumParse<T>(value, true);
  }
  // One of the declared values, each equally likely.
  template <engine::NamedEnum T>
  static T RandomEnumValue(engine::Random& random = engine::rng()) {
    const auto values = engine::enumValues<T>();
    return values[random.index(values.size())];
  }

  // Empty for an empty text; otherwise the text split at every separator, each token
  // converted invariantly (numbers with '.', bools "true"/"false" in any case, declared
  // enumeration names, strings as they are). A token that does not convert throws
  // ParseError.
  template <class T>
  static std::vector<T> ParseArray(std::string_view _stringArray, char _char_split) {
    std::vector<T> out;
    if (_stringArray.empty()) return out;
    for (std::string_view token : engine::split(_stringArray, _char_split)) out.push_back(FromText<T>(token));
    return out;
  }
  template <class T>
  static std::vector<T> ParseList(std::string_view _stringArray, char _char_split) {
    return ParseArray<T>(_stringArray, _char_split);
  }
  // The elements' text forms (see ToText) joined with the separator; "" when empty. Any
  // sequence will do: an array, a span, a vector.
  template <std::ranges::input_range R>
  static std::string ConvertArrayToString(const R& _arrays, char _char_split) {
    return Join(_arrays, _char_split);
  }
  template <std::ranges::input_range R>
  static std::string ConvertListToString(const R& _list, char _char_split) {
    return Join(_list, _char_split);
  }

  // "(x, y, z)": the first and last characters are dropped, the rest split at ',' into
  // three numbers read with '.' as the decimal point whatever the locale. Throws
  // ParseError for any other shape.
  static engine::Vec3 ParseVector3(std::string_view _stringVector);
  // The text split at the separator (',' is refused: it splits the vectors themselves),
  // each one read with ParseVector3; empty for an empty text.
  static std::vector<engine::Vec3> ParseArrayVector3(std::string_view _stringArray, char _char_split);
  static std::vector<engine::Vec3> ParseListVector3(std::string_view _stringArray, char _char_split);

  template <class T>
  static std::vector<std::vector<T>> ConvertMatrix(const Table2D<T>& table) {
    std::vector<std::vector<T>> rows(static_cast<std::size_t>(table.rows));
    for (int r = 0; r < table.rows; ++r) {
      rows[r].reserve(static_cast<std::size_t>(table.cols));
      for (int c = 0; c < table.cols; ++c) rows[r].push_back(table.at(r, c));
    }
    return rows;
  }
  // The width is the first row's length: longer rows are cut, shorter ones padded with
  // default values.
  template <class T>
  static Table2D<T> ConvertMatrix(const std::vector<std::vector<T>>& rows) {
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Table2D<T> table(static_cast<int>(rows.size()), width);
    for (int r = 0; r < table.rows; ++r) {
      const int n = std::min(width, static_cast<int>(rows[r].size()));
      for (int c = 0; c < n; ++c) table.at(r, c) = rows[r][c];
    }
    return table;
  }

  // Reorders in place: repeatedly takes a uniformly random remaining element.
  template <class T>
  static void ShuffleList(std::vector<T>& inputList, engine::Random& random = engine::rng()) {
    std::vector<T> picked;
    picked.reserve(inputList.size());
    while (!inputList.empty()) {
      const std::size_t i = random.index(inputList.size());
      picked.push_back(std::move(inputList[i]));
      inputList.erase(inputList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (T& v : picked) inputList.push_back(std::move(v));
  }

  // Invariant text of a value: numbers as engine::formatFloat/formatInt write them, bools
  // "True"/"False", enumeration values by declared name, text as it is.
  template <class T>
  static std::string ToText(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string(std::string_view(v));
    } else if constexpr (std::is_same_v<T, bool>) {
      return std::string(engine::formatBool(v));
    } else if constexpr (std::is_integral_v<T>) {
      return engine::formatInt(v);
    } else if constexpr (std::is_same_v<T, float>) {
      return engine::formatFloat(v);
    } else if constexpr (std::is_same_v<T, double>) {
      return engine::formatDouble(v);
    } else if constexpr (engine::NamedEnum<T>) {
      const std::string_view name = engine::enumName(v);
      return name.empty() ? engine::formatInt(engine::toUnderlying(v)) : std::string(name);
    } else {
      static_assert(sizeof(T) == 0, "no text form for this type");
    }
  }
  // The reverse of ToText for one token; throws ParseError.
  template <class T>
  static T FromText(std::string_view token) {
    std::optional<T> v;
    if constexpr (std::is_same_v<T, std::string>) {
      return std::string(token);
    } else if constexpr (std::is_same_v<T, bool>) {
      v = engine::parseBool(token);
    } else if constexpr (std::is_integral_v<T>) {
      v = engine::parseInt<T>(token);
    } else if constexpr (std::is_same_v<T, float>) {
      v = engine::parseFloat(token);
    } else if constexpr (std::is_same_v<T, double>) {
      v = engine::parseDouble(token);
    } else if constexpr (engine::NamedEnum<T>) {
      return ParseEnum<T>(token);
    } else {
      static_assert(sizeof(T) == 0, "no conversion from text for this type");
    }
    if (!v) throw ParseError("\"" + std::string(token) + "\" does not convert to the element type");
    return *v;
  }

  // --- Input and screen ---------------------------------------------------------------
  // Whether the first touch, or the touch with that index, is over a user-interface
  // element; false when there is no such touch.
  static bool isClickOverUI(engine::Scene& scene);
  static bool isClickOverUI();
  static bool isClickOverUITouch(engine::Scene& scene, int _index);
  static bool isClickOverUITouch(int _index);
  // The pointer on the screen's edge: x or y exactly 0, x >= width - 1 or y >= height - 1.
  static bool IsOutScreen(const engine::Vec2& pointer, int screenWidth, int screenHeight);
  static bool IsOutScreen(engine::Scene& scene);
  static bool IsOutScreen();
  // Banner height in pixels: scale = dpi / 160, h = height / scale; 92, 62, 50 or 32 for h
  // above 920, 720, 400 or less, times the scale.
  static float AdHeight(float dpi, float screenHeightPixels);
  static float AdHeight();

  // --- Bounds, bodies and layers ------------------------------------------------------
  // Starts as a point at the object's position and grows over the bounds of every
  // enabled renderer on active objects of the tree.
  static engine::Bounds CalculateBoundGroupModel(engine::GameObject& go_root);
  // Whether `other` contains both the lowest and the highest corner of `mycol`.
  static bool InsideCol(const engine::Bounds& mycol, const engine::Bounds& other);
  static bool InsideCol(const engine::Collider2D& mycol, const engine::Collider2D& other);
  // The body type of every 2D rigid body on active objects of the tree.
  static void SetRigibody2DTypeChilds(engine::Transform& trParent, engine::BodyType2D bodytype2D);
  // Gravity of every rigid body on active objects of the tree.
  static void SetRigibodyGravityUse(engine::Transform& trParent, bool useGravity);
  // Sum over the contacts of normal x normal impulse + (normal.y, -normal.x) x tangent
  // impulse.
  static engine::Vec2 ComputeTotalImpulse(std::span<const ContactImpulse2D> contacts);
  static engine::Vec2 ComputeTotalImpulse(const engine::Collision2D& collision);
  static float VolumeVector(const engine::Vec3& v) { return v.x * v.y * v.z; }
  // The layer of every descendant, without the object itself and without tag exceptions.
  static void ChangeLayersRecursively(engine::Transform& trans, int layer);

  // --- Grids --------------------------------------------------------------------------
  static bool IsInsideMatrix(int x, int y, int width, int height) {
    return x >= 0 && x < width && y >= 0 && y < height;
  }
  // x clamped to 0..width-1 and y to 0..height-1.
  static engine::Vec2i ClaimInsideMaxtrix(int x, int y, int width, int height);
  static bool IsPointInBorderMatrix(int x, int y, int width, int height) {
    return x == 0 || y == 0 || x + 1 == width || y + 1 == height;
  }

 private:
  template <class Range>
  static std::string Join(const Range& values, char sep) {
    std::string out;
    bool first = true;
    for (const auto& v : values) {
      if (!first) out.push_back(sep);
      first = false;
      out += ToText(static_cast<std::decay_t<decltype(v)>>(v));
    }
    return out;
  }
};

}  // namespace VelmoFramework
