#pragma once
// The in-game screens of the platform services, built in code and hidden until needed:
//  - the advert card the local adverts show (canvas "CanvasAdvert", topmost): a dimmed
//    backdrop that takes every touch, a card with a drawn picture, a close button;
//  - the file browser behind the file picker (canvas "CanvasFilePicker"): quick places,
//    the current folder, up, the folder's entries (folders first), choose and cancel.
// Either screen, when it appears, ends every press under it with a cancelled Up and ends
// the edit of a focused input field.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/platform/adverts.hpp"
#include "engine/platform/file_picker.hpp"

namespace engine {
class Platform;
class Button;
class Canvas;
class RectTransform;
class ScrollView;
class UiImage;
class UiText;
}  // namespace engine

namespace engine::ui {

// The interstitial card. The close button reports `closed` and hides the card; a tap on the
// card itself reports `clicked`. A card that closes by itself shows how long it has left.
class AdvertCard : public AdPresenter {
 public:
  explicit AdvertCard(Scene& scene);
  ~AdvertCard() override;
  AdvertCard(const AdvertCard&) = delete;
  AdvertCard& operator=(const AdvertCard&) = delete;

  void present(const AdCard& card, AdPresenterHandlers handlers) override;
  void dismiss() override;
  void update(double realDt) override;

  bool showing() const;
  GameObject* root() const { return root_.get(); }
  Button* closeButton() const { return close_.get(); }
  // Sizes the card to the canvas and, if the card has just appeared, cancels the presses
  // under it. Deferred to here because a card is often shown from inside a click handler,
  // while the UI system is still routing that very press.
  void frame();

 private:
  void build();
  void hide();
  void onClose();
  void onClick();
  void showCountdown();

  Scene& scene_;
  Ref<GameObject> root_;
  Ref<RectTransform> card_;
  Ref<UiText> title_;
  Ref<UiText> body_;
  Ref<UiText> footer_;
  Ref<UiText> countdown_;
  Ref<UiImage> timeBar_;
  Ref<GameObject> timeTrack_;
  Ref<Button> close_;
  AdCard shown_;
  AdPresenterHandlers handlers_;
  double elapsed_ = 0.0;
  bool cancelPending_ = false;
};

// Draws a BrowserFilePicker's open request and drives it. Tapping a folder enters it,
// tapping a file selects it; choose answers the selected file's path, cancel answers "".
class FilePickerScreen {
 public:
  explicit FilePickerScreen(Scene& scene);
  ~FilePickerScreen();
  FilePickerScreen(const FilePickerScreen&) = delete;
  FilePickerScreen& operator=(const FilePickerScreen&) = delete;

  // Once a frame: shown while `picker` has an open request (null: hidden), redrawn when its
  // browser changed behind the screen's back.
  void sync(BrowserFilePicker* picker);

  bool showing() const;
  GameObject* root() const { return root_.get(); }
  // The row drawing entry `index` of the browser, while shown.
  GameObject* entryRow(std::size_t index) const;
  // The selected file, if any.
  const std::optional<std::filesystem::path>& selected() const { return selected_; }
  Button* chooseButton() const { return choose_.get(); }
  Button* cancelButton() const { return cancel_.get(); }
  Button* upButton() const { return up_.get(); }
  // The quick place button with this label, or null.
  GameObject* placeButton(const std::string& label) const;

 private:
  struct Row {
    Ref<GameObject> object;
    Ref<UiImage> background;
    Ref<UiImage> icon;
    Ref<UiText> name;
    Ref<UiText> kind;
  };
  struct Shown {
    std::filesystem::path folder;
    std::vector<std::string> extensions;
    std::string message;
    std::vector<std::pair<std::string, bool>> entries;
    std::vector<std::pair<std::string, std::filesystem::path>> places;
    bool operator==(const Shown&) const = default;
  };

  void build();
  void setVisible(bool visible);
  FileBrowser* browser() const;
  static Shown snapshot(const FileBrowser& b);
  // Redraws everything from the browser; `scrollToTop` after a change of folder.
  void refresh(bool scrollToTop);
  void refreshPlaces(const FileBrowser& b);
  void refreshSelection();
  Row& row(std::size_t i);

  void tapEntry(std::size_t index);
  void goUp();
  void openPlace(std::size_t index);
  void chooseSelected();
  void cancelRequest();

  Scene& scene_;
  BrowserFilePicker* picker_ = nullptr;
  Ref<GameObject> root_;
  Ref<UiText> filter_;
  Ref<RectTransform> filterChip_;
  Ref<UiText> path_;
  Ref<UiText> message_;
  Ref<UiText> selectedLabel_;
  Ref<Button> up_;
  Ref<Button> choose_;
  Ref<Button> cancel_;
  Ref<GameObject> placesList_;
  Ref<RectTransform> content_;
  Ref<ScrollView> scroll_;
  std::vector<Row> rows_;
  std::vector<Ref<GameObject>> places_;
  std::optional<Shown> shown_;
  std::optional<std::filesystem::path> selected_;
};

// Runs both screens for a Platform: the card is the presenter of its LocalAdverts and the
// browser screen follows its BrowserFilePicker (whichever of the two are in use). The
// platform must outlive the scene.
class PlatformScreens : public System {
 public:
  PlatformScreens(Scene& scene, Platform& platform);
  ~PlatformScreens() override;

  AdvertCard& advertCard() { return card_; }
  FilePickerScreen& filePicker() { return picker_; }

  // Before the UI routes touches, and again after the game's updates, so a request made
  // anywhere in a frame is on screen when that frame draws.
  void pollEvents() override { step(); }
  void animate() override { step(); }

 private:
  void step();

  Platform& platform_;
  AdvertCard card_;
  FilePickerScreen picker_;
};

// Builds the two screens (hidden) and connects them to `platform`; adds a UiSystem to the
// scene when it has none. Calling it again returns the screens already installed.
PlatformScreens* installPlatformScreens(Scene& scene, Platform& platform);

}  // namespace engine::ui
