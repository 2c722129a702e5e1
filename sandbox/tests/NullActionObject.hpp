/*
 * Gives the operations of the action interface empty bodies, so a derived test component states
 * just the calls it looks at and the rest leave no trace.
 */
#pragma once
// An action menu that does nothing: test fakes derive from it and override only what they
// record.
#include "engine/core/object.hpp"
#include "sandbox/ObjectInterfaces.hpp"

namespace VelmoFramework::testing {

class NullActionObject : public engine::Component, public IBaseActionObject {
 public:
  void Active() override {}
  void Deactive() override {}
  void Pin(bool) override {}
  void ChangeGravity(float) override {}
  void ShowChangeGravity(bool) override {}
  void Resize(float) override {}
  void ShowResize(bool) override {}
  void Flip() override {}
  void Clear() override {}
  void AutoAttack(bool) override {}
  void CameraFollow(bool) override {}
  void SetTeam(TeamLivingType) override {}
  void RunAnimWalk(bool) override {}
  void RunAnimSit(bool) override {}
  void RunAnimCrawl(bool) override {}
  void ClearAnim() override {}
  void AutoAim(bool, float, float) override {}
  // Answers off for whichever action is asked, even after a setter was called with true: nothing
  // is stored here.
  bool GetStateAction(ActionObjectType) override { return false; }
  // An empty collection, not a list of actions set to false, so a loop over it runs zero times.
  ActionStates GetStateAllAction() override { return {}; }
  void ChangeRangeAttack(float) override {}
  void HoldActive() override {}
  void StopHoldActive() override {}
  void CheckAutoAttack() override {}
};

}  // namespace VelmoFramework::testing
