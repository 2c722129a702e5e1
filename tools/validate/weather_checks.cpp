/*
 * Goes through every WeatherMgr in the tree and tests its weather objects in one loop over pairs
 * of field name and object. The name is carried along so that the message can say which field is
 * at fault.
 */
#include "tools/validate/weather_checks.hpp"

#include <utility>

#include "engine/core/object.hpp"
#include "sandbox/WeatherItem.hpp"
#include "sandbox/WeatherMgr.hpp"

namespace tumble_validate {

std::vector<std::string> checkWeather(std::string_view path, const engine::GameObject& root) {
  std::vector<std::string> out;
  for (const auto* mgr : root.getComponentsInChildren<VelmoFramework::WeatherMgr>(true)) {
    const std::string where = std::string(path) + ": " + mgr->gameObject().name() + ": WeatherMgr ";
    const std::pair<const char*, const engine::GameObject*> weathers[] = {{"rain", mgr->rain.get()},
                                                                          {"snow", mgr->snow.get()},
                                                                          {"fog", mgr->fog.get()},
                                                                          {"dustStorm", mgr->dustStorm.get()}};
    for (const auto& [field, weather] : weathers) {
      // An unset field gives just this one line; the component is looked for only on an object
      // that exists, and on that object itself, not its children.
      if (!weather) out.push_back(where + "has no " + field);
      else if (!weather->getComponent<VelmoFramework::WeatherItem>())
        out.push_back(where + field + " (" + weather->name() + ") has no WeatherItem to keep it over the view");
    }
  }
  return out;
}

}  // namespace tumble_validate
