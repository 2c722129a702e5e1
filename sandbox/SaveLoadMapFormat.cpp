// The text of a saved map: writing records and reading them back through one check, with no
// scene behind it (the fuzzer runs this file alone).
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/enums.hpp"
#include "engine/core/json.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"

namespace VelmoFramework {

namespace {

// Takes a three-part vector in spite of its name and leaves z out unless asked. The calls here all
// pass true, so written maps carry z, even though the reader accepts a position without it.
engine::Json Vec2Json(const engine::Vec3& v, bool withZ) {
  engine::Json j = engine::Json::object();
  j["x"] = engine::toJson(v.x);
  j["y"] = engine::toJson(v.y);
  if (withZ) j["z"] = engine::toJson(v.z);
  return j;
}

// Reads one record; false, with the reason, when it is malformed. Records are read in full
// before any of it is kept, so a refused record leaves `out` as it was.
class RecordReader {
 public:
  // The check is kept by reference, so it has to outlive the reader; in ReadMapText it is a
  // parameter and does.
  explicit RecordReader(const TemplateCheck& hasTemplate) : hasTemplate_(hasTemplate) {}

  bool Read(const engine::Json& j, bool child, ModelObjectData& out, std::string* why) {
    if (!j.is_object()) return Fail(why, "is not an object");
    ModelObjectData d;
    if (!Text(j, "id", d.id, why) || !Text(j, "objectName", d.objectName, why) ||
        !Text(j, "objectType", d.objectType, why))
      return false;
    if (d.objectName.size() > SavedMapLimits::kMaxNameBytes) return Fail(why, "has a name longer than 256 bytes");
    // Only a top-level record is spawned from its id, so only there must the id name something
    // real. An empty id passes and yields a record that LoadMap steps over; a child's id is read
    // but not checked.
    if (!child && !d.id.empty() && !CheckKey(d, why)) return false;
    if (!Point(j, "pos", d.pos, true, why) || !Point(j, "rot", d.rot, false, why) ||
        !Point(j, "scale", d.scale, false, why))
      return false;
    // The limit is on the straight-line distance and not on each axis: (800, 700, 0) lies about
    // 1063 away and is refused.
    if (engine::distance(d.pos, engine::Vec3(0.0f)) > SavedMapLimits::kMaxDistance)
      return Fail(why, "lies farther than 1000 from the origin");
    // The sign is free, so a mirrored object with a scale of -2 passes, while 0 and 100.5 are
    // refused.
    for (float s : {d.scale.x, d.scale.y, d.scale.z})
      if (s == 0.0f || std::fabs(s) > SavedMapLimits::kMaxScale) return Fail(why, "has a scale of 0 or above 100");
    if (!Number(j, "gravityScale", d.gravityScale, why) || !Number(j, "mass", d.mass, why)) return false;
    // A missing mass keeps the default of ModelObjectData and goes through this test as well, so
    // that default has to stay above 0.
    if (!(d.mass > 0.0f)) return Fail(why, "has a mass that is not above 0");
    if (!Actions(j, d.listActiveActions, why) || !Paras(j, d.paras, why)) return false;
    if (auto it = j.find("childObjects"); it != j.end()) {
      if (!it->is_array()) return Fail(why, "has childObjects that is not a list");
      // A child's own children are never restored.
      if (!child) {
        d.childObjects.reserve(it->size());
        for (std::size_t i = 0; i < it->size(); ++i) {
          ModelObjectData c;
          std::string inner;
          // One bad child refuses the whole record. The child's reason is put behind its index, as
          // in "child 2 has no pos object".
          if (!Read((*it)[i], true, c, &inner)) return Fail(why, "child " + std::to_string(i) + " " + inner);
          d.childObjects.push_back(std::move(c));
        }
      }
    }
    // The only write to the caller's record, made after the last check.
    out = std::move(d);
    return true;
  }

