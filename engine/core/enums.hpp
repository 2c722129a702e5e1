#pragma once
// Name tables for enum class types, built at compile time.
//
//   namespace game {
//   ENGINE_ENUM(Material, int, (Wood)(Metal)(Glass, 5)(Rubber))
//   }
//
// declares `enum class Material : int { Wood, Metal, Glass = 5, Rubber }` plus a constexpr
// table that engine::enumName / enumFromName / enumParse / enumValues / enumTypeName find
// by argument-dependent lookup, so the macro works in any namespace (namespace scope only,
// not inside a class). Each entry is `(Name)` or `(Name, value)`; at least one is needed.
//
// ENGINE_ENUM_TABLE(Name, seq) attaches a table to an enum class declared elsewhere; the
// values in `seq` are then ignored and read from the enum itself.
#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/core/text.hpp"

namespace engine {

template <class E>
struct EnumEntry {
  E value;
  std::string_view name;
};

namespace detail {

template <class E, std::size_t N>
struct EnumTable {
  std::string_view typeName;
  std::array<EnumEntry<E>, N> entries;  // declaration order
  std::array<E, N> values;              // declaration order
  std::array<std::size_t, N> byValue;   // entry indices sorted by value, then declaration
  std::array<std::size_t, N> byName;    // entry indices sorted by name (byte order)
};

template <class E, std::size_t N>
constexpr EnumTable<E, N> makeEnumTable(std::string_view typeName, const EnumEntry<E> (&entries)[N]) {
  EnumTable<E, N> t{};
  t.typeName = typeName;
  for (std::size_t i = 0; i < N; ++i) {
    t.entries[i] = entries[i];
    t.values[i] = entries[i].value;
    t.byValue[i] = i;
    t.byName[i] = i;
  }
  using U = std::underlying_type_t<E>;
  std::sort(t.byValue.begin(), t.byValue.end(), [&](std::size_t a, std::size_t b) {
    const U va = static_cast<U>(entries[a].value);
    const U vb = static_cast<U>(entries[b].value);
    return va != vb ? va < vb : a < b;
  });
  std::sort(t.byName.begin(), t.byName.end(),
            [&](std::size_t a, std::size_t b) { return entries[a].name < entries[b].name; });
  return t;
}

}  // namespace detail

// An enum class declared with ENGINE_ENUM or given a table with ENGINE_ENUM_TABLE.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  engineEnumMeta(E{});
};

template <NamedEnum E>
constexpr const auto& enumTable() {
  return decltype(engineEnumMeta(E{}))::table;
}

template <NamedEnum E>
constexpr auto toUnderlying(E v) {
  return static_cast<std::underlying_type_t<E>>(v);
}

// "ObjectID" for ObjectID: the bare type name, without namespaces.
template <NamedEnum E>
constexpr std::string_view enumTypeName() {
  return enumTable<E>().typeName;
}

template <NamedEnum E>
constexpr std::size_t enumCount() {
  return enumTable<E>().entries.size();
}

// Declared values in declaration order.
template <NamedEnum E>
constexpr std::span<const E> enumValues() {
  return std::span<const E>(enumTable<E>().values);
}

template <NamedEnum E>
constexpr std::span<const EnumEntry<E>> enumEntries() {
  return std::span<const EnumEntry<E>>(enumTable<E>().entries);
}

// Position in declaration order, or empty for an undeclared value. Aliases give the
// first declared position.
template <NamedEnum E>
constexpr std::optional<std::size_t> enumIndex(E v) {
  const auto& t = enumTable<E>();
  const auto key = toUnderlying(v);
  const auto it = std::lower_bound(t.byValue.begin(), t.byValue.end(), key,
                                   [&](std::size_t i, auto k) { return toUnderlying(t.entries[i].value) < k; });
  if (it == t.byValue.end() || t.entries[*it].value != v) return std::nullopt;
  return *it;
}

template <NamedEnum E>
constexpr bool enumIsDeclared(E v) {
  return enumIndex(v).has_value();
}

// Declared name, exactly as written; "" for an undeclared value.
template <NamedEnum E>
constexpr std::string_view enumName(E v) {
  const auto i = enumIndex(v);
  return i ? enumTable<E>().entries[*i].name : std::string_view();
}

// Exact, case-sensitive name; no trimming.
template <NamedEnum E>
constexpr std::optional<E> enumFromName(std::string_view name) {
  const auto& t = enumTable<E>();
  const auto it = std::lower_bound(t.byName.begin(), t.byName.end(), name,
                                   [&](std::size_t i, std::string_view n) { return t.entries[i].name < n; });
  if (it == t.byName.end() || t.entries[*it].name != name) return std::nullopt;
  return t.entries[*it].value;
}

