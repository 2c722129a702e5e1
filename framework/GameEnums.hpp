#pragma once
// The enumerations every part of the game talks in. Names and numbers are both stored
// (saved maps keep names, mod files keep numbers, tables use either), so an entry is
// never renumbered, reordered or removed: new values go at the end.
//
// They live in the global namespace so that every subsystem names them the same way;
// only SoundID sits in VelmoFramework, next to the audio manager that plays it.
// Names and numbers convert through engine::enumName / enumParse (engine/core/enums.hpp).
#include <cstdint>

#include "engine/core/enums.hpp"

// Catalogue category of an item (its data row's group). Power, Tool and Weather have no
// action menu.
ENGINE_ENUM(
    CategoryItemType, std::int32_t,
    (Living)(Stabbing)(FireArm)(Explosive)(Material)(Power)(Tool)(Chemical)(Vehicle)(Clothes)(Mechanics)(Weather))
// Operations of the action menus and the mini action bars.
ENGINE_ENUM(
    ActionObjectType, std::int32_t,
    (Active)(AutoAttack)(AutoAim)(Freeze)(ChangeGravity)(Record)(CameraFollow)(Resize)(Clean)(SetTeam)(Flip)(Walk)(Sit)(Crawl)(CleanAnim)(QuickHoldWeapon)(Controll))
// Kind of an action row.
ENGINE_ENUM(CategoryAction, std::int32_t, (None)(Tool)(Anim))
// A body part of a jointed human; left and right limbs share a value.
ENGINE_ENUM(BodyType, std::int32_t, (Head)(UpperBody)(MiddleBody)(LowerBody)(Arm)(Hand)(UpperLeg)(LowerLeg)(Foot))
// Surface material an object or body part reports.
ENGINE_ENUM(MaterialType, std::int32_t, (None)(Meat)(Plastic)(Wood)(Metal)(Concrete)(Fabric))
// Where a hit comes from: Trigger is contact with a blade, saw or other trigger.
ENGINE_ENUM(SourceTakeDamage, std::int32_t, (Trigger)(Bullet)(Explosion))
// Team of a living thing; None keeps its own human layer and fights everyone.
ENGINE_ENUM(TeamLivingType, std::int32_t, (Red)(Green)(Yellow)(None))
// The built-in arenas.
ENGINE_ENUM(MapName, std::int32_t, (Map1)(Map2)(Map3)(Map4)(Map5))
// Screens of the screen manager. 5 is unused and must stay free.
ENGINE_ENUM(UIName, std::int32_t,
            (UIGameplay)(UIHome)(PopupSettingGameplay)(UITutorial)(PopupRate)(UISaveLoad, 6)(
                UIControllHuman)(UIChooseTemplate)(UIModEditor)(UIScreenMobData))
// Canvases a screen can be shown on.
ENGINE_ENUM(CanvasType, std::int32_t,
            (CanvasMainHome)(CanvasPopupHome)(CanvasGameplay)(CanvasPopupGameplay)(CanvasPopupGeneral))
// Tutorial steps, in the order the tutorial shows them.
ENGINE_ENUM(
    TutorialType, std::int32_t,
    (DropItem)(HoldAndUseMiniBar)(ShowMenuAction)(HumanHoldWeapon)(MultilSelect)(HumanAutoAttack)(UseConnectTool)(ResizeObject)(UsePower)(ActiveSyringe)(WearClothes)(UseYonduArrow))
