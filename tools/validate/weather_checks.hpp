#pragma once
// The validator's check of the weather: every weather object a WeatherMgr switches is set and
// keeps itself above the camera.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

namespace tumble_validate {

// Each WeatherMgr under `root` has its four weather objects (rain, snow, fog, dustStorm) set,
// each carrying a WeatherItem. One line per problem, naming the template and the object.
std::vector<std::string> checkWeather(std::string_view path, const engine::GameObject& root);

}  // namespace tumble_validate
