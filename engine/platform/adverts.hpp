#pragma once
// Adverts: the mediation life cycle (key, initialise, load, ready, show, displayed, hidden,
// failures, revenue) served locally. Nothing here touches the network. Every listener call
// happens inside update(), on the caller's thread, never inside the request that caused it;
// each request gets exactly one answer. Time is real time, advanced by update(dt).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class AdFormat { Interstitial, Rewarded, Banner };
std::string_view adFormatName(AdFormat format);  // "INTER", "REWARDED", "BANNER"

// What every event carries. Revenue is in USD.
struct AdInfo {
  std::string unit;
  std::string network;
  std::string placement;
  std::string format;
  double revenue = 0.0;
};

struct AdError {
  int code = 0;
  std::string name;
};

namespace ad_error {
inline constexpr int kNoFill = 1;
inline constexpr int kNotInitialised = 2;
inline constexpr int kNotReady = 3;
inline constexpr int kAlreadyShowing = 4;
inline constexpr int kNoNetwork = 5;
inline constexpr int kInternal = 6;
inline constexpr int kBadUnit = 7;
}  // namespace ad_error
// "NO_FILL", "NOT_INITIALISED", ...; "ERROR_<code>" for codes not listed above.
std::string adErrorName(int code);
AdError makeAdError(int code);

struct AdReward {
  std::string label;
  int amount = 0;
};

// Receives the events. Every method has an empty default.
class AdListener {
 public:
  virtual ~AdListener() = default;
  virtual void onInitialised() {}
  virtual void onLoaded(AdFormat, const AdInfo&) {}
  virtual void onLoadFailed(AdFormat, const std::string& /*unit*/, const AdError&) {}
  virtual void onDisplayed(AdFormat, const AdInfo&) {}
  virtual void onDisplayFailed(AdFormat, const AdInfo&, const AdError&) {}
  virtual void onClicked(AdFormat, const AdInfo&) {}
  virtual void onHidden(AdFormat, const AdInfo&) {}
  virtual void onRewardReceived(const AdInfo&, const AdReward&) {}
  virtual void onRevenuePaid(AdFormat, const AdInfo&) {}
};

class Adverts {
 public:
  virtual ~Adverts() = default;

  // Not owned; may be null. Looked up when each event fires.
  virtual void setListener(AdListener* listener) = 0;
  virtual void setSdkKey(std::string_view key) = 0;
  // Idempotent: the initialised event fires once, however often this is called.
  virtual void initialise() = 0;
  virtual bool isInitialised() const = 0;

  // Interstitial and rewarded units. A load while one is pending for the unit joins it.
  virtual void load(AdFormat format, std::string_view unit) = 0;
  virtual bool isReady(AdFormat format, std::string_view unit) const = 0;
  virtual void show(AdFormat format, std::string_view unit, std::string_view placement = {}) = 0;
  // A full-screen advert is up (input belongs to it).
  virtual bool isShowing() const = 0;

  // Banners exist for the callers' sake and show nothing.
  virtual void createBanner(std::string_view /*unit*/) {}
  virtual void setBannerColour(std::uint32_t /*rgba*/) {}
  virtual void showBanner(std::string_view /*unit*/) {}
  virtual void hideBanner(std::string_view /*unit*/) {}
  virtual float bannerHeight() const { return 0.0f; }

  virtual void update(double realDt) = 0;
};

// What the overlay shows.
struct AdCard {
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  std::string placement;
  std::string network;
  std::string title;
  std::string body;
  double closesAfter = 0.0;  // seconds of real time; 0 = only the close button
};

struct AdPresenterHandlers {
  std::function<void()> closed;   // the close button, or a tap anywhere that closes it
  std::function<void()> clicked;  // the card itself, if the presenter tells the two apart
};

// Draws the advert overlay: topmost, swallowing input. The UI layer implements it.
class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  virtual void present(const AdCard& card, AdPresenterHandlers handlers) = 0;
  // The stand-in closed the card itself (time out). Drop the handlers; call neither.
  virtual void dismiss() = 0;
  virtual void update(double /*realDt*/) {}
};

// For headless runs and tests: records the card and taps the close button after `tapAfter`
// seconds of real time (negative: never; the stand-in's own time limit closes it).
class HeadlessAdPresenter : public AdPresenter {
 public:
  explicit HeadlessAdPresenter(double tapAfter = -1.0) : tapAfter_(tapAfter) {}
  void present(const AdCard& card, AdPresenterHandlers handlers) override;
  void dismiss() override;
  void update(double realDt) override;

  void tapClose();
  void tapCard();
  bool showing() const { return showing_; }
  int presentations() const { return presentations_; }
  const AdCard& lastCard() const { return card_; }

 private:
  double tapAfter_;
  double elapsed_ = 0.0;
  bool showing_ = false;
  int presentations_ = 0;
  AdCard card_;
  AdPresenterHandlers handlers_;
};

