/*
 * Turns the text of one mod file into a DataMobFile record, or into a null pointer and one reason.
 * ReadDataMobFile parses the text, hands each known key to a small typed reader, and checks the
 * template last. The readers share one contract: a JSON null succeeds and leaves the field alone,
 * while a wrong type goes through Fail. The first failure ends the read and the half-filled record
 * is dropped.
 */
#include "framework/DataMobFile.hpp"

#include <cstdint>
#include <exception>

#include "engine/core/json.hpp"
#include "engine/core/text.hpp"

namespace VelmoFramework {

namespace {

// Returns false in every case, so a reader can report and leave in one statement. With a null
// error pointer the message is dropped.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Only declared numbers: a mod file comes from outside and may hold anything.
bool ReadId(const engine::Json& j, ObjectID& out, std::string* error) {
  if (j.is_null()) return true;
  if (!j.is_number_integer()) return Fail(error, "idItem is not a whole number");
  // The number is read in the signedness the parser stored, so a value above the signed 64-bit
  // maximum does not turn negative before enumFromInt judges it.
  const std::optional<ObjectID> id = j.is_number_unsigned() ? engine::enumFromInt<ObjectID>(j.get<std::uint64_t>())
                                                            : engine::enumFromInt<ObjectID>(j.get<std::int64_t>());
  if (!id) return Fail(error, "idItem " + engine::dumpJson(j) + " is not an item");
  out = *id;
  return true;
}

bool ReadText(const engine::Json& j, const char* key, std::string& out, std::string* error) {
  if (j.is_null()) return true;
  if (!j.is_string()) return Fail(error, std::string(key) + " is not a text");
  out = j.get<std::string>();
  return true;
}

// Any declared category passes here, including those without action lists.
bool ReadCategory(const engine::Json& j, CategoryItemType& out, std::string* error) {
  if (j.is_null()) return true;
  if (!j.is_number_integer()) return Fail(error, "category is not a whole number");
  const std::optional<CategoryItemType> c = j.is_number_unsigned()
                                                ? engine::enumFromInt<CategoryItemType>(j.get<std::uint64_t>())
                                                : engine::enumFromInt<CategoryItemType>(j.get<std::int64_t>());
  if (!c) return Fail(error, "category " + engine::dumpJson(j) + " is not a category");
  out = *c;
  return true;
}

bool ReadBytes(const engine::Json& j, std::vector<std::uint8_t>& out, std::string* error) {
  if (j.is_null()) return true;
  if (!j.is_array()) return Fail(error, "iconData is not an array");
  // Cleared only after the type check, so a null value keeps whatever the caller had.
  out.clear();
  out.reserve(j.size());
  for (const engine::Json& b : j) {
    // [0, 255] gives two bytes. [0, 256] fails at its second element with the 0 already stored,
    // which does no harm because the caller discards the record. Negative numbers, fractions and
    // texts fail the first test.
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return Fail(error, "iconData holds a non-byte");
    out.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
  }
  return true;
}

// Only JSON booleans count: 0, 1 and "true" are refused.
bool ReadFlag(const engine::Json& j, const char* key, bool& out, std::string* error) {
  if (j.is_null()) return true;
  if (!j.is_boolean()) return Fail(error, std::string(key) + " is not true or false");
  out = j.get<bool>();
  return true;
}

}  // namespace

std::shared_ptr<DataMobFile> ReadDataMobFile(std::string_view text, std::string* error) {
  try {
    std::string parseError;
    const std::optional<engine::Json> json = engine::parseJson(text, &parseError);
    if (!json) {
      Fail(error, parseError);
      return nullptr;
    }
    if (!json->is_object()) {
      Fail(error, "not a JSON object");
      return nullptr;
    }
    auto record = std::make_shared<DataMobFile>();
    // Looking the key up first means a reader runs only for a key that is there. The order of
    // these tests decides which error is reported when several keys are bad.
    if (const auto it = json->find("idItem"); it != json->end() && !ReadId(*it, record->idItem, error)) return nullptr;
    if (const auto it = json->find("itemName");
        it != json->end() && !ReadText(*it, "itemName", record->itemName, error))
      return nullptr;
    if (const auto it = json->find("iconData"); it != json->end() && !ReadBytes(*it, record->iconData, error))
      return nullptr;
    if (const auto it = json->find("category"); it != json->end() && !ReadCategory(*it, record->category, error))
      return nullptr;
    if (const auto it = json->find("isUsing"); it != json->end() && !ReadFlag(*it, "isUsing", record->isUsing, error))
      return nullptr;
    // This also judges the default: a file without idItem still holds Knife, which is no mod
    // template, so the text {} is refused here.
    if (!IsMobTemplate(record->idItem)) {
      Fail(error, "template " + std::string(engine::enumName(record->idItem)) + " holds no mod item");
      return nullptr;
    }
    return record;
  } catch (const std::exception& e) {
    // Only allocation failures can get here; a hostile file must still not end the run.
    Fail(error, e.what());
    return nullptr;
  }
}

}  // namespace VelmoFramework
