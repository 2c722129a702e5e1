/*
 * Runs the advert life cycle on a local clock. Requests such as load and show check state at once,
 * then queue their answers as timed callbacks, and update() advances the clock, lets the presenter
 * act, applies the display time limit and fires what is due to the listener. StandInAdverts holds
 * the shared state: the init stage, loading and ready flags per format and unit, and at most one
 * advert on show. The derived classes supply the variable parts, LocalAdverts by driving a
 * presenter and ScriptedAdverts by replaying prepared outcomes. Initialisation has to finish
 * inside an update() before a load or show can succeed.
 */
#include "engine/platform/adverts.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace engine {

std::string_view adFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "INTER";
    case AdFormat::Rewarded:
      return "REWARDED";
    case AdFormat::Banner:
      return "BANNER";
  }
  return "UNKNOWN";
}

// Codes without a case keep their number in the text, so 42 gives "ERROR_42".
std::string adErrorName(int code) {
  switch (code) {
    case 0:
      return "NONE";
    case ad_error::kNoFill:
      return "NO_FILL";
    case ad_error::kNotInitialised:
      return "NOT_INITIALISED";
    case ad_error::kNotReady:
      return "AD_NOT_READY";
    case ad_error::kAlreadyShowing:
      return "ALREADY_SHOWING";
    case ad_error::kNoNetwork:
      return "NO_NETWORK";
    case ad_error::kInternal:
      return "INTERNAL_ERROR";
    case ad_error::kBadUnit:
      return "INVALID_AD_UNIT";
    default:
      return "ERROR_" + std::to_string(code);
  }
}

AdError makeAdError(int code) { return AdError{code, adErrorName(code)}; }

// --- HeadlessAdPresenter ------------------------------------------------------------------

void HeadlessAdPresenter::present(const AdCard& card, AdPresenterHandlers handlers) {
  card_ = card;
  handlers_ = std::move(handlers);
  showing_ = true;
  elapsed_ = 0.0;
  ++presentations_;
  log::info("advert: showing " + card.title);
}

void HeadlessAdPresenter::dismiss() {
  showing_ = false;
  handlers_ = {};
}

// A negative tapAfter_ disables the tap. With 0.5 and steps of 0.2 the elapsed time reaches 0.2,
// 0.4, then 0.6, so the third update closes the card.
void HeadlessAdPresenter::update(double realDt) {
  if (!showing_ || tapAfter_ < 0.0) return;
  elapsed_ += realDt;
  if (elapsed_ >= tapAfter_) tapClose();
}

void HeadlessAdPresenter::tapClose() {
  if (!showing_) return;
  // The callback is moved out first because dismiss() clears the handlers. It runs last, when this
  // presenter is already idle, so it may present another card.
  auto closed = std::move(handlers_.closed);
  dismiss();
  if (closed) closed();
}

void HeadlessAdPresenter::tapCard() {
  if (showing_ && handlers_.clicked) handlers_.clicked();
}

// --- StandInAdverts -----------------------------------------------------------------------

StandInAdverts::StandInAdverts(AdvertsConfig config) : config_(std::move(config)) {}

StandInAdverts::~StandInAdverts() = default;

// Queues an event for update(). A negative delay counts as zero, and seq_ records posting order so
// that events due at the same moment fire in the order they were posted.
void StandInAdverts::post(double delay, std::function<void(AdListener*)> fire) {
  pending_.push_back({now_ + std::max(0.0, delay), ++seq_, std::move(fire)});
}

AdInfo StandInAdverts::infoFor(AdFormat format, std::string_view unit, std::string_view placement) const {
  AdInfo info;
  info.unit = std::string(unit);
  info.network = config_.network;
  info.placement = std::string(placement);
  info.format = std::string(adFormatName(format));
  info.revenue = config_.revenue;
  return info;
}

void StandInAdverts::initialise() {
  noteCall("initialise");
  // Leaving on Pending as well as Done keeps a repeated call from queuing a second event.
  if (init_ != Init::None) return;
  // The local stand-in needs no key: a missing one is worth a debug line, not a warning.
  if (key_.empty()) log::debug("adverts: initialising without an SDK key (the local stand-in needs none)");
  init_ = Init::Pending;
  post(config_.initDelay, [this](AdListener* l) {
    // The state changes when the event fires, not when it is requested, so loads made during the
    // delay still fail as not initialised. It changes even with no listener set.
    init_ = Init::Done;
    log::info("adverts: initialised (" + config_.network + ")");
    if (l) l->onInitialised();
  });
}

