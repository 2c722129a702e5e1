/*
 * Plays a scene object's clip through the shared mixer, with one main voice and a list of
 * overlapping one-shots. Starting a sound takes a snapshot of the fields, with distance and pan
 * worked out against the listener. The main voice is then kept up to date by sync, on each update
 * and from the setters, while one-shots keep their starting values. Disabling or destroying the
 * source stops both kinds.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/scene.hpp"

namespace engine {

void AudioSource::reflect(Reflector<AudioSource>& r) {
  r.field("clip", &AudioSource::clipPath)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("group", &AudioSource::group)
      .field("pan", &AudioSource::pan)
      .field("spatial", &AudioSource::spatial)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("panRange", &AudioSource::panRange)
      .field("ignorePause", &AudioSource::ignorePause);
}

void registerAudioTypes() { TypeRegistry::add<AudioSource>("AudioSource"); }

ClipPtr AudioSource::clip() {
  // The path comparison catches direct writes to clipPath. The flag is set even when loading gives
  // null, so a missing clip is not looked up on every call; setClip with a path clears it to force
  // a new lookup.
  if (!clipLoaded_ || loadedPath_ != clipPath) {
    loadedPath_ = clipPath;
    clipLoaded_ = true;
    clip_ = clipPath.empty() ? nullptr : AudioClips::load(clipPath);
  }
  return clip_;
}

void AudioSource::setClip(std::string_view path) {
  clipPath = std::string(path);
  clipLoaded_ = false;
}

void AudioSource::setClip(ClipPtr c) {
  clip_ = std::move(c);
  clipPath = clip_ ? clip_->name : std::string();
  // Matching the paths stops clip() from replacing the given clip with one loaded by name.
  loadedPath_ = clipPath;
  clipLoaded_ = true;
}

float AudioSource::attenuation() const {
  if (!spatial) return 1.0f;
  const float d = distanceXY(transform().position(), Audio::listener());
  if (d <= minDistance) return 1.0f;
  // Also avoids dividing by zero: with maxDistance at or below minDistance, sound cuts off right
  // past minDistance. Otherwise it fades linearly, so limits 1 and 11 at distance 6 give 0.5.
  if (d >= maxDistance || maxDistance <= minDistance) return 0.0f;
  return 1.0f - (d - minDistance) / (maxDistance - minDistance);
}

float AudioSource::effectivePan() const {
  if (!spatial) return pan;
  const float dx = transform().position().x - Audio::listener().x;
  // The offset adds to the source's own pan: pan 0.2, panRange 10 and dx 5 give 0.7. A panRange of
  // 0 or less leaves just the clamped pan.
  return clamp(pan + (panRange > 0.0f ? dx / panRange : 0.0f), -1.0f, 1.0f);
}

PlayParams AudioSource::params() const {
  PlayParams p;
  p.volume = volume * attenuation();
  p.pitch = pitch;
  p.pan = effectivePan();
  p.loop = loop;
  p.group = group;
  p.ignorePause = ignorePause;
  return p;
}

void AudioSource::play() {
  Mixer& m = Audio::mixer();
  m.stop(voice_);
  // Cleared before the clip check, so a missing clip leaves no old id behind.
  voice_ = {};
  ClipPtr c = clip();
  if (!c) return;
  AudioSystem::of(scene());
  voice_ = m.play(std::move(c), params());
}

void AudioSource::stop() {
  Mixer& m = Audio::mixer();
  m.stop(voice_);
  voice_ = {};
  for (VoiceId v : oneShots_) m.stop(v);
  oneShots_.clear();
}

bool AudioSource::isPlaying() const { return Audio::mixer().playing(voice_); }

void AudioSource::playOneShot(ClipPtr c, float volumeScale) {
  if (!c) return;
  AudioSystem::of(scene());
  PlayParams p = params();
  // A looping one-shot would never finish, and its id would stay in the list until stop().
  p.loop = false;
  p.volume *= std::max(0.0f, volumeScale);
  Mixer& m = Audio::mixer();
  std::erase_if(oneShots_, [&](VoiceId v) { return !m.playing(v); });
  if (VoiceId v = m.play(std::move(c), p); v.valid()) oneShots_.push_back(v);
}

void AudioSource::playOneShot(std::string_view path, float volumeScale) {
  playOneShot(AudioClips::load(path), volumeScale);
}

int AudioSource::oneShotsPlaying() const {
  int n = 0;
  // Asks the mixer about each id, as finished ones stay listed until the next cleanup.
  for (VoiceId v : oneShots_) n += Audio::mixer().playing(v);
  return n;
}

float AudioSource::clipLength() {
  ClipPtr c = clip();
  return c ? float(c->length()) : 0.0f;
}

float AudioSource::time() const { return float(Audio::mixer().position(voice_)); }
void AudioSource::setTime(float seconds) { Audio::mixer().setPosition(voice_, seconds); }

void AudioSource::sync() {
  if (!voice_.valid()) return;
  Mixer& m = Audio::mixer();
  if (!m.playing(voice_)) return;
  // Group and ignorePause are not sent, so changes to them wait for the next play().
  m.setVolume(voice_, volume * attenuation());
  m.setPitch(voice_, pitch);
  m.setPan(voice_, effectivePan());
  m.setLoop(voice_, loop);
}

void AudioSource::setVolume(float v) {
  volume = v;
  sync();
}
void AudioSource::setPitch(float p) {
  pitch = p;
  sync();
}
void AudioSource::setLoop(bool l) {
  loop = l;
  sync();
}
void AudioSource::setPan(float p) {
  pan = p;
  sync();
}

void AudioSource::onEnable() {
  AudioSystem::of(scene());
  // Runs on every enable, and onDisable has stopped the voice, so the clip starts over instead of
  // resuming.
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

void AudioSource::onUpdate() {
  // Fields may be written directly; spatial sources also follow their object.
  sync();
  if (!oneShots_.empty()) {
    Mixer& m = Audio::mixer();
    std::erase_if(oneShots_, [&](VoiceId v) { return !m.playing(v); });
  }
}

}  // namespace engine