// A number, accepted only when it is a declared value.
namespace detail {
// std::in_range without its ban on character types, which are valid underlying types.
template <class U, class I>
constexpr bool fitsIn(I n) {
  using L = std::numeric_limits<U>;
  if constexpr (std::is_signed_v<I>) {
    if (n < 0) {
      if constexpr (std::is_signed_v<U>) {
        return static_cast<long long>(n) >= static_cast<long long>(L::min());
      } else {
        return false;
      }
    }
  }
  return static_cast<unsigned long long>(n) <= static_cast<unsigned long long>(L::max());
}
}  // namespace detail

template <NamedEnum E, std::integral I>
constexpr std::optional<E> enumFromInt(I number) {
  using U = std::underlying_type_t<E>;
  if (!detail::fitsIn<U>(number)) return std::nullopt;
  const E v = static_cast<E>(static_cast<U>(number));
  if (!enumIsDeclared(v)) return std::nullopt;
  return v;
}

// Tolerant form for typed keys, maps and mod files: surrounding blanks ignored, letter case
// ignored (an exact-case match wins over another name differing only in case), and a
// decimal number accepted only when it is a declared value. With ignoreCase false the name
// must match exactly (blanks and numbers are still accepted).
template <NamedEnum E>
constexpr std::optional<E> enumParse(std::string_view text, bool ignoreCase = true) {
  const std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  if (const auto exact = enumFromName<E>(s)) return exact;
  const char c = s[0];
  if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
    if (const auto n = parseInt<std::underlying_type_t<E>>(s)) return enumFromInt<E>(*n);
    return std::nullopt;
  }
  if (ignoreCase) {
    for (const auto& e : enumTable<E>().entries) {
      if (equalsIgnoreCase(e.name, s)) return e.value;
    }
  }
  return std::nullopt;
}

}  // namespace engine

// --- Macro machinery ---------------------------------------------------------------------
// The sequence (a)(b, 1)(c) is walked by two macros that alternately name each other, so
// there is no length limit; the name left over at the end is pasted with _END into an
// empty macro.

// Pastes _END onto the last token of an already expanded list (which holds commas).
#define ENGINE_ENUM_DETAIL_END(...) ENGINE_ENUM_DETAIL_END_(__VA_ARGS__)
#define ENGINE_ENUM_DETAIL_END_(...) __VA_ARGS__##_END

#define ENGINE_ENUM_DETAIL_DECL_ONE(name, ...) name __VA_OPT__(= __VA_ARGS__),
#define ENGINE_ENUM_DETAIL_DECL_A(...) ENGINE_ENUM_DETAIL_DECL_ONE(__VA_ARGS__) ENGINE_ENUM_DETAIL_DECL_B
#define ENGINE_ENUM_DETAIL_DECL_B(...) ENGINE_ENUM_DETAIL_DECL_ONE(__VA_ARGS__) ENGINE_ENUM_DETAIL_DECL_A
#define ENGINE_ENUM_DETAIL_DECL_A_END
#define ENGINE_ENUM_DETAIL_DECL_B_END
#define ENGINE_ENUM_DETAIL_DECLS(seq) ENGINE_ENUM_DETAIL_END(ENGINE_ENUM_DETAIL_DECL_A seq)

#define ENGINE_ENUM_DETAIL_ENTRY_ONE(name, ...) ::engine::EnumEntry<Enum>{Enum::name, std::string_view(#name)},
#define ENGINE_ENUM_DETAIL_ENTRY_A(...) ENGINE_ENUM_DETAIL_ENTRY_ONE(__VA_ARGS__) ENGINE_ENUM_DETAIL_ENTRY_B
#define ENGINE_ENUM_DETAIL_ENTRY_B(...) ENGINE_ENUM_DETAIL_ENTRY_ONE(__VA_ARGS__) ENGINE_ENUM_DETAIL_ENTRY_A
#define ENGINE_ENUM_DETAIL_ENTRY_A_END
#define ENGINE_ENUM_DETAIL_ENTRY_B_END
#define ENGINE_ENUM_DETAIL_ENTRIES(seq) ENGINE_ENUM_DETAIL_END(ENGINE_ENUM_DETAIL_ENTRY_A seq)

#define ENGINE_ENUM_TABLE(Name, seq)                                                           \
  struct Name##_EnumMeta {                                                                     \
    using Enum = Name;                                                                         \
    static constexpr ::engine::EnumEntry<Name> declared[] = {ENGINE_ENUM_DETAIL_ENTRIES(seq)}; \
    static constexpr auto table = ::engine::detail::makeEnumTable<Name>(#Name, declared);      \
  };                                                                                           \
  [[maybe_unused]] constexpr Name##_EnumMeta engineEnumMeta(Name) noexcept { return {}; }

#define ENGINE_ENUM(Name, Underlying, seq)                        \
  enum class Name : Underlying { ENGINE_ENUM_DETAIL_DECLS(seq) }; \
  ENGINE_ENUM_TABLE(Name, seq)