// Why the application last lost focus.
ENGINE_ENUM(CauseLeaveGame, std::int32_t, (None)(RateGame)(ShowAds))
// Every placeable thing: items, humans, characters, tools, powers, weathers and liquid
// levels. None (35) means no item; LevelWater..LevelLava (138..140) are liquid levels and
// Snow..DustStorm (213..217) the weathers. An item's category comes from its data row,
// never from its number.
ENGINE_ENUM(
    ObjectID, std::int32_t, (Knife)(Katana)(Axe)(LightSaberBlue)(LightSaberRed)(Chainsaw)(CrossbowArrow)(PowerHammer)(IceSword)(Pistol)(Ak47)(Shotgun)(Sniper)(PlasmaGun)(Crossbow)(MiniGun)(RocketLaucher)(Flamethrowers)(Grenade)(TimeBomb)(LandMine)(Firework)(Tomahawk)(Bomb)(Wall)(Wood)(Steel)(TomatoMan)(PlasticMan)(MetalMan)(Rope)(WoodLath)(SteelBar)(Spring)(Elastic)(None)(WallHorz)(SteelHorz)(Blast)(Pull)(Lightning)(Fire)(SyringeAcid)(SyringeDead)(SyringeZombie)(PetrolBomb)(DroneBomb)(Motobike)(PickupTruck)(BaseballBat)(Pike)(Trident)(Glass)(Iron1ton)(BrickCube)(Ar15)(PKM)(TeslaGun)(CeilingTurret)(GatlingTurret)(NavalTurret)(SyringeRevive)(MilitaryVest)(Jetengine)(MilitaryTrousers)(MilitaryHelmet)(MilitaryBoots)(TarrowinVest)(TarrowinTrousers)(TarrowinHelmet)(TarrowinBoots)(MedicalVest)(MedicalTrousers)(MedicalHelmet)(MedicalBoots)(RockmanArmor)(RockmanTrousers)(RockmanHelmet)(RockmanBoots)(MotorArmor)(MotorTrousers)(MotorHelmet)(MotorBoots)(SmokeGrenade)(YonduArrow)(ClusterBomb)(MiniClusterBomb)(SpringTable)(HydraulicLadder)(StoneWall)(Jeep)(SonicGun)(TankT90)(OpticBlast)(Beowulf)(Aquila)(WoodMan)(PaperCanon)(AlienBug)(MetalWheel)(WoodWheel)(GravityGun)(Trap)(RobotBomb)(Trebuchet)(Javelin)(NuclearBomb)(BlueCathodeLight)(RedCathodeLight)(ConveyorBelt)(LittleHelicopter)(Hwacha)(WoodenFloor)(WoodenStair)(WoodChair)(Magicbook)(WukongStaff)(Parachute)(CyberpunkGun)(Grass)(JetPack)(Tree)(Excavator)(ZombieMan)(BlackholeBomb)(IronBlock)(MusketeerSuit)(MusketeerHelmet)(MusketeerTrousers)(MusketeerBoots)(SpacesuitArmor)(SpacesuitTrousers)(SpacesuitHelmet)(SpacesuitBoots)(StructuralSteel)(IronBarrel)(InvisibleSteelLath)(PetrolGas)(LevelWater)(LevelAcid)(LevelLava)(SmallGun)(GiantGun)(Excalibur)(AlienSpaceship)(Hwasong)(BallisticMissile)(ToiletMonster)(ToiletHydra)(CameraBlast)(SpeakerBlast)(TVBlast)(TVOctopus)(Bus)(EBomb)(TeslaCoil)(SheepBomb)(WoolSheep)(AcidGun)(TeleportGateBlue)(TeleportGateRed)(PairGateTeleport)(QuadmechScout)(TeslaMech)(AppleCat)(BananaCat)(TitanSpeakerMan)(TitanTVMan)(TitanCameraMan)(TitanClockMan)(TitanHammer)(TitanEnergonSword)(GmanToilet)(PoliceToilet)(ScientistToilet)(SyringeSuperman)(Needle)(ThunderBolt)(SpikeSaw)(SineBlaster)(AntiMatterGun)(PizzaCutBomb)(FireworkBox)(ExplosiveBunnyHat)(ExplosiveBunny)(CandyGun)(SnowMan)(SantaClausSleigh)(SantaClausVest)(SantaClausTrousers)(SantaClausHelmet)(SantaClausBoots)(ChristmasBall)(ChristmasTree)(ChristmasBox)(TNT)(TitanChainsawRex)(TitanGunMan)(TitanFanMan)(TitanSonar)(TitanBuzzsawMan)(MorvaskToilet)(TitanDrillMan)(GundamRX78)(GundamEpyon)(ToiletEmperor)(AstroToilet)(AssailantAstroToilet)(Titan1)(Titan2)(Titan3)(Titan4)(Titan5)(Snow)(Rain)(Sunny)(Fog)(DustStorm)(GunRX78)(TankM1128)(TankCentauro)(Cannon)(HowitzerGermanPak40)(HowitzerSovietZis3)(BGMIBuggy)(EnduroMoto)(EnuroCar)(Fighter)(AirPlane)(RocketS400))
