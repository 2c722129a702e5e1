/*
 * Checks templates that carry an item or an outfit against the item table that applies to them.
 * checkItemTemplates loads each path through the library and asks ItemTables for the rows nearest
 * the template's folder; an outfit goes to checkOutfit, and a root with a BaseObjectController
 * gets the checks on its row, layer, renderers, needle and blade. One template can go through
 * both. ItemTables keeps the tables it has read for the length of one call, so templates in one
 * folder share a single read.
 */
#include "tools/validate/item_checks.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/enums.hpp"
#include "engine/core/text.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "framework/CSVSerializer.hpp"
#include "framework/GameDataMgr.hpp"
#include "framework/GameEnums.hpp"
#include "framework/LayermaskConfig.hpp"
#include "framework/TagConfig.hpp"
#include "humans/BaseClothes.hpp"
#include "humans/BaseSyringe.hpp"
#include "humans/BodyPartKey.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "weapons/SwordController.hpp"

namespace validate {

namespace {

namespace fs = std::filesystem;

using Rows = std::map<ObjectID, VelmoFramework::DataWeapon>;

// The rows of the item table nearest to `folder`, at it or above it up to the asset root;
// none when there is no table on the way.
class ItemTables {
 public:
  const Rows* idsFor(const fs::path& folder) {
    // Both paths are made canonical because the climb below compares them as paths; a ".." or a
    // link in just one of them could hide the match and let the climb run past the asset root.
    const fs::path root = fs::weakly_canonical(engine::Resources::root());
    for (fs::path at = fs::weakly_canonical(folder);; at = at.parent_path()) {
      const fs::path table = at / "dataItems.csv";
      std::error_code ec;
      if (fs::is_regular_file(table, ec)) return &read(table);
      // The second test ends the climb for a folder outside the asset root: at the top of the file
      // system parent_path gives the same path back, and the loop would never end.
      if (at == root || at == at.parent_path()) return nullptr;
    }
  }

 private:
  const Rows& read(const fs::path& table) {
    auto it = tables_.find(table);
    if (it != tables_.end()) return it->second;
    Rows ids;
    // An unreadable table is cached as an empty set of rows, so each lookup in it fails, but the
    // caller still gets a table.
    if (std::optional<std::string> text = engine::readFileBytes(table)) {
      VelmoFramework::CsvReport report;  // the table's own problems are the table check's
      // The first row wins when an id appears twice.
      for (const auto& row : VelmoFramework::CSVSerializer::Deserialize<VelmoFramework::DataWeapon>(*text, &report))
        ids.emplace(row.id, row);
    }
    // std::map doesn't move its elements on insertion, so pointers handed out earlier by idsFor
    // stay valid while more tables are read.
    return tables_.emplace(table, std::move(ids)).first->second;
  }