 private:
  // Returns false so that a check can report and leave in one statement. The reason may be null
  // when the caller words its own.
  static bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
  }
  // A missing text is empty.
  static bool Text(const engine::Json& j, const char* key, std::string& out, std::string* why) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return Fail(why, std::string("has ") + key + " that is not text");
    out = it->get<std::string>();
    return true;
  }
  // A missing number keeps its default; a present one is finite.
  static bool Number(const engine::Json& j, const char* key, float& out, std::string* why) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    float v = 0.0f;
    if (!engine::readJson(*it, v)) return Fail(why, std::string("has ") + key + " that is not a number");
    if (!std::isfinite(v)) return Fail(why, std::string("has ") + key + " that is not finite");
    out = v;
    return true;
  }
  // {x, y, z}: required, with z optional for positions.
  static bool Point(const engine::Json& j, const char* key, engine::Vec3& out, bool zOptional, std::string* why) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return Fail(why, std::string("has no ") + key + " object");
    engine::Vec3 v(0.0f);
    const std::pair<const char*, float*> axes[] = {{"x", &v.x}, {"y", &v.y}, {"z", &v.z}};
    for (const auto& [axis, slot] : axes) {
      // A missing z stays 0, but a z that is present has to be a finite number like the other
      // axes.
      if (!it->contains(axis) && zOptional && axis[0] == 'z') continue;
      // Number accepts a missing key, so absence has to be caught here, before it is called.
      if (!it->contains(axis)) return Fail(why, std::string("has ") + key + " without " + axis);
      // No reason is asked of Number because it would name only the axis; the message built here
      // names both, as in "pos.y".
      if (!Number(*it, axis, *slot, nullptr))
        return Fail(why, std::string("has ") + key + "." + axis + " that is not a finite number");
    }
    out = v;
    return true;
  }
  // Undeclared values are dropped; anything but whole numbers refuses the record.
  static bool Actions(const engine::Json& j, std::vector<ActionObjectType>& out, std::string* why) {
    auto it = j.find("listActiveActions");
    if (it == j.end()) return true;
    if (!it->is_array()) return Fail(why, "has listActiveActions that is not a list");
    for (const engine::Json& a : *it) {
      if (!a.is_number_integer()) return Fail(why, "has an action that is not a whole number");
      // Signed and unsigned values are read at their own type so that the enum check sees the true
      // number. Read as signed, 18446744073709551615 would turn into -1 before it was checked.
      const std::optional<ActionObjectType> v = a.is_number_unsigned()
                                                    ? engine::enumFromInt<ActionObjectType>(a.get<std::uint64_t>())
                                                    : engine::enumFromInt<ActionObjectType>(a.get<std::int64_t>());
      if (v) out.push_back(*v);
    }
    return true;
  }
  static bool Paras(const engine::Json& j, std::vector<std::string>& out, std::string* why) {
    auto it = j.find("paras");
    if (it == j.end()) return true;
    if (!it->is_array()) return Fail(why, "has paras that is not a list");
    for (const engine::Json& p : *it) {
      if (!p.is_string()) return Fail(why, "has a parameter that is not text");
      out.push_back(p.get<std::string>());
    }
    return true;
  }
  // The id names a declared value of its type, other than None, with a template behind it.
  bool CheckKey(const ModelObjectData& d, std::string* why) const {
    std::optional<ResourceKey> key;
    if (d.objectType == "ObjectID") {
      if (auto id = engine::enumParse<ObjectID>(d.id, true); id && *id != ObjectID::None) key = ResourceKey(*id);
    } else if (d.objectType == "PrefabName") {
      if (auto name = engine::enumParse<PrefabName>(d.id, true)) key = ResourceKey(*name);
    } else {
      // An unknown type gets its own message, since the one below would blame the id.
      return Fail(why, "has the objectType \"" + d.objectType + "\", neither ObjectID nor PrefabName");
    }
    if (!key) return Fail(why, "names \"" + d.id + "\", which is no " + d.objectType);
    // An empty check skips this test, so a map can be read with no prefab registry at hand.
    if (hasTemplate_ && !hasTemplate_(*key)) return Fail(why, "names \"" + d.id + "\", which has no template");
    return true;
  }

  const TemplateCheck& hasTemplate_;
};

// Calls itself for children at any depth, while the reader restores one level only.
engine::Json ToJson(const ModelObjectData& data) {
  engine::Json j = engine::Json::object();
  j["id"] = data.id;
  j["objectName"] = data.objectName;
  j["objectType"] = data.objectType;
  j["pos"] = Vec2Json(data.pos, true);
  j["rot"] = Vec2Json(data.rot, true);
  j["scale"] = Vec2Json(data.scale, true);
  j["gravityScale"] = engine::toJson(data.gravityScale);
  j["mass"] = engine::toJson(data.mass);
  engine::Json children = engine::Json::array();
  for (const ModelObjectData& c : data.childObjects) children.push_back(ToJson(c));
  j["childObjects"] = std::move(children);
  engine::Json actions = engine::Json::array();
  // Actions are stored as their numbers, unlike ids, which are stored as names. Renumbering
  // ActionObjectType would therefore change what existing maps mean, while adding new values at
  // the end would not.
  for (ActionObjectType a : data.listActiveActions) actions.push_back(engine::toUnderlying(a));
  j["listActiveActions"] = std::move(actions);
  engine::Json paras = engine::Json::array();
  for (const std::string& p : data.paras) paras.push_back(p);
  j["paras"] = std::move(paras);
  return j;
}

}  // namespace

std::string MapDataToText(const ModelMapData& map) {
  engine::Json objects = engine::Json::array();
  for (const ModelObjectData& o : map.objects) objects.push_back(ToJson(o));
  engine::Json j = engine::Json::object();
  j["objects"] = std::move(objects);
  return engine::dumpJson(j);
}

SavedMapRead ReadMapText(std::string_view text, const TemplateCheck& hasTemplate) {
  SavedMapRead out;
  // An empty file is a valid map with no objects, not an error.
  if (text.empty()) {
    out.readable = true;
    return out;
  }
  std::optional<engine::Json> json = engine::parseJson(text, &out.why);
  // The parser was given out.why, so the reason is already in place.
  if (!json) return out;
  if (!json->is_object()) {
    out.why = "the text is not a JSON object";
    return out;
  }
  auto objects = json->find("objects");
  if (objects == json->end() || !objects->is_array()) {
    out.why = "it has no list of objects";
    return out;
  }
  // From here on the text counts as readable, even if each of its records is refused; those are
  // reported one by one in refused.
  out.readable = true;
  const std::size_t n = objects->size();
  const std::size_t kept = n < SavedMapLimits::kMaxRecords ? n : SavedMapLimits::kMaxRecords;
  // With five records more than the cap, overCap is 5 and those five are not looked at.
  out.overCap = n - kept;
  // Sized up front so that position i in the result is record i in the file. A refused record
  // stays as an empty one with no id, which keeps the later indices right for the warnings.
  out.map.objects.resize(kept);
  RecordReader reader(hasTemplate);
  for (std::size_t i = 0; i < kept; ++i) {
    std::string why;
    if (!reader.Read((*objects)[i], false, out.map.objects[i], &why)) out.refused.emplace_back(i, why);
  }
  return out;
}

}  // namespace VelmoFramework
