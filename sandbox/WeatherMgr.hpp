#pragma once
// The arena's weather: four scene objects (rain, snow, fog, dust storm), at most one of them
// shown at a time, switched by the weather items of the catalogue through the item-click
// event. No weather shown is sunny.
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "framework/GameEnums.hpp"

namespace VelmoFramework {

class WeatherMgr : public engine::Component {
 public:
  static void reflect(engine::Reflector<WeatherMgr>& r);

  // Hides all four; the arena's reset calls it.
  void DeactiveAllWeather();
  // Each hides all four, then shows its own.
  void ActiveRainWeather();
  void ActiveSnowWeather();
  void ActiveFogWeather();
  void ActiveDustStormWeather();

  // A weather item shows its weather, or hides all when that weather already shows; Sunny
  // hides all; any other id changes nothing.
  void OnClickItem(ObjectID id);
  // Snow, Rain, Fog, DustStorm: whether that weather shows. Sunny: whether none shows.
  // Any other id: false.
  bool IsWeatherActive(ObjectID id) const;

  // Hides all and listens to the item-click event; stops listening when destroyed.
  void onCreate() override;
  void onDestroy() override;

  engine::Ref<engine::GameObject> rain;
  engine::Ref<engine::GameObject> snow;
  engine::Ref<engine::GameObject> fog;
  engine::Ref<engine::GameObject> dustStorm;

 private:
  // The weather object of a weather item; null for any other id and for an unset object.
  engine::GameObject* WeatherOf(ObjectID id) const;
  void ShowOnly(engine::GameObject* weather);
};

}  // namespace VelmoFramework
