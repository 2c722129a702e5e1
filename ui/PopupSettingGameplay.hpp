#pragma once
// The gameplay settings popup: time stands still while it shows. Continue and close go
// back to play; the home button leaves play, first offering the rate popup when it is due.
#include "engine/core/ref.hpp"
#include "framework/BaseUI.hpp"

namespace engine {
class Button;
}

namespace VelmoFramework {

class PopupSettingGameplay : public BaseUI {
 public:
  // The rate prompt's conditions, with the session's play time so far.
  struct RateState {
    bool rated = false;
    bool shownThisSession = false;
    int totalShown = 0;
    float sessionSeconds = 0.0f;
    float earlierSeconds = 0.0f;  // stored play time of earlier sessions
  };
  // Not rated, not shown this session, shown fewer than RateLimit times, and both play-time
  // settings exceeded.
  static bool IsRateDue(const RateState& state);

  engine::Ref<engine::Button> btnContinue;  // "bt_continue"
  engine::Ref<engine::Button> btnClose;     // "bt_close"
  engine::Ref<engine::Button> btnHome;      // "bt_quit"

  // Back to play: time scale 1, the popup returns to its pool.
  void OnClickContinue();
  // The rate popup when due (counted when it shows), home, time scale 1, the popup returns
  // to its pool, then an interstitial request.
  void OnClickHome();

  void GetAllComponents() override;
  void SetUIEvents() override;
  void OnScreenShown() override;
};

}  // namespace VelmoFramework
