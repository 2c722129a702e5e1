/*
 * Ties the sandbox's classes to the engine by name and supplies the factory for its saved-map
 * manager. RegisterSandboxTypes is the single way in: it sets the factory on GameMgr and hands the
 * engine a function that adds each component type to the type registry. The two routes are
 * separate: SaveLoadMapMgr is built through its factory and gets no name in the registry here. A
 * new sandbox component that templates should find by name needs both its include and its line in
 * RegisterComponents.
 */
#include "sandbox/SandboxTypes.hpp"

#include "engine/assets/templates.hpp"
#include "framework/GameMgr.hpp"
#include "sandbox/AcidPoolController.hpp"
#include "sandbox/BaseObjectController.hpp"
#include "sandbox/BaseRopeController.hpp"
#include "sandbox/BlackholeController.hpp"
#include "sandbox/BlastItemController.hpp"
#include "sandbox/ChainRotate3DController.hpp"
#include "sandbox/ChangeGravityDirection.hpp"
#include "sandbox/ElasticController.hpp"
#include "sandbox/FireItemController.hpp"
#include "sandbox/Floater.hpp"
#include "sandbox/FollowTarget.hpp"
#include "sandbox/GameplayMgr.hpp"
#include "sandbox/LavaPoolController.hpp"
#include "sandbox/LookAtCamera.hpp"
#include "sandbox/MapController.hpp"
#include "sandbox/MeshDestroy.hpp"
#include "sandbox/PivotScaleEventController.hpp"
#include "sandbox/PullItemController.hpp"
#include "sandbox/RectMultilSelectController.hpp"
#include "sandbox/SaveLoadMapMgr.hpp"
#include "sandbox/SpinAboutZ.hpp"
#include "sandbox/SpringSpiral.hpp"
#include "sandbox/TestSetConfigurableJointAnchor.hpp"
#include "sandbox/ToolFixedDistanceController.hpp"
#include "sandbox/UpdatePostCam.hpp"
#include "sandbox/VirtualJoystick.hpp"
#include "sandbox/WaterPoolController.hpp"
#include "sandbox/Wave.hpp"
#include "sandbox/WaveManager.hpp"
#include "sandbox/WeatherItem.hpp"
#include "sandbox/WeatherMgr.hpp"

namespace VelmoFramework {

namespace {

// The scene's gameplay root and the arenas.
void RegisterComponents() {
  // The string is the name templates use for the type, and nothing ties it to the class but this
  // line. Renaming a class in code leaves its string as it was, and changing the string cuts off
  // the templates that still hold the old one.
  engine::TypeRegistry::add<GameplayMgr>("GameplayMgr");
  engine::TypeRegistry::add<MapController>("MapController");
  engine::TypeRegistry::add<BaseObjectController>("BaseObjectController");
  // The selection rectangle.
  engine::TypeRegistry::add<RectMultilSelectController>("RectMultilSelectController");
  // The resize handles.
  engine::TypeRegistry::add<PivotScaleEventController>("PivotScaleEventController");
  engine::TypeRegistry::add<VirtualJoystick>("VirtualJoystick");  // the control pad's stick
  engine::TypeRegistry::add<MeshDestroy>("MeshDestroy");
  // Chains and the follow, camera and joint-anchor helpers.
  engine::TypeRegistry::add<ChainRotate3DController>("ChainRotate3DController");
  engine::TypeRegistry::add<FollowTarget>("FollowTarget");
  engine::TypeRegistry::add<LookAtCamera>("LookAtCamera");
  engine::TypeRegistry::add<UpdatePostCam>("UpdatePostCam");
  engine::TypeRegistry::add<TestSetConfigurableJointAnchor>("TestSetConfigurableJointAnchor");
  // The liquid pools, their waves and what floats in them.
  engine::TypeRegistry::add<WaterPoolController>("WaterPoolController");
  // The weather.
  engine::TypeRegistry::add<WeatherMgr>("WeatherMgr");
  engine::TypeRegistry::add<WeatherItem>("WeatherItem");
  engine::TypeRegistry::add<AcidPoolController>("AcidPoolController");
  engine::TypeRegistry::add<LavaPoolController>("LavaPoolController");
  engine::TypeRegistry::add<Wave>("Wave");
  engine::TypeRegistry::add<WaveManager>("WaveManager");
  engine::TypeRegistry::add<Floater>("Floater");
  // The connection tools' visuals.
  engine::TypeRegistry::add<BaseRopeController>("BaseRopeController");
  engine::TypeRegistry::add<ElasticController>("ElasticController");
  engine::TypeRegistry::add<ToolFixedDistanceController>("ToolFixedDistanceController");
  engine::TypeRegistry::add<SpringSpiral>("SpringSpiral");
  // The powers, the black hole and the gravity bookkeeping.
  engine::TypeRegistry::add<BlastItemController>("BlastItemController");
  // No header above carries this class's name; the declaration comes in through one of the other
  // includes, so removing an include that looks unneeded can break this line.
  engine::TypeRegistry::add<LightningItemController>("LightningItemController");
  engine::TypeRegistry::add<PullItemController>("PullItemController");
  engine::TypeRegistry::add<FireItemController>("FireItemController");
  // The string repeats the class's spelling letter for letter, and a template has to use the same
  // spelling to find it.
  engine::TypeRegistry::add<FirePaticleController>("FirePaticleController");
  engine::TypeRegistry::add<BlackholeController>("BlackholeController");
  engine::TypeRegistry::add<ChangeGravityDirection>("ChangeGravityDirection");
  engine::TypeRegistry::add<SpinAboutZ>("SpinAboutZ");  // their turning visuals
}

}  // namespace

void RegisterSandboxTypes() {
  // The lambda captures nothing and works only on the root it is given. Being a plain assignment,
  // a second call merely sets the same factory again, but it also replaces any other factory set
  // before.
  GameMgr::factories.saveLoadMapMgr = [](GameMgr* root) { return MakeOwnedAbove<SaveLoadMapMgr>(root); };
  // This passes the function's address and does not call it, so the registry lines run when the
  // engine's registration list calls them.
  engine::TypeRegistrations::add(&RegisterComponents);
}

}  // namespace VelmoFramework