void StandInAdverts::load(AdFormat format, std::string_view unitId) {
  std::string unit(unitId);
  noteCall("load " + std::string(adFormatName(format)) + " " + unit);
  // A banner load is noted but queues no event.
  if (format == AdFormat::Banner) return;
  if (unit.empty()) {
    post(0.0, [format](AdListener* l) {
      if (l) l->onLoadFailed(format, "", makeAdError(ad_error::kBadUnit));
    });
    return;
  }
  if (init_ != Init::Done) {
    post(0.0, [format, unit](AdListener* l) {
      if (l) l->onLoadFailed(format, unit, makeAdError(ad_error::kNotInitialised));
    });
    return;
  }
  Unit& u = units_[{format, unit}];
  // The load already queued will answer for this call too, so no second event is posted and no
  // plan is used up.
  if (u.loading) return;
  // A ready unit is reported again without a new plan, and stays ready.
  if (u.ready) {
    post(0.0, [this, format, unit](AdListener* l) {
      if (l) l->onLoaded(format, infoFor(format, unit, {}));
    });
    return;
  }
  LoadPlan plan = planLoad(format, unit);
  u.loading = true;
  post(plan.delay, [this, format, unit, code = plan.errorCode](AdListener* l) {
    // The entry is looked up again by key when the event fires. The flags change before the
    // listener is called, so a callback sees the unit as ready, or may start a new load after a
    // failure.
    Unit& v = units_[{format, unit}];
    v.loading = false;
    if (code == 0) {
      v.ready = true;
      if (l) l->onLoaded(format, infoFor(format, unit, {}));
    } else {
      if (l) l->onLoadFailed(format, unit, makeAdError(code));
    }
  });
}

bool StandInAdverts::isReady(AdFormat format, std::string_view unit) const {
  auto it = units_.find({format, std::string(unit)});
  return it != units_.end() && it->second.ready;
}

// Creates the entry if needed and leaves the loading flag alone, so a load in flight can still set
// ready later.
void StandInAdverts::forceReady(AdFormat format, std::string_view unit, bool ready) {
  units_[{format, std::string(unit)}].ready = ready;
}

void StandInAdverts::show(AdFormat format, std::string_view unitId, std::string_view placement) {
  std::string unit(unitId);
  noteCall("show " + std::string(adFormatName(format)) + " " + unit +
           (placement.empty() ? "" : " " + std::string(placement)));
  if (format == AdFormat::Banner) return;
  AdInfo info = infoFor(format, unit, placement);
  auto fail = [&](int code) {
    log::info(std::string("adverts: cannot show: ") + adErrorName(code));
    post(0.0, [format, info, code](AdListener* l) {
      if (l) l->onDisplayFailed(format, info, makeAdError(code));
    });
  };
  // The checks run in this order, and the first that fails decides the code. A refusal in these
  // three leaves the unit's ready flag as it was and does not consult planShow().
  if (init_ != Init::Done) return fail(ad_error::kNotInitialised);
  if (showing_) return fail(ad_error::kAlreadyShowing);
  auto it = units_.find({format, unit});
  if (it == units_.end() || !it->second.ready) return fail(ad_error::kNotReady);
  // The advert is used up either way; the caller loads the next one.
  it->second.ready = false;
  if (int code = planShow(format, unit); code != 0) return fail(code);

  showing_ = Showing{format, info, 0.0};
  // The state and the generation must be set before present(), because LocalAdverts captures the
  // generation in the card's handlers.
  ++generation_;
  AdCard card;
  card.format = format;
  card.unit = unit;
  card.placement = std::string(placement);
  card.network = config_.network;
  card.title = format == AdFormat::Rewarded ? "Rewarded advert" : "Advert";
  card.body = "This space is kept for an advert.";
  card.closesAfter = config_.displayTime;
  present(card);
  post(0.0, [format, info](AdListener* l) {
    if (!l) return;
    l->onDisplayed(format, info);
    l->onRevenuePaid(format, info);
  });
}

// Ends the show without calling dismiss(); where a presenter has a card up, the caller must have
// taken it down already.
void StandInAdverts::closeShowing() {
  if (!showing_) return;
  finishShow();
}

void StandInAdverts::clickShowing() {
  if (!showing_) return;
  post(0.0, [format = showing_->format, info = showing_->info](AdListener* l) {
    if (l) l->onClicked(format, info);
  });
}

