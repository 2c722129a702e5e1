#pragma once
// Information-level log lines from any value: text as it is, numbers in invariant form,
// bools as "True"/"False", declared enumeration values by name.
#include <string_view>
#include <type_traits>

#include "engine/core/object.hpp"
#include "framework/UltilsFuntion.hpp"

namespace VelmoFramework {

class Mylog {
 public:
  Mylog() = delete;

  static void Log(std::string_view mess);
  // The context object's name follows the message, so the line leads back to it.
  static void Log(std::string_view mess, const engine::GameObject* context);

  template <class T>
  requires(!std::is_convertible_v<const T&, std::string_view>) static void Log(const T& mess) {
    Log(std::string_view(UltilsFuntion::ToText(mess)));
  }
  template <class T>
  requires(!std::is_convertible_v<const T&, std::string_view>) static void Log(const T& mess,
                                                                               const engine::GameObject* context) {
    Log(std::string_view(UltilsFuntion::ToText(mess)), context);
  }
};

}  // namespace VelmoFramework
