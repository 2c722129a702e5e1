#pragma once
// The platform services bundled for the frame loop: one place that owns them, advances their
// real-time clocks and flushes the preferences at the end of each frame that changed them.
#include <memory>
#include <string>

#include "engine/platform/adverts.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/data_folder.hpp"
#include "engine/platform/file_picker.hpp"
#include "engine/platform/open_url.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/platform/reachability.hpp"

namespace engine {

struct PlatformOptions {
  std::string dataDir;  // --data-dir; empty: TUMBLE_DATA_DIR, then the XDG location
  bool headless = false;
  bool offline = false;
  bool crashReports = false;
  std::string version;  // written into crash reports
};

class Platform {
 public:
  explicit Platform(const PlatformOptions& options);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  const DataFolder& dataFolder() const { return data_; }
  Preferences& prefs() { return prefs_; }
  Analytics& analytics() { return analytics_; }
  Attribution& attribution() { return attribution_; }
  Reachability& reachability() { return reach_; }
  Adverts& adverts() { return *adverts_; }
  FilePicker& filePicker() { return *picker_; }
  UrlOpener& urlOpener() { return *opener_; }

  // The in-game screens: the advert card and the file browser, when the defaults are in use.
  LocalAdverts* localAdverts() { return localAdverts_; }
  BrowserFilePicker* browserPicker() { return browserPicker_; }

  // Tests and tools swap in fakes.
  void setAdverts(std::unique_ptr<Adverts> adverts);
  void setFilePicker(std::unique_ptr<FilePicker> picker);
  void setUrlOpener(std::unique_ptr<UrlOpener> opener);

  double realTime() const { return realTime_; }
  // Once a frame, after the clocks advance: adverts, picker answers, reachability age.
  void update(double realDt);
  // End of frame: writes the preferences if they changed.
  void endFrame() { prefs_.flush(); }
  void onFocusLost() { prefs_.flush(); }
  void onQuit() { prefs_.flush(); }

 private:
  DataFolder data_;
  double realTime_ = 0.0;
  Preferences prefs_;
  Analytics analytics_;
  Attribution attribution_;
  Reachability reach_;
  std::unique_ptr<Adverts> adverts_;
  std::unique_ptr<FilePicker> picker_;
  std::unique_ptr<UrlOpener> opener_;
  LocalAdverts* localAdverts_ = nullptr;
  BrowserFilePicker* browserPicker_ = nullptr;
  bool crashReports_ = false;
};

}  // namespace engine
