// The control action hands a human to the control pad, and the pad's stick, jump, pick-up
// and close.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/widgets.hpp"
#include "framework/UIMgr.hpp"
#include "tests/action_menu_fixture.hpp"
#include "ui/UIControllHuman.hpp"

namespace VelmoFramework::testing {
namespace {

using C = CategoryItemType;
using A = ActionObjectType;

class ControlPad : public ActionMenuArena {
 public:
  // Selects first, because the action works on the current selection, then runs a frame before the
  // caller checks. Tests that change something between selecting and acting call the two steps
  // themselves.
  void Control(std::vector<engine::GameObject*> selection) {
    Select(std::move(selection));
    hud->OnClickAction(C::Living, A::Controll, nullptr);
    run->Frames(1);
  }
  UIControllHuman* Pad() const { return run->root().uiMgr->uiControllHuman.get(); }
  // Also false while no pad exists, so it can be asked before the first hand-over.
  bool PadShown() const { return Pad() && Pad()->gameObject().activeInHierarchy(); }
  bool HudShown() const { return hud->gameObject().activeInHierarchy(); }
  engine::GameObject* Steered() const { return mgr->humanSelected.get(); }
  // Takes the vertical speed of one body part, the LowerBody, as that of the whole human.
  static float UpSpeed(HumanController* h) {
    return Part(h, "LowerBody")->getComponent<engine::RigidBody>()->velocity().y;
  }
};

TEST_F(ControlPad, AHumansPartHandsTheHumanToThePadInTheHudsPlace) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  IBaseActionObject* part = ActionOf(Part(human));
  // Both actions are switched on first so that the hand-over has something to clear; otherwise the
  // two false checks below would prove nothing.
  part->AutoAttack(true);
  part->RunAnimWalk(true);
  Control({Part(human)});
  EXPECT_EQ(Steered(), &human->gameObject());
  EXPECT_TRUE(PadShown());
  EXPECT_FALSE(HudShown());
  EXPECT_FALSE(part->GetStateAction(A::AutoAttack));
  EXPECT_FALSE(part->GetStateAction(A::Walk)) << "ClearAnim";
  EXPECT_TRUE(mgr->isCamFollowingObject);
}

TEST_F(ControlPad, NoHumanInTheSelectionOpensNothingAndKeepsTheEarlierHuman) {
  HumanController* earlier = DropHuman(0);
  HumanController* bug = DropHuman(4);
  engine::GameObject* creature = Drop(ObjectID::AlienBug, 8);
  ASSERT_TRUE(earlier && bug && creature);
  // Set by hand so that a failed attempt can be told from one that clears the steered human.
  mgr->humanSelected = engine::Ref<engine::GameObject>(&earlier->gameObject());
  // A living thing that is no human.
  Control({creature});
  EXPECT_EQ(Steered(), &earlier->gameObject());
  EXPECT_FALSE(PadShown());
  EXPECT_TRUE(HudShown());
  // A part that reports AlienBug.
  Select({Part(bug)});
  // Changed only after the selection is made, so the action itself has to read the type. It is put
  // back before any frame runs with it.
  bug->characterType = ObjectID::AlienBug;
  hud->OnClickAction(C::Living, A::Controll, nullptr);
  bug->characterType = ObjectID::TomatoMan;
  EXPECT_EQ(Steered(), &earlier->gameObject());
  EXPECT_FALSE(PadShown());
}

TEST_F(ControlPad, ADeadHumansPartStillOpensThePad) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  // Death does not bar the hand-over; the pad's jump and pick-up refuse a dead human themselves.
  human->isDied = true;
  Control({Part(human)});
  EXPECT_EQ(Steered(), &human->gameObject());
  EXPECT_TRUE(PadShown());
}

TEST_F(ControlPad, WithSeveralTheFirstExistingBodyPartsHumanDecides) {
  HumanController* first = DropHuman(0);
  HumanController* second = DropHuman(4);
  HumanController* gone = DropHuman(8);
  engine::GameObject* wood = Drop(ObjectID::Wood, 11);
  ASSERT_TRUE(first && second && gone && wood);
  engine::GameObject* gonePart = Part(gone);
  // The order matters: wood is no body part and gone is destroyed below, so second is the first
  // usable entry. It is chosen ahead of first, which was dropped earlier but selected later.
  Select({wood, gonePart, Part(second), Part(first)});
  // Destroyed after selecting, and the frame carries it out, so the selection holds a dead entry.
  // The gonePart pointer must not be used from here on, which rules out Control, as that would
  // select again.
  run->scene().destroy(&gone->gameObject());
  run->Frames(1);
  hud->OnClickAction(C::Living, A::Controll, nullptr);
  EXPECT_EQ(Steered(), &second->gameObject());
  EXPECT_TRUE(PadShown());
}