// Every object template that is not an item: projectiles, sparks, explosions, blood,
// splashes, shell casings, tool visuals, selection markers and effects. A PrefabName and
// an ObjectID with the same number are different keys.
ENGINE_ENUM(PrefabName,
            std::int32_t, (BaseCube)(BloodEffect)(BloodGreenEffect)(BloodSplash)(TextureFreeze)(LightningExplosion)(BulletPistol)(BulletAk47)(BulletShotGun)(BulletSniper)(BulletPlasma)(Arrow)(CrossbowArrow)(BulletMinigun)(Rocket)(BulletAr15)(BulletPKM)(BulletCeilingTurret)(BulletNavalTurret)(BulletSonicGun)(BulletGravityGun)(BloodSpark)(PlasticSpark)(MetalSpark)(BrickSpark)(WoodSpark)(PlasticSparkLoop)(MetalSparkLoop)(BrickSparkLoop)(WoodSparkLoop)(RocketExplosion)(GrenadeExplosion)(TimeBombExplosion)(LandmineExplosion)(FireworkExplosion)(TomahawkExplosion)(BombExplosion)(BlastExplosion)(PetrolBombExplosion)(GlassBreakEffect)(BeowulfBlastExplosion)(RobotBombExplosion)(LineConnectPreview)(Rope)(WoodLath)(SteelBar)(Elastic)(SpringSpiral)(RectangeMultilSelect)(EffectSpawnItem)(ClusterBombPart1)(ClusterBombPart2)(ClusterBombPart3)(StoneProjectile)(BulletJavelin)(NuclearBombExplosion)(EffectBreakCathodeLight)(HwachaArrow)(LightningBolt)(RubberBullet)(LeafBreakEffect)(TreeBreakParticle)(ShellsCasingAK47)(ShellsCasingAR15)(ShellsCasingPistol)(ShellsCasingPKM)(ShellsCasingShotgun)(EffectDirectionSmoke)(BlackHole)(ExplosionPetrolGas)(BloodSplash1)(BloodSplash2)(BloodSplash3)(BloodSplash4)(WaterSplash)(AcidSplash)(LavaSplash)(BulletSmallGun)(BulletGiantGun)(LaserBullet)(EbombExplosion)(ElectricRemnant)(WoolSheep)(BulletAcidGun)(AcidSmoke)(BulletSpeakerMan)(BulletTVMan)(BulletCameraMan)(BulletToiletMan)(BulletTitanLaserExplosion)(BulletNavalExplosion)(BulletJavelinExplosion)(ClusterBombExplosion)(MiniClusterBombExplosion)(BulletCandyGun)(BulletSineBlaster)(BulletAntimatterGun)(XmasBallExplosion)(ExplosiveBunnyExplosion)(ExplosiveBunnyHatEffect)(EffectFireworkBox)(SnowSpark)(SnowSplash)(BallisticMissileExplosion)(ShellsCaseM1128)(BulletDrillMan))
namespace VelmoFramework {

// Sounds played by the audio manager.
ENGINE_ENUM(
    SoundID, std::int32_t,
    (BombExplosion)(FireworkExplosion)(GrenadeExplosion)(LandmineExplosion)(TimeBombExplosion)(TomahawkExplosion)(SteelHit)(WallBreak)(WoodBreak)(WallHit)(BulletNavalExplosion)(LaserShot))
}  // namespace VelmoFramework

// Stored numbers: a change here breaks saved maps and mod files.
static_assert(engine::enumCount<ObjectID>() == 230);
static_assert(static_cast<std::int32_t>(ObjectID::None) == 35);
static_assert(static_cast<std::int32_t>(ObjectID::MetalMan) == 29);
static_assert(static_cast<std::int32_t>(ObjectID::LevelWater) == 138);
static_assert(static_cast<std::int32_t>(ObjectID::Snow) == 213);
static_assert(static_cast<std::int32_t>(ObjectID::DustStorm) == 217);
static_assert(static_cast<std::int32_t>(ObjectID::RocketS400) == 229);
static_assert(engine::enumCount<PrefabName>() == 106);
static_assert(static_cast<std::int32_t>(PrefabName::BulletDrillMan) == 105);
static_assert(static_cast<std::int32_t>(UIName::UISaveLoad) == 6);
