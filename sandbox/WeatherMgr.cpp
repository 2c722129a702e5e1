/*
 * Switches four weather objects, hiding all of them before one is shown. Which weather shows is
 * not stored separately: the objects' own active flags are the state, written by
 * DeactiveAllWeather and ShowOnly and read by IsWeatherActive. A click reaches OnClickItem, which
 * reads that state to choose between showing and hiding.
 */
#include "sandbox/WeatherMgr.hpp"

#include "engine/core/reflect.hpp"
#include "framework/GameEvents.hpp"

namespace VelmoFramework {

void WeatherMgr::reflect(engine::Reflector<WeatherMgr>& r) {
  r.field("rain", &WeatherMgr::rain)
      .field("snow", &WeatherMgr::snow)
      .field("fog", &WeatherMgr::fog)
      .field("dustStorm", &WeatherMgr::dustStorm);
}

void WeatherMgr::onCreate() {
  DeactiveAllWeather();
  if (GameEvents* events = GameEvents::Current())
    events->onClickItem.subscribe(this, [this](ObjectID id) { OnClickItem(id); });
}

void WeatherMgr::onDestroy() {
  if (GameEvents* events = GameEvents::Current()) events->onClickItem.unsubscribeAll(this);
}

engine::GameObject* WeatherMgr::WeatherOf(ObjectID id) const {
  switch (id) {
    case ObjectID::Rain:
      return rain.get();
    case ObjectID::Snow:
      return snow.get();
    case ObjectID::Fog:
      return fog.get();
    case ObjectID::DustStorm:
      return dustStorm.get();
    default:
      return nullptr;
  }
}

void WeatherMgr::DeactiveAllWeather() {
  for (const ObjectID id : {ObjectID::Rain, ObjectID::Snow, ObjectID::Fog, ObjectID::DustStorm})
    if (engine::GameObject* weather = WeatherOf(id)) weather->setActive(false);
}

void WeatherMgr::ShowOnly(engine::GameObject* weather) {
  DeactiveAllWeather();
  // With null, as for an unset object, the result is that no weather shows.
  if (weather) weather->setActive(true);
}

void WeatherMgr::ActiveRainWeather() { ShowOnly(rain.get()); }
void WeatherMgr::ActiveSnowWeather() { ShowOnly(snow.get()); }
void WeatherMgr::ActiveFogWeather() { ShowOnly(fog.get()); }
void WeatherMgr::ActiveDustStormWeather() { ShowOnly(dustStorm.get()); }

void WeatherMgr::OnClickItem(ObjectID id) {
  switch (id) {
    case ObjectID::Sunny:
      DeactiveAllWeather();
      return;
    case ObjectID::Rain:
    case ObjectID::Snow:
    case ObjectID::Fog:
    case ObjectID::DustStorm:
      // With rain showing, a click on Snow hides the rain and shows snow; a second click on Snow
      // hides it again, and Sunny then reads as active.
      if (IsWeatherActive(id)) DeactiveAllWeather();
      else ShowOnly(WeatherOf(id));
      return;
    default:
      return;
  }
}

bool WeatherMgr::IsWeatherActive(ObjectID id) const {
  if (id == ObjectID::Sunny) {
    // The recursion goes one level deep, since Sunny is not among the ids passed on.
    for (const ObjectID w : {ObjectID::Rain, ObjectID::Snow, ObjectID::Fog, ObjectID::DustStorm})
      if (IsWeatherActive(w)) return false;
    return true;
  }
  const engine::GameObject* weather = WeatherOf(id);
  // Reads the object's own flag, not its parents'; an unset object counts as not showing.
  return weather && weather->activeSelf();
}

}  // namespace VelmoFramework