TEST_F(ControlPad, JumpLaunchesALivingHumanOnTheGroundOnly) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  // Time to land, since the jump needs ground underfoot.
  run->Frames(30);
  Control({Part(human)});
  // The dead case comes first, while the human still stands; after a real jump, a refusal could
  // also be due to being in the air.
  human->isDied = true;
  Pad()->OnClickJump();
  // The limit is 1 and not 0 to leave room for small movements of a body at rest.
  EXPECT_LT(UpSpeed(human), 1.0f) << "dead";
  human->isDied = false;
  Pad()->OnClickJump();
  EXPECT_GT(UpSpeed(human), 1.0f);
}

TEST_F(ControlPad, ThePickUpHighlightFollowsDirectActiveAndStaysDarkWhenDead) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  Control({Part(human)});
  engine::GameObject* lit = Pad()->goActive.get();
  ASSERT_NE(lit, nullptr);
  // Something to pick up in reach: the toggle turns the pick-up on, then off.
  HeldItemFixture* knife = MakeHeld(1);
  ASSERT_NE(knife, nullptr);
  // Placed at the right hand so that it is within reach when the toggle looks for something to
  // hold.
  knife->gameObject().transform().setPosition(Part(human, "HandRight")->transform().position());
  IBaseActionObject* part = ActionOf(Part(human));
  Pad()->OnClickActive();
  // The light has to match the part's own state, and the next line says which state that is, so
  // two matching failures cannot pass.
  EXPECT_EQ(lit->activeSelf(), part->GetStateAction(A::Active));
  EXPECT_TRUE(lit->activeSelf());
  Pad()->OnClickActive();
  EXPECT_EQ(lit->activeSelf(), part->GetStateAction(A::Active));
  EXPECT_FALSE(lit->activeSelf());
  // The state is off again by now, so this tap would be the one to light it; death has to stop
  // that.
  human->isDied = true;
  Pad()->OnClickActive();
  EXPECT_FALSE(lit->activeSelf());
}

TEST_F(ControlPad, DraggingTheStickWalksTheHuman) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  Control({Part(human)});
  run->Frames(4);
  const float x0 = Part(human)->transform().position().x;
  engine::GameObject* stick = Pad()->gameObject().findRecursive("Background");
  ASSERT_NE(stick, nullptr);
  const engine::RectF rect = stick->getComponent<engine::RectTransform>()->screenRect();
  const engine::Vec2 at = rect.center();
  engine::InputSystem& input = run->app->input();
  input.injectTouchDown(0, at);
  run->Frames(1);
  // The stick's half width is 0.5 of the rectangle, so 0.4 stays inside it: on a width of 200, the
  // touch moves 80 of the 100 to the edge.
  input.injectTouchMove(0, at + engine::Vec2(rect.width * 0.4f, 0.0f));  // right, on the stick
  // No release is sent, so the touch stays held to the right through all these frames.
  run->Frames(40);
  EXPECT_GT(Part(human)->transform().position().x, x0 + 0.5f);
  input.injectTouchUp(0, at);
  run->Frames(1);
}

TEST_F(ControlPad, CloseBringsTheHudBackStopsTheCameraAndKeepsTheHuman) {
  HumanController* human = DropHuman(0);
  ASSERT_NE(human, nullptr);
  Control({Part(human)});
  ASSERT_TRUE(PadShown());
  Pad()->OnClickClose();
  run->Frames(1);
  EXPECT_FALSE(PadShown());
  // Asked of the UI manager again, since closing the pad is what brings the HUD back.
  ASSERT_NE(run->root().uiMgr->uiGameplay.get(), nullptr);
  EXPECT_TRUE(run->root().uiMgr->uiGameplay->gameObject().activeInHierarchy());
  EXPECT_TRUE(mgr->corouInputAction.running()) << "through the HUD's show hook";
  EXPECT_FALSE(mgr->isCamFollowingObject);
  // Closing ends the camera's following but not the choice of human.
  EXPECT_EQ(Steered(), &human->gameObject());
}

}  // namespace
}  // namespace VelmoFramework::testing