struct AdvertsConfig {
  double initDelay = 1.0;    // until the initialised event
  double loadDelay = 0.25;   // until loaded (local stand-in)
  double displayTime = 1.5;  // the card closes by itself after this; <= 0: never
  double revenue = 0.0;      // per displayed advert
  std::string network = "Local";
  AdReward reward{"reward", 1};
};

// The life cycle shared by the local stand-in and the scripted fake.
class StandInAdverts : public Adverts {
 public:
  explicit StandInAdverts(AdvertsConfig config);
  ~StandInAdverts() override;

  void setListener(AdListener* listener) override { listener_ = listener; }
  void setSdkKey(std::string_view key) override { key_ = std::string(key); }
  const std::string& sdkKey() const { return key_; }
  void initialise() override;
  bool isInitialised() const override { return init_ == Init::Done; }
  void load(AdFormat format, std::string_view unit) override;
  bool isReady(AdFormat format, std::string_view unit) const override;
  void show(AdFormat format, std::string_view unit, std::string_view placement = {}) override;
  bool isShowing() const override { return showing_.has_value(); }
  void update(double realDt) override;

  // The user closed the advert / tapped it.
  void closeShowing();
  void clickShowing();

  AdvertsConfig& config() { return config_; }
  const AdvertsConfig& config() const { return config_; }
  double now() const { return now_; }

 protected:
  struct LoadPlan {
    int errorCode = 0;  // 0: the load succeeds
    double delay = 0.0;
  };
  virtual LoadPlan planLoad(AdFormat format, const std::string& unit) = 0;
  // An error code makes the show fail; 0 lets it display.
  virtual int planShow(AdFormat /*format*/, const std::string& /*unit*/) { return 0; }
  virtual void present(const AdCard& /*card*/) {}
  virtual void dismiss() {}
  virtual void tick(double /*realDt*/) {}
  virtual void noteCall(std::string /*call*/) {}

  void forceReady(AdFormat format, std::string_view unit, bool ready);
  std::uint64_t showGeneration() const { return generation_; }

 private:
  enum class Init { None, Pending, Done };
  struct Unit {
    bool loading = false;
    bool ready = false;
  };
  struct Showing {
    AdFormat format;
    AdInfo info;
    double elapsed = 0.0;
  };
  struct Pending {
    double due;
    std::uint64_t seq;
    std::function<void(AdListener*)> fire;
  };
  using UnitKey = std::pair<AdFormat, std::string>;

  void post(double delay, std::function<void(AdListener*)> fire);
  void finishShow();
  AdInfo infoFor(AdFormat format, std::string_view unit, std::string_view placement) const;

  AdvertsConfig config_;
  AdListener* listener_ = nullptr;
  std::string key_;
  Init init_ = Init::None;
  double now_ = 0.0;
  std::uint64_t seq_ = 0;
  std::uint64_t generation_ = 0;
  std::map<UnitKey, Unit> units_;
  std::optional<Showing> showing_;
  std::vector<Pending> pending_;
};

// The stand-in the game runs with: loads always fill after loadDelay, and show() asks the
// presenter for a plain card that closes on a tap or after displayTime.
class LocalAdverts : public StandInAdverts {
 public:
  // Null presenter: a HeadlessAdPresenter that never taps.
  explicit LocalAdverts(AdPresenter* presenter = nullptr, AdvertsConfig config = {});
  ~LocalAdverts() override;
  void setPresenter(AdPresenter* presenter);

 protected:
  LoadPlan planLoad(AdFormat format, const std::string& unit) override;
  void present(const AdCard& card) override;
  void dismiss() override;
  void tick(double realDt) override;

 private:
  AdPresenter& presenter() { return presenter_ ? *presenter_ : fallback_; }
  AdPresenter* presenter_;
  HeadlessAdPresenter fallback_;
};

// Test fake. Loads follow a per-unit script (then the default plan); shows can be made to
// fail; every request is recorded as text ("initialise", "load INTER u1",
// "show INTER u1 menu"). No card is presented: closeShowing() or displayTime ends a show.
class ScriptedAdverts : public StandInAdverts {
 public:
  struct Load {
    int errorCode = 0;
    double delay = 0.0;
  };
  // Instant by default: initDelay 0, no time limit on a show.
  explicit ScriptedAdverts(AdvertsConfig config = {0.0, 0.0, 0.0, 0.0, "Scripted", {"reward", 1}});

  void scriptLoads(std::string_view unit, std::vector<Load> loads);
  void setDefaultLoad(Load load) { defaultLoad_ = load; }
  void failNextShow(std::string_view unit, int code);
  void setReady(AdFormat format, std::string_view unit, bool ready) { forceReady(format, unit, ready); }
  const std::vector<std::string>& calls() const { return calls_; }

 protected:
  LoadPlan planLoad(AdFormat format, const std::string& unit) override;
  int planShow(AdFormat format, const std::string& unit) override;
  void noteCall(std::string call) override { calls_.push_back(std::move(call)); }

 private:
  std::map<std::string, std::vector<Load>, std::less<>> loads_;
  std::map<std::string, int, std::less<>> showFailures_;
  Load defaultLoad_;
  std::vector<std::string> calls_;
};

}  // namespace engine