  std::map<fs::path, Rows> tables_;
};

// Climbs from `o` to the root, putting each name in front: a "Tip" in "Blade" under "Sword" gives
// "Sword/Blade/Tip", and the root itself gives just its name.
std::string objectPath(const engine::GameObject& root, const engine::GameObject& o) {
  std::string path;
  for (const engine::GameObject* at = &o; at && at != &root; at = at->parent())
    path = path.empty() ? at->name() : at->name() + "/" + path;
  return path.empty() ? root.name() : root.name() + "/" + path;
}

// An outfit's direct children are its pieces: each named as the body part it fits, with a
// ClothesPartController whose row gives its health (para1) and material (para2).
void checkOutfit(const std::string& path, const engine::GameObject& root, const Rows* rows,
                 std::vector<std::string>& out) {
  using VelmoFramework::ClothesPartController;
  int pieces = 0;
  for (size_t i = 0; i < root.childCount(); ++i) {
    const engine::GameObject& child = *root.child(i);
    const std::string where = path + ": " + objectPath(root, child);
    const bool known = std::any_of(std::begin(VelmoFramework::kHumanParts), std::end(VelmoFramework::kHumanParts),
                                   [&](const auto& part) { return part.name == child.name(); });
    const auto* piece = child.getComponent<ClothesPartController>();
    if (!piece) {
      // A child with neither the component nor a part's name nor a collider is taken as no piece
      // at all and passed over.
      if (known || child.getComponent<engine::Collider>())
        out.push_back(where + ": a piece without ClothesPartController");
      continue;
    }
    ++pieces;
    if (!known) out.push_back(where + ": \"" + child.name() + "\" is not a body part's name");
    const std::string id(engine::enumName(piece->objectID));
    // The default iterator only fills in for a missing table; the test below looks at `rows`
    // first, so it is never compared.
    const auto row = rows ? rows->find(piece->objectID) : Rows::const_iterator{};
    if (!rows || row == rows->end()) {
      out.push_back(where + ": objectID " + id + " has no item row");
      continue;
    }
    if (!engine::parseFloat(row->second.para1))
      out.push_back(where + ": " + id + ": para1 \"" + row->second.para1 + "\" is not a health");
    if (!engine::enumFromName<MaterialType>(row->second.para2))
      out.push_back(where + ": " + id + ": para2 \"" + row->second.para2 + "\" is no MaterialType");
  }
  // A piece with a wrong name or no row still counts, so this line appears only when no direct
  // child has the component.
  if (pieces == 0) out.push_back(path + ": " + root.name() + ": an outfit without pieces");
}

}  // namespace

std::vector<std::string> checkItemTemplates(const std::vector<std::string>& templates,
                                            engine::TemplateLibrary& library) {
  std::vector<std::string> out;
  ItemTables tables;
  for (const std::string& path : templates) {
    const engine::GameObject* root = library.load(path);
    if (!root) continue;  // the template check reports why
    const fs::path file = engine::Resources::find(path, engine::AssetKind::Template);
    if (root->getComponent<VelmoFramework::BaseClothes>())
      checkOutfit(path, *root, tables.idsFor(file.parent_path()), out);
    const auto* item = root->getComponent<VelmoFramework::BaseObjectController>();
    if (!item) continue;
    const std::string where = path + ": " + root->name();

    const Rows* ids = tables.idsFor(file.parent_path());
    const std::string id(engine::enumName(item->objectID));
    if (!ids) out.push_back(where + ": no item table at or above the template for objectID " + id);
    else if (!ids->contains(item->objectID)) out.push_back(where + ": objectID " + id + " has no item row");

    // The mask is read as one bit per layer, so layer 3 is tested with 1u << 3, which is 8.
    if ((VelmoFramework::LayermaskConfig::maskCanSelect & (1u << root->layer())) == 0)
      out.push_back(where + ": layer " + std::to_string(root->layer()) + " is not one a touch can select");

    for (const engine::Renderer* r : root->getComponentsInChildren<engine::Renderer>(true)) {
      // A renderer without materials starts at false and stays there; a null material or one
      // lacking the property turns it false too.
      bool hasColor = !r->sharedMaterials().empty();
      for (const auto& m : r->sharedMaterials()) hasColor = hasColor && m && m->hasProperty("_Color");
      if (!hasColor)
        out.push_back(path + ": " + objectPath(*root, r->gameObject()) + ": a renderer without \"_Color\"");
    }

    // A syringe injects only through a collider tagged "Blade".
    if (root->getComponent<VelmoFramework::BaseSyringe>()) {
      bool needle = false;
      for (const engine::Collider* c : root->getComponentsInChildren<engine::Collider>(true))
        needle = needle || c->gameObject().compareTag(VelmoFramework::TagConfig::Blade);
      if (!needle) out.push_back(where + ": a syringe without a collider tagged \"Blade\"");
    }

    // A blade cuts through its one "Blade" box collider; the pierce joint needs its ends.
    if (const auto* sword = root->getComponent<VelmoFramework::SwordController>()) {
      // This looks for the object by name, the count below by tag; an object can meet one and fail
      // the other.
      const engine::GameObject* blade = root->findRecursive("Blade");
      if (!blade || !blade->getComponent<engine::BoxCollider>())
        out.push_back(where + ": a blade without a \"Blade\" child with a box collider");
      // compareTag adds 1 or 0, and colliders are counted rather than objects, so two on one
      // tagged object give 2.
      int tagged = 0;
      for (const engine::Collider* c : root->getComponentsInChildren<engine::Collider>(true))
        tagged += c->gameObject().compareTag(VelmoFramework::TagConfig::Blade);
      if (tagged != 1)
        out.push_back(where + ": " + std::to_string(tagged) + " colliders tagged \"Blade\", expected exactly 1");
      if (!sword->topPoint || !sword->botPoint) out.push_back(where + ": a blade without topPoint and botPoint");
      if (!root->getComponent<engine::RigidBody>()) out.push_back(where + ": a blade without a body");
    }
  }
  return out;
}

}  // namespace validate
