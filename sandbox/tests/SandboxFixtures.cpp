/*
 * Puts the test components into the type registry and builds the asset root their templates are
 * read from. Registration sits behind function-local statics, so tests may ask for it repeatedly.
 * The asset root is a folder of links to the game's files with the item table replaced, either by
 * a link to the fixture table or by a merged copy. A test needs both the registered types and the
 * root before it creates an object from a template.
 */
#include "sandbox/tests/SandboxFixtures.hpp"

#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigid_body.hpp"
#include "framework/GameTypes.hpp"
#include "framework/TransformExtension.hpp"
#include "sandbox/SandboxTypes.hpp"

namespace VelmoFramework::testing {

namespace fs = std::filesystem;

void LivingFixture::reflect(engine::Reflector<LivingFixture>& r) {
  r.field("died", &LivingFixture::died)
      .field("team", &LivingFixture::team)
      .field("bodyHalfSize", &LivingFixture::bodyHalfSize);
}

void LivingFixture::EndDrag() {
  ++endDrags;
  // A negative initLayer means no layer was handed over, and the object's layers then stay as they
  // are.
  if (initLayer >= 0) TransformExtension::ChangeLayerChilds(transform(), initLayer);
}

engine::Vec3 LivingFixture::GetRandomPosBody() {
  // Counted on each request, so a test can tell how often an item has aimed at this object.
  ++aimedAt;
  engine::Random& rng = engine::rng();
  return transform().position() +
         engine::Vec3(rng.floatRange(-bodyHalfSize, bodyHalfSize), rng.floatRange(-bodyHalfSize, bodyHalfSize), 0.0f);
}

void VehiclePartFixture::reflect(engine::Reflector<VehiclePartFixture>& r) {
  r.base<BaseObjectController>()
      .field("jointConnectOtherPart", &VehiclePartFixture::jointConnectOtherPart)
      .field("vehicleController", &VehiclePartFixture::vehicleController);
}

void ClothesPieceFixture::reflect(engine::Reflector<ClothesPieceFixture>& r) {
  r.base<BaseObjectController>().field("outfit", &ClothesPieceFixture::outfit);
}

void RegisterSandboxTypesOnce() {
  static const bool registered = [] {
    engine::registerEngineTypes();
    RegisterFrameworkTypes();
    RegisterSandboxTypes();
    engine::TypeRegistrations::runAll();
    return true;
  }();
  (void)registered;
}

void RegisterSandboxFixtures() {
  static const bool done = [] {
    engine::TypeRegistry::add<LivingFixture>("LivingFixture");
    engine::TypeRegistry::add<VehiclePartFixture>("VehiclePartFixture");
    engine::TypeRegistry::add<ClothesPieceFixture>("ClothesPieceFixture");
    return true;
  }();
  (void)done;
}

namespace {

// The rows of a table's text, each with its line break.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline strips the break and one is put back, so a last row that lacked it gains one and rows
  // can be joined without running together.
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

bool IsRowOf(const std::string& line, std::string_view id) {
  // The comma must follow the id directly: "TomatoMan,5" matches, "TomatoManX,5" does not. The
  // size test comes first and keeps line[id.size()] inside the string.
  return line.size() > id.size() && line.compare(0, id.size(), id) == 0 && line[id.size()] == ',';
}

}  // namespace

SandboxFixtureAssets::SandboxFixtureAssets(FixtureHumans humans) {
  const fs::path game = TUMBLE_ASSETS_DIR;
  for (const auto& entry : fs::directory_iterator(game)) {
    // The table's name has to stay free in the new root, because creating a link over an existing
    // entry throws.
    if (entry.path().filename() == "dataItems.csv") continue;
    fs::create_symlink(entry.path(), assets_.root() / entry.path().filename());
  }
  const fs::path fixtureTable = game / "Tests" / "Sandbox" / "dataItems.csv";
  if (humans == FixtureHumans::Box) {
    fs::create_symlink(fixtureTable, assets_.root() / "dataItems.csv");
    return;
  }
  constexpr std::string_view kHumanRow = "TomatoMan";
  std::string own;
  // An unreadable table counts as empty text. Then own stays empty and the fixture's row is kept
  // below; with several matching rows the last one wins.
  for (const std::string& line : Lines(engine::readFileBytes(game / "dataItems.csv").value_or("")))
    if (IsRowOf(line, kHumanRow)) own = line;
  // Rows keep the fixture table's order, and just the human's row is swapped for the game's.
  std::string table;
  for (const std::string& line : Lines(engine::readFileBytes(fixtureTable).value_or("")))
    table += IsRowOf(line, kHumanRow) && !own.empty() ? own : line;
  assets_.write("dataItems.csv", table);
}

engine::RaycastHit HitOn(engine::GameObject* obj, const engine::Vec3& point) {
  engine::RaycastHit hit;
  hit.point = point;
  // The collider may sit on a child, while the body is looked up on obj itself. obj must not be
  // null.
  hit.collider = obj->getComponentInChildren<engine::Collider>();
  hit.body = obj->getComponent<engine::RigidBody>();
  hit.object = obj;
  return hit;
}

}  // namespace VelmoFramework::testing
