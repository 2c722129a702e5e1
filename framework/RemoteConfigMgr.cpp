/*
 * Answers typed reads of named settings and fills the two platform records. A read goes through
 * valueOf, which prefers an entry in the shared override map to the built-in table, and then
 * converts according to the variant alternative it finds. Failed conversions end in
 * failConversion, which throws with the setting's remote name.
 */
#include "framework/RemoteConfigMgr.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/core/text.hpp"

namespace VelmoFramework {

namespace {

// Adjacent literals are joined without a separator, so each line but the last needs its trailing
// comma to keep two names apart.
constexpr std::string_view kNewItemsDefault =
    "TitanSonar,TitanDrillMan,GundamEpyon,GundamRX78,MorvaskToilet,TitanGunMan,SnowMan,SpikeSaw,Needle,"
    "ThunderBolt,AntiMatterGun,SineBlaster,CandyGun,PizzaCutBomb,FireworkBox,ExplosiveBunnyHat,"
    "SantaClausSleigh,ChristmasBall,ChristmasTree,ChristmasBox,QuadmechScout,TeslaMech,CameraBlast,"
    "SpeakerBlast,TVBlast,TVOctopus,Excavator,TankM1128";

// The reference points into a static table, so it stays valid after the call.
const RemoteSetting& settingOf(RemoteKey key) {
  const auto& dict = RemoteConfigMgr::dictKeysRemoteConfig();
  const auto it = dict.find(key);
  if (it == dict.end()) {
    throw RemoteConfigError("no remote setting for key " + engine::formatInt(engine::toUnderlying(key)));
  }
  return it->second;
}

// A static map makes an override visible to every read, whichever RemoteConfigMgr instance exists.
std::map<RemoteKey, RemoteValue>& testOverrides() {
  static std::map<RemoteKey, RemoteValue> values;
  return values;
}

// The value a key reads: a test's override, else the built-in default.
const RemoteValue& valueOf(RemoteKey key) {
  const auto& overrides = testOverrides();
  const auto it = overrides.find(key);
  return it != overrides.end() ? it->second : settingOf(key).defaultValue;
}

// Being noreturn, it lets callers dereference their optional right after the failure check.
[[noreturn]] void failConversion(RemoteKey key, const char* typeName) {
  throw RemoteConfigError("remote setting \"" + settingOf(key).remoteName + "\" cannot be read as " + typeName);
}

}  // namespace

RemoteConfigMgr::RemoteConfigMgr(GameMgr* root) : gameMgr(root) { LoadDefaultConfig(); }

void RemoteConfigMgr::LoadDefaultConfig() {
  ModelConfigGameServer c;
  c.ads_show_banner = 1;
  c.ads_show_inter = 1;
  c.ads_show_native = 1;
  c.ads_show_reward = 1;
  c.inter_start = 0;
  c.inter_delay = 60;
  c.ads_native = "";
  Android_config = c;
  Ios_config = c;
}

const std::map<RemoteKey, RemoteSetting>& RemoteConfigMgr::dictKeysRemoteConfig() {
  // The lambda runs once, on the first call, so the table can be const after it is filled.
  static const std::map<RemoteKey, RemoteSetting> dict = [] {
    std::map<RemoteKey, RemoteSetting> d;
    // The literal's type picks the variant alternative and so the conversion branch: 60.0f is held
    // as a float, while std::int32_t{30} is held as an integer.
    d.emplace(RemoteKey::InterDelay, RemoteSetting{"InterDelay", 60.0f});
    d.emplace(RemoteKey::TotalTimeplayShowrate, RemoteSetting{"TotalTimeplayShowrate", std::int32_t{30}});
    d.emplace(RemoteKey::TimeplayInSessionShowrate, RemoteSetting{"TimeplayInSessionShowrate", std::int32_t{60}});
    d.emplace(RemoteKey::RateLimit, RemoteSetting{"RateLimit", std::int32_t{30}});
    d.emplace(RemoteKey::NewItem, RemoteSetting{"NewItems", std::string(kNewItemsDefault)});
    d.emplace(RemoteKey::OffAdsMenuAction, RemoteSetting{"OffAdsMenuAction", std::int32_t{-1}});
    d.emplace(RemoteKey::ShowNewMenuAction, RemoteSetting{"ShowNewMenuAction", std::int32_t{-1}});
    d.emplace(RemoteKey::HideItemAndroid, RemoteSetting{"HideItemAndroid", std::string()});
    d.emplace(RemoteKey::HideItemIOS, RemoteSetting{"HideItemIOS", std::string()});
    return d;
  }();
  return dict;
}

RemoteConfigMgr::ScopedTestOverride::ScopedTestOverride(RemoteKey key, RemoteValue value) : key_(key) {
  // Called only for its throw, before the map is touched, so a failed construction leaves no
  // override behind.
  settingOf(key);  // an unknown key is the caller's bug
  auto& overrides = testOverrides();
  // Saves the outer override before it is replaced. With 5 set outside and 7 inside, the inner
  // object stores 5 and puts it back; the outer one stores nothing, so its destructor erases the
  // entry. This relies on destruction in reverse order.
  if (const auto it = overrides.find(key); it != overrides.end()) previous_ = it->second;
  overrides[key] = std::move(value);
}

RemoteConfigMgr::ScopedTestOverride::~ScopedTestOverride() {
  auto& overrides = testOverrides();
  if (previous_) overrides[key_] = *previous_;
  else overrides.erase(key_);
}

std::int64_t RemoteConfigMgr::readInteger(RemoteKey key, std::int64_t min, std::int64_t max, const char* typeName) {
  const RemoteValue& v = valueOf(key);
  // Stays empty when the value has no integer form, so all three branches share the check at the
  // end.
  std::optional<std::int64_t> n;
  if (const auto* i = std::get_if<std::int32_t>(&v)) {
    n = *i;
  } else if (const auto* f = std::get_if<float>(&v)) {
    // Round half to even, as the general conversion does; refuse what does not fit.
    const double r = std::nearbyint(static_cast<double>(*f));
    // Both limits are powers of two that a double holds exactly. The upper test is strict because
    // 2^63 is one past the largest int64, and casting a value outside the range is undefined. A
    // float 2.5 has become 2 by here.
    if (std::isfinite(r) && r >= -9223372036854775808.0 && r < 9223372036854775808.0) n = static_cast<std::int64_t>(r);
  } else {
    n = engine::parseInt<std::int64_t>(std::get<std::string>(v));
  }
  // Applies the requested type's own range: 3000000000 parsed from text passes for a 64-bit read
  // but throws for a 32-bit one.
  if (!n || *n < min || *n > max) failConversion(key, typeName);
  return *n;
}

double RemoteConfigMgr::readDouble(RemoteKey key) {
  const RemoteValue& v = valueOf(key);
  if (const auto* i = std::get_if<std::int32_t>(&v)) return static_cast<double>(*i);
  if (const auto* f = std::get_if<float>(&v)) return static_cast<double>(*f);
  const auto d = engine::parseDouble(std::get<std::string>(v));
  if (!d) failConversion(key, "double");
  return *d;
}

float RemoteConfigMgr::readFloat(RemoteKey key) {
  const RemoteValue& v = valueOf(key);
  // A float holds integers exactly only up to 2^24, so 16777217 reads as 16777216; readDouble
  // keeps every 32-bit value.
  if (const auto* i = std::get_if<std::int32_t>(&v)) return static_cast<float>(*i);
  if (const auto* f = std::get_if<float>(&v)) return *f;
  const auto d = engine::parseFloat(std::get<std::string>(v));
  if (!d) failConversion(key, "float");
  return *d;
}

// Each alternative has a text form, so only an unknown key makes this throw.
std::string RemoteConfigMgr::readText(RemoteKey key) {
  const RemoteValue& v = valueOf(key);
  if (const auto* i = std::get_if<std::int32_t>(&v)) return engine::formatInt(*i);
  if (const auto* f = std::get_if<float>(&v)) return engine::formatFloat(*f);
  return std::get<std::string>(v);
}

}  // namespace VelmoFramework
