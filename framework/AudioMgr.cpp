/*
 * Keeps one audio source per sound and plays either that source or a pooled copy of its object.
 * Init, LoadAudioSync and the play calls go through Instance, which builds whatever is missing, so
 * a lost source is rebuilt on the next request; StopSound and GetAudioSource only look up. Volume
 * calls share SetParameter, which logs and carries on when the mixer or its parameter is absent.
 */
#include "framework/AudioMgr.hpp"

#include <string_view>

#include "engine/assets/templates.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "framework/SimplePool.hpp"

namespace VelmoFramework {

AudioMgr::AudioMgr(GameMgr* root, engine::Scene& scene, engine::Mixer* mixer)
    : gameMgr(root),
      mainMixed(mixer),
      IDMixer_music("MusicVolume"),
      IDMixer_sound("SoundVolume"),
      scene_(&scene),
      alive_(std::make_shared<bool>(true)) {
  // Runs last because building instances needs scene_, set in the initialiser list above.
  Init();
}

// Delayed stops hold a weak pointer to this flag, so clearing and releasing it keeps them from
// calling into a destroyed manager.
AudioMgr::~AudioMgr() { *alive_ = false; }

engine::AudioSource* AudioMgr::CreateInstance(SoundID soundId) {
  const std::string_view path = AudioConfig::PathOf(soundId);
  engine::GameObject* proto = engine::TemplateLibrary::of(*scene_).load(path);
  if (!proto) {
    engine::log::error("AudioMgr: no sound template at \"" + std::string(path) + "\"; the sound stays silent");
    return nullptr;
  }
  // Built inactive, so a source that plays on enable stays quiet until asked.
  engine::GameObject* obj =
      scene_->instantiate(*proto, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f), &scene_->storage());
  // Switched off before it leaves the storage parent; in the other order it could become active in
  // the scene and play at once.
  obj->setActive(false);
  obj->setParent(nullptr, true);
  auto* source = obj->getComponentInChildren<engine::AudioSource>(true);
  if (!source) {
    engine::log::error("AudioMgr: the sound template \"" + std::string(path) + "\" has no AudioSource");
    // The half-made object is removed and no map entry is written, so a later request tries again
    // and logs again.
    scene_->destroy(obj);
    return nullptr;
  }
  dictAudiosource[soundId] = engine::Ref<engine::AudioSource>(source);
  return source;
}

engine::AudioSource* AudioMgr::Instance(SoundID soundId) {
  auto it = dictAudiosource.find(soundId);
  // An entry can outlive its source. The Ref then tests false and CreateInstance overwrites the
  // entry under the same key.
  if (it != dictAudiosource.end() && it->second) return it->second.get();
  return CreateInstance(soundId);
}

void AudioMgr::Init() {
  // A sound that already has its instance keeps it, so a second call makes no duplicates.
  for (const auto& [id, path] : AudioConfig::dictAudioPaths) Instance(id);
}

void AudioMgr::PlaySound(SoundID soundId, bool ignoreDuplicate) {
  engine::AudioSource* kept = Instance(soundId);
  if (!kept) return;
  if (ignoreDuplicate) {
    // The kept object was left inactive when it was made, so it has to be activated before it can
    // play.
    kept->gameObject().setActive(true);
    kept->play();
    return;
  }
  engine::GameObject* copy =
      SimplePool::Spawn(&kept->gameObject(), engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) return;
  if (auto* source = copy->getComponentInChildren<engine::AudioSource>(true)) source->play();
  // Game time: a copy whose time runs out during a pause goes back when play resumes.
  engine::Ref<engine::GameObject> ref(copy);
  // The delay is the clip length of the kept source. The callback holds a Ref, not a bare pointer,
  // so a copy destroyed earlier is left alone.
  scene_->tweens()
      .delayedCall(kept->clipLength(),
                   [ref] {
                     if (ref) SimplePool::Despawn(ref.get(), false);
                   })
      .clock(engine::TweenClock::Game)
      .target(copy);
}

void AudioMgr::PlaySoundLoop(SoundID soundId, float timePlay) {
  engine::AudioSource* kept = Instance(soundId);
  if (!kept) return;
  kept->gameObject().setActive(true);
  kept->play();
  std::weak_ptr<bool> alive = alive_;
  // The stop looks the sound up again by id when the time is up, so it acts on whichever instance
  // is kept then.
  scene_->afterRealSeconds(timePlay, [this, alive, soundId] {
    if (auto a = alive.lock(); a && *a) StopSound(soundId);
  });
}

void AudioMgr::StopSound(SoundID soundId) {
  auto it = dictAudiosource.find(soundId);
  if (it != dictAudiosource.end() && it->second) it->second->stop();
}

engine::AudioSource& AudioMgr::GetAudioSource(SoundID soundId) {
  auto it = dictAudiosource.find(soundId);
  // Unlike the play calls, this does not build a missing instance, because a reference cannot
  // stand for a failed one.
  if (it == dictAudiosource.end() || !it->second)
    throw MissingKeyError("AudioMgr: no instance of the sound " + std::string(engine::enumName(soundId)));
  return *it->second;
}

// The comparison is strict: with lowest at -50, a value of -49 passes unchanged while -50 itself
// becomes -90.
float AudioMgr::VolumeLevel(float value, float lowest) { return value > lowest ? value : AudioConfig::VOLUME_OFF; }

void AudioMgr::SetParameter(const std::string& name, float dB) {
  if (!mainMixed) {
    engine::log::error("AudioMgr: no mixer to set \"" + name + "\" on");
    return;
  }
  if (!mainMixed->setParameter(name, dB)) engine::log::error("AudioMgr: the mixer exposes no \"" + name + "\"");
}

void AudioMgr::MusicVolume(float value) { SetParameter(IDMixer_music, VolumeLevel(value)); }
void AudioMgr::SoundVolume(float value) {
  SetParameter(IDMixer_sound, VolumeLevel(value, AudioConfig::MIN_SFX_VOLUME));
}
// On writes 0 dB, not the level last given to MusicVolume, so a caller with its own level sets it
// afterwards.
void AudioMgr::MusicOn(bool on) { SetParameter(IDMixer_music, on ? 0.0f : AudioConfig::VOLUME_OFF); }
void AudioMgr::SoundOn(bool on) { SetParameter(IDMixer_sound, on ? 0.0f : AudioConfig::VOLUME_OFF); }

void AudioMgr::LoadAudioSync(std::function<void()> callbackLoadDone) {
  for (const auto& [id, path] : AudioConfig::dictAudioPaths) Instance(id);
  // Runs before this call returns, even when some templates could not be made.
  if (callbackLoadDone) callbackLoadDone();
}

void AudioMgr::LoadAudioAsync(std::function<void()> callbackLoadDone) {
  callbackLoadAsyncDone = std::move(callbackLoadDone);
  // Sets the count to the table size, 12, so the callback waits until a caller brings the count to
  // 0.
  MaxObjectLoadAsync(static_cast<int>(AudioConfig::dictAudioPaths.size()));
}

void AudioMgr::MaxObjectLoadAsync(int value) {
  _maxojectloadasync = value;
  // The count is stored first, so the callback already reads 0. The callback is kept, so setting 0
  // again calls it again.
  if (_maxojectloadasync == 0 && callbackLoadAsyncDone) callbackLoadAsyncDone();
}

}  // namespace VelmoFramework
