/*
 * Maps enumeration values to the resource paths of their templates. One constant array holds a
 * path per PrefabName in declaration order, which is checked while compiling so that PathOf can
 * index it directly instead of searching. PrefabPath copies the same rows into a list with typed
 * keys and appends the maps, while the mod templates have a small list of their own. The lists are
 * built on first use and then shared by reference.
 */
#include "framework/PrefabConfig.hpp"

#include <array>

#include "engine/core/text.hpp"

namespace VelmoFramework {

namespace {

// The name is stored beside the path although PathOf does not read it: it lets the compile-time
// check compare each row with the enumeration, and PrefabPath builds its keys from it.
struct PrefabRow {
  PrefabName name;
  // A view suffices because the rows point at string literals, which last as long as the program;
  // PathOf can therefore hand the view out without copying.
  std::string_view path;
};

// A row's position matters as much as its content. A new PrefabName needs a row at the same place
// as in the enumeration, and the array size has to grow with it. Paths are written out because
// they do not follow from the names: Rocket, for one, is at "Bullets/rocketM72".
constexpr std::array<PrefabRow, 106> kPrefabPaths{{
    {PrefabName::BaseCube, "Other/BaseCube"},
    {PrefabName::BloodEffect, "Effects/effectBlood"},
    {PrefabName::BloodGreenEffect, "Effects/effectGreenBlood"},
    {PrefabName::BloodSplash, "Effects/bloodSplash"},
    {PrefabName::TextureFreeze, "Other/freeze"},
    {PrefabName::LightningExplosion, "Effects/ElectricShock"},
    {PrefabName::BulletPistol, "Bullets/bulletPistol"},
    {PrefabName::BulletAk47, "Bullets/bulletAk47"},
    {PrefabName::BulletShotGun, "Bullets/bulletShotgun"},
    {PrefabName::BulletSniper, "Bullets/bulletSniper"},
    {PrefabName::BulletPlasma, "Bullets/bulletPlasma"},
    {PrefabName::Arrow, "Bullets/arrow"},
    {PrefabName::CrossbowArrow, "Bullets/crossbowArrow"},
    {PrefabName::BulletMinigun, "Bullets/bulletMinigun"},
    {PrefabName::Rocket, "Bullets/rocketM72"},
    {PrefabName::BulletAr15, "Bullets/bulletAr15"},
    {PrefabName::BulletPKM, "Bullets/bulletPKM"},
    {PrefabName::BulletCeilingTurret, "Bullets/bulletCeilingTurret"},
    {PrefabName::BulletNavalTurret, "Bullets/BulletNaval"},
    {PrefabName::BulletSonicGun, "Bullets/sonicWave"},
    {PrefabName::BulletGravityGun, "Bullets/bulletGravitygun"},
    {PrefabName::BloodSpark, "Effects/bloodSparkParticle"},
    {PrefabName::PlasticSpark, "Effects/plasticSparkParticle"},
    {PrefabName::MetalSpark, "Effects/metalSparkParticle"},
    {PrefabName::BrickSpark, "Effects/brickSparkParticle"},
    {PrefabName::WoodSpark, "Effects/woodSparkParticle"},
    {PrefabName::PlasticSparkLoop, "Effects/plasticSparkParticleLoop"},
    {PrefabName::MetalSparkLoop, "Effects/metalSparkParticleLoop"},
    {PrefabName::BrickSparkLoop, "Effects/brickSparkParticleLoop"},
    {PrefabName::WoodSparkLoop, "Effects/woodSparkParticleLoop"},
    {PrefabName::RocketExplosion, "Effects/ExplosionEffects/RocketExplosion"},
    {PrefabName::GrenadeExplosion, "Effects/ExplosionEffects/GrenadeExplosion"},
    {PrefabName::TimeBombExplosion, "Effects/ExplosionEffects/TimeBombExplosion"},
    {PrefabName::LandmineExplosion, "Effects/ExplosionEffects/LandmineExplosion"},
    {PrefabName::FireworkExplosion, "Effects/ExplosionEffects/FireworkExplosion"},
    {PrefabName::TomahawkExplosion, "Effects/ExplosionEffects/TomahawkExplosion"},
    {PrefabName::BombExplosion, "Effects/ExplosionEffects/BombExplosion"},
    {PrefabName::BlastExplosion, "Effects/ExplosionEffects/BlastExplosion"},
    {PrefabName::PetrolBombExplosion, "Effects/ExplosionEffects/PetrolBombExplosion"},
    {PrefabName::GlassBreakEffect, "Effects/GlassBreakEffect"},
    {PrefabName::BeowulfBlastExplosion, "Effects/ExplosionEffects/BeowulfBlastExplosion"},
    {PrefabName::RobotBombExplosion, "Effects/ExplosionEffects/RobotBombExplosion"},
    {PrefabName::LineConnectPreview, "Other/LineConnectPreview"},
    {PrefabName::Rope, "Tools/Rope"},
    {PrefabName::WoodLath, "Tools/WoodLath"},
    {PrefabName::SteelBar, "Tools/SteelBar"},
    {PrefabName::Elastic, "Tools/Elastic"},
    {PrefabName::SpringSpiral, "Tools/Spring"},
    {PrefabName::RectangeMultilSelect, "Other/RectangeMultilSelect"},
    {PrefabName::EffectSpawnItem, "Effects/EffectSpawnItem"},
    {PrefabName::ClusterBombPart1, "Other/ClusterBombPart1"},
    {PrefabName::ClusterBombPart2, "Other/ClusterBombPart2"},
    {PrefabName::ClusterBombPart3, "Other/ClusterBombPart3"},
    {PrefabName::StoneProjectile, "Other/StoneProjectile"},
    {PrefabName::BulletJavelin, "Bullets/bulletJavalin"},
    {PrefabName::NuclearBombExplosion, "Effects/ExplosionEffects/NuclearBombExplosion"},
    {PrefabName::EffectBreakCathodeLight, "Effects/CathodeBreakEffect"},
    {PrefabName::HwachaArrow, "Bullets/hwachaArrow"},
    {PrefabName::LightningBolt, "Effects/lightningBolt"},
    {PrefabName::RubberBullet, "Bullets/RubberBullet"},
    {PrefabName::LeafBreakEffect, "Effects/LeafBreakEffect"},
    {PrefabName::TreeBreakParticle, "Effects/treeBreakParticle"},
    {PrefabName::ShellsCasingAK47, "ShellsCase/ShellsCasingAK47"},
    {PrefabName::ShellsCasingAR15, "ShellsCase/ShellsCasingAR15"},
    {PrefabName::ShellsCasingPistol, "ShellsCase/ShellsCasingPistol"},
    {PrefabName::ShellsCasingPKM, "ShellsCase/ShellsCasingPKM"},
    {PrefabName::ShellsCasingShotgun, "ShellsCase/ShellsCasingShotgun"},
    {PrefabName::EffectDirectionSmoke, "Effects/DirectionalSmoke"},
    {PrefabName::BlackHole, "Effects/ExplosionEffects/BlackHole"},
    {PrefabName::ExplosionPetrolGas, "Effects/ExplosionEffects/PetrolGasExplosion"},
    {PrefabName::BloodSplash1, "Effects/BloodSplash1"},
    {PrefabName::BloodSplash2, "Effects/BloodSplash2"},
    {PrefabName::BloodSplash3, "Effects/BloodSplash3"},
    {PrefabName::BloodSplash4, "Effects/BloodSplash4"},
    {PrefabName::WaterSplash, "Effects/waterSplash"},
    {PrefabName::AcidSplash, "Effects/acidSplash"},
    {PrefabName::LavaSplash, "Effects/lavaSplash"},
    {PrefabName::BulletSmallGun, "Bullets/bulletSmallGun"},
    {PrefabName::BulletGiantGun, "Bullets/bulletGiantGun"},
    {PrefabName::LaserBullet, "Bullets/laserBullet"},
    {PrefabName::EbombExplosion, "Effects/ExplosionEffects/EBombExplosion"},
    {PrefabName::ElectricRemnant, "Effects/ElectricRemnant"},
    {PrefabName::WoolSheep, "Other/SheepWool"},
    {PrefabName::BulletAcidGun, "Bullets/acidBullet"},
    {PrefabName::AcidSmoke, "Effects/AcidSmoke"},
    {PrefabName::BulletSpeakerMan, "Bullets/bulletSpeakerMan"},
    {PrefabName::BulletTVMan, "Bullets/bulletTVMan"},
    {PrefabName::BulletCameraMan, "Bullets/bulletCameraMan"},
    {PrefabName::BulletToiletMan, "Bullets/bulletToiletMan"},
    {PrefabName::BulletTitanLaserExplosion, "Effects/ExplosionEffects/BulletTitanLaserExplosion"},
    {PrefabName::BulletNavalExplosion, "Effects/ExplosionEffects/BulletNavalExplosion"},
    {PrefabName::BulletJavelinExplosion, "Effects/ExplosionEffects/BulletJavelinExplosion"},
    {PrefabName::ClusterBombExplosion, "Effects/ExplosionEffects/ClusterBombExplosion"},
    {PrefabName::MiniClusterBombExplosion, "Effects/ExplosionEffects/MiniClusterBombExplosion"},
    {PrefabName::BulletCandyGun, "Bullets/bulletCandyGun"},
    {PrefabName::BulletSineBlaster, "Bullets/bulletSineBlaster"},
    {PrefabName::BulletAntimatterGun, "Bullets/bulletAntimatterGun"},
    {PrefabName::XmasBallExplosion, "Effects/ExplosionEffects/XmasBallExplosion"},
    {PrefabName::ExplosiveBunnyExplosion, "Effects/ExplosionEffects/ExplosiveBunnyExplosion"},
    {PrefabName::ExplosiveBunnyHatEffect, "Effects/ExplosionEffects/ExplosiveBunnyHatEffect"},
    {PrefabName::EffectFireworkBox, "Effects/ExplosionEffects/EffectFireworkBox"},
    {PrefabName::SnowSpark, "Effects/snowSparkParticle"},
    {PrefabName::SnowSplash, "Effects/snowSplash"},
    {PrefabName::BallisticMissileExplosion, "Effects/ExplosionEffects/ballisticMissileExplosion"},
    {PrefabName::ShellsCaseM1128, "ShellsCase/ShellsCaseM1128"},
    {PrefabName::BulletDrillMan, "Bullets/bulletDrillMan"},
}};

// Compares the table with the enumeration position by position. It is constexpr, so it runs during
// compilation and costs nothing at run time.
constexpr bool InDeclarationOrder() {
  const auto values = engine::enumValues<PrefabName>();
  // Has to come before the loop, which uses one index for both sequences: with more values than
  // rows it would read past the array. It also catches a value added without a row.
  if (values.size() != kPrefabPaths.size()) return false;
  // Finds swapped rows that the size test lets through. With BloodEffect and BloodGreenEffect
  // exchanged the sizes still agree, but the comparison fails at index 1.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (kPrefabPaths[i].name != values[i]) return false;
  return true;
}
// Stops the build when the two drift apart, as PathOf would otherwise return a neighbour's path
// without any error. Only names and order are checked; a misspelled path still compiles.
static_assert(InDeclarationOrder(), "one path per PrefabName, in declaration order");

}  // namespace

// Joins type and value with a dot, so equal numbers from different enumerations read differently:
// type "MapName" with value "Map1" gives "MapName.Map1".
std::string ResourceKey::ToString() const {
  std::string out(typeName_);
  out += '.';
  // A value without a declared name falls back to its number, so the text after the dot is not
  // left blank.
  out += valueName_.empty() ? engine::formatInt(value_) : std::string(valueName_);
  return out;
}

const std::vector<PrefabConfig::Entry>& PrefabConfig::PrefabPath() {
  // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. Later
  // calls return the same vector, so references to it stay valid.
  static const std::vector<Entry> table = [] {
    std::vector<Entry> t;
    // Prefabs keep their declaration order and come first: 106 rows, followed by the 5 maps, make
    // 111 entries.
    for (const PrefabRow& row : kPrefabPaths) t.push_back({ResourceKey(row.name), row.path});
    // Maps belong to another enumeration, so they cannot sit in the checked array. Nothing
    // compares these lines with MapName, so a new map has to be added here by hand.
    t.push_back({ResourceKey(MapName::Map1), "Maps/map1"});
    t.push_back({ResourceKey(MapName::Map2), "Maps/map2"});
    t.push_back({ResourceKey(MapName::Map3), "Maps/map3"});
    t.push_back({ResourceKey(MapName::Map4), "Maps/map4"});
    t.push_back({ResourceKey(MapName::Map5), "Maps/map5"});
    return t;
  }();
  return table;
}

// Covers just the object types listed, so a caller has to allow for an ObjectID that is not there.
// As a vector of pairs it keeps the written order and is searched by scanning.
const std::vector<std::pair<ObjectID, std::string_view>>& PrefabConfig::ModTemplatePath() {
  static const std::vector<std::pair<ObjectID, std::string_view>> table{
      {ObjectID::TomatoMan, "ModTemplate/templateModTomato"},
      {ObjectID::PlasticMan, "ModTemplate/templateModPlasticMan"},
      {ObjectID::MetalMan, "ModTemplate/templateModMetalMan"},
      {ObjectID::Shotgun, "ModTemplate/templateModShotgun"},
  };
  return table;
}

// Takes constant time with respect to the table: the value's index among the declared ones is also
// its row. BaseCube, the first, has index 0 and gives "Other/BaseCube".
std::string_view PrefabConfig::PathOf(PrefabName name) {
  const auto i = engine::enumIndex(name);
  // A number cast to PrefabName without being declared has no index and gives an empty view, so
  // callers can test for empty before loading.
  return i ? kPrefabPaths[*i].path : std::string_view();
}

}  // namespace VelmoFramework
