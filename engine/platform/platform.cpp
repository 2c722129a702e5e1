/*
 * Builds the platform services, owns them and advances them once a frame. The members are built in
 * declaration order, which matters here: the data folder comes first because the others take their
 * paths from it. The raw localAdverts_ and browserPicker_ pointers only look into the owned
 * objects, and each setter refreshes them along with the owner.
 */
#include "engine/platform/platform.hpp"

#include <cstdlib>

#include "engine/platform/crash_reporter.hpp"

namespace engine {
namespace {

std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  return home ? std::filesystem::path(home) : std::filesystem::path();
}

}  // namespace

Platform::Platform(const PlatformOptions& options)
    : data_(DataFolder::fromEnvironment(options.dataDir)),
      prefs_(data_.path() / Preferences::kFileName),
      analytics_(data_.path(), [this] { return realTime_; }),
      attribution_(data_.path(), [this] { return realTime_; }) {
  prefs_.load();
  reach_.setOffline(options.offline);

  auto adverts = std::make_unique<LocalAdverts>();
  localAdverts_ = adverts.get();
  adverts_ = std::move(adverts);

  const std::filesystem::path home = homeFolder();
  // Without a home folder the browser starts in the data folder.
  auto picker =
      std::make_unique<BrowserFilePicker>(home.empty() ? data_.path() : home, defaultQuickPlaces(home, data_.path()));
  browserPicker_ = picker.get();
  picker_ = std::move(picker);

  if (options.headless) opener_ = std::make_unique<LoggingUrlOpener>();
  else opener_ = std::make_unique<SdlUrlOpener>();

  if (options.crashReports) crashReports_ = crash::enable(data_.path(), options.version);
}

Platform::~Platform() {
  prefs_.flush();
  if (crashReports_) crash::disable();
}

void Platform::setAdverts(std::unique_ptr<Adverts> adverts) {
  if (!adverts) adverts = std::make_unique<LocalAdverts>();
  // Null when the replacement is of another type. The cast has to come before the move, which
  // empties `adverts`.
  localAdverts_ = dynamic_cast<LocalAdverts*>(adverts.get());
  adverts_ = std::move(adverts);
}

void Platform::setFilePicker(std::unique_ptr<FilePicker> picker) {
  if (!picker) picker = std::make_unique<ScriptedFilePicker>();
  browserPicker_ = dynamic_cast<BrowserFilePicker*>(picker.get());
  picker_ = std::move(picker);
}

void Platform::setUrlOpener(std::unique_ptr<UrlOpener> opener) {
  if (!opener) opener = std::make_unique<LoggingUrlOpener>();
  opener_ = std::move(opener);
}

void Platform::update(double realDt) {
  realTime_ += realDt;
  reach_.update(realDt);
  adverts_->update(realDt);
  picker_->update();
}

}  // namespace engine