// Clears the show before queuing its closing events, so isShowing() is false by the time they
// arrive. For a rewarded advert the reward comes before hidden. The reward is copied from the
// config at closing time.
void StandInAdverts::finishShow() {
  Showing s = std::move(*showing_);
  showing_.reset();
  post(0.0, [s, reward = config_.reward](AdListener* l) {
    if (!l) return;
    // Closing a rewarded advert counts as having watched it.
    if (s.format == AdFormat::Rewarded) l->onRewardReceived(s.info, reward);
    l->onHidden(s.format, s.info);
  });
}

void StandInAdverts::update(double realDt) {
  now_ += std::max(0.0, realDt);
  // The presenter goes first. If it closes the card here, showing_ is empty below and the time
  // limit cannot end the same show twice.
  tick(realDt);
  if (showing_ && config_.displayTime > 0.0) {
    showing_->elapsed += realDt;
    // With displayTime 1.5 and steps of 0.5, the third update closes the card. The hidden event is
    // posted as due now, so it fires in this same update.
    if (showing_->elapsed >= config_.displayTime) {
      dismiss();
      finishShow();
    }
  }
  // Events posted while these run wait for the next update.
  std::vector<Pending> due;
  // Events still in the future move to the front and stay queued, while due ones gather at the
  // back.
  auto split =
      std::stable_partition(pending_.begin(), pending_.end(), [this](const Pending& p) { return p.due > now_; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
  // The due events leave the queue before any fires, since a callback may call load() or show()
  // and grow pending_.
  pending_.erase(split, pending_.end());
  // Sorts by due time, then posting order, so a displayed event posted before this step precedes a
  // hidden one posted during it.
  std::sort(due.begin(), due.end(),
            [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (Pending& p : due) p.fire(listener_);
}

// --- LocalAdverts -------------------------------------------------------------------------

LocalAdverts::LocalAdverts(AdPresenter* presenter, AdvertsConfig config)
    : StandInAdverts(std::move(config)), presenter_(presenter) {}

// The handlers capture this object, so a card still up must be dismissed before it goes. The
// presenter in use therefore has to outlive it. No hidden event is delivered.
LocalAdverts::~LocalAdverts() {
  if (isShowing()) presenter().dismiss();
}

void LocalAdverts::setPresenter(AdPresenter* next) {
  // The old presenter must drop its card before the pointer changes. The show then ends as if the
  // user had closed it, including the reward for a rewarded advert.
  if (isShowing()) {
    presenter().dismiss();
    closeShowing();
  }
  presenter_ = next;
}

StandInAdverts::LoadPlan LocalAdverts::planLoad(AdFormat, const std::string&) { return {0, config().loadDelay}; }

void LocalAdverts::present(const AdCard& card) {
  const std::uint64_t gen = showGeneration();
  AdPresenterHandlers handlers;
  // A stale handler (a card from an earlier show) does nothing.
  handlers.closed = [this, gen] {
    if (isShowing() && showGeneration() == gen) closeShowing();
  };
  handlers.clicked = [this, gen] {
    if (isShowing() && showGeneration() == gen) clickShowing();
  };
  presenter().present(card, std::move(handlers));
}

void LocalAdverts::dismiss() { presenter().dismiss(); }

// Runs on every update, whether or not an advert is up.
void LocalAdverts::tick(double realDt) { presenter().update(realDt); }

// --- ScriptedAdverts ----------------------------------------------------------------------

ScriptedAdverts::ScriptedAdverts(AdvertsConfig config) : StandInAdverts(std::move(config)) {}

// Appends to what is still queued for the unit. The queue is keyed by unit alone, so its formats
// share it.
void ScriptedAdverts::scriptLoads(std::string_view unit, std::vector<Load> loads) {
  auto& q = loads_[std::string(unit)];
  q.insert(q.end(), loads.begin(), loads.end());
}

// Holds one failure per unit, and a later call replaces the code.
void ScriptedAdverts::failNextShow(std::string_view unit, int code) { showFailures_[std::string(unit)] = code; }

// Takes the oldest scripted load, or the default once the script is used up. Loads refused or
// joined earlier in load() never get here, so they consume no entry.
StandInAdverts::LoadPlan ScriptedAdverts::planLoad(AdFormat, const std::string& unit) {
  Load next = defaultLoad_;
  if (auto it = loads_.find(unit); it != loads_.end() && !it->second.empty()) {
    next = it->second.front();
    it->second.erase(it->second.begin());
  }
  return {next.errorCode, next.delay};
}

// The failure applies once: it is erased as it is read, so the next show of the unit can succeed.
int ScriptedAdverts::planShow(AdFormat, const std::string& unit) {
  auto it = showFailures_.find(unit);
  if (it == showFailures_.end()) return 0;
  int code = it->second;
  showFailures_.erase(it);
  return code;
}

}  // namespace engine
