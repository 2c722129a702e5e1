/*
 * Keeps the process's single mixer and the device that plays it, falling back to a silent device
 * when no real one is open. Two independent pause reasons, the user's and a stopped time scale,
 * are merged into the mixer's one pause state. A scene's AudioSystem calls update at the end of
 * each frame, which refreshes the time-scale pause and then the device.
 */
#include "engine/audio/audio.hpp"

#include <memory>
#include <mutex>

#include "engine/audio/clip.hpp"
#include "engine/core/log.hpp"

namespace engine {

namespace {

struct State {
  // Declared before the devices that refer to it, so it is built first and destroyed last.
  Mixer mixer;
  NullAudioDevice null{mixer};
  std::unique_ptr<AudioDevice> real;
  bool userPaused = false;
  bool scalePaused = false;
  Vec3 listener{0.0f};
  // Not recursive: code holding it uses State::device(), because Audio::device() would lock again
  // and deadlock.
  std::mutex mutex;  // guards the device switch and pause flags
  AudioDevice& device() { return real ? *real : static_cast<AudioDevice&>(null); }
  void applyPause() { mixer.setPaused(userPaused || scalePaused); }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void Audio::init(bool headless) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // With a real device open a further call does nothing; after a failed open it tries again.
  if (headless || s.real) return;
  std::string why;
  s.real = SdlAudioDevice::open(s.mixer, &why);
  if (!s.real) log::warn("audio: " + why + "; sound is off");
  else log::info("audio: playing through " + std::string(s.real->name()));
}

void Audio::shutdown() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.real.reset();
  s.mixer.stopAll();
  s.mixer.advance(Mixer::kRate);  // let stopped voices go at once
  s.userPaused = s.scalePaused = false;
  s.applyPause();
}

Mixer& Audio::mixer() { return state().mixer; }

AudioDevice& Audio::device() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.device();
}

void Audio::update(double seconds, float timeScale) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  const bool scalePaused = timeScale <= 0.0f;
  if (scalePaused != s.scalePaused) {
    s.scalePaused = scalePaused;
    s.applyPause();
  }
  s.device().update(seconds);
}

void Audio::setPaused(bool paused) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.userPaused = paused;
  s.applyPause();
}

// Reports the merged state, so it is also true at time scale 0 without a user pause.
bool Audio::paused() { return state().mixer.paused(); }

void Audio::setListener(const Vec3& position) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.listener = position;
}

Vec3 Audio::listener() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.listener;
}

VoiceId Audio::play(std::string_view path, const PlayParams& params) {
  ClipPtr clip = AudioClips::load(path);
  if (!clip) return {};
  return mixer().play(std::move(clip), params);
}

AudioSystem& AudioSystem::of(Scene& scene) {
  if (AudioSystem* s = scene.system<AudioSystem>()) return *s;
  return *scene.addSystem<AudioSystem>(scene);
}

// Unscaled time keeps the device on the real clock in slow motion or while the game is stopped.
void AudioSystem::endFrame() { Audio::update(scene_.time().unscaledDelta(), scene_.time().timeScale()); }

}  // namespace engine
