#pragma once
// The twelve sound effects. Each sound is a template carrying an audio source; one instance
// of every template is made at start-up and kept, inactive until first played. A request
// either restarts that instance (so the sound never piles up) or plays an overlapping copy
// taken from the pool, which goes back after the clip's length of game time.
//
// The mixer is the process's ("MainMixed"), whose groups expose "MusicVolume" and
// "SoundVolume"; the root passes engine::Audio::mixer().
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/core/ref.hpp"
#include "framework/AudioConfig.hpp"
#include "framework/GameEnums.hpp"
#include "framework/MissingKeyError.hpp"

namespace engine {
class Scene;
}

namespace VelmoFramework {

class GameMgr;

class AudioMgr {
 public:
  // Makes the kept instances at once (Init). A missing or broken sound template is logged
  // with its path and skipped: that sound stays silent, everything else works.
  AudioMgr(GameMgr* gameMgr, engine::Scene& scene, engine::Mixer* mainMixed);
  ~AudioMgr();
  AudioMgr(const AudioMgr&) = delete;
  AudioMgr& operator=(const AudioMgr&) = delete;

  // Makes the kept instance of every sound that has none.
  void Init();
  void PlaySound(SoundID soundId, bool ignoreDuplicate);
  // Plays the kept instance and stops it after `timePlay` real seconds.
  void PlaySoundLoop(SoundID soundId, float timePlay);
  // Nothing for a sound without an instance.
  void StopSound(SoundID soundId);
  // Throws MissingKeyError when the sound has no instance.
  engine::AudioSource& GetAudioSource(SoundID soundId);

  // Volumes in decibels: a value at or below the lowest audible level silences the group.
  void MusicVolume(float value);
  void SoundVolume(float value);
  void MusicOn(bool on);
  void SoundOn(bool on);
  // The level written for a volume: the value when above `lowest`, else VOLUME_OFF.
  static float VolumeLevel(float value, float lowest = AudioConfig::MIN_MUSIC_VOLUME);

  // Makes the instances that are still missing, then calls the callback.
  void LoadAudioSync(std::function<void()> callbackLoadDone);
  // Records the callback and the number of sounds still to load; loads nothing itself.
  void LoadAudioAsync(std::function<void()> callbackLoadDone);
  int MaxObjectLoadAsync() const { return _maxojectloadasync; }
  // Calls the recorded callback when the count reaches 0.
  void MaxObjectLoadAsync(int value);

  GameMgr* gameMgr = nullptr;
  std::map<SoundID, engine::Ref<engine::AudioSource>> dictAudiosource;
  engine::Mixer* mainMixed = nullptr;
  std::string IDMixer_music;
  std::string IDMixer_sound;
  std::function<void()> callbackLoadAsyncDone;

 private:
  // The live kept instance, made when missing; null when the sound cannot be made.
  engine::AudioSource* Instance(SoundID soundId);
  engine::AudioSource* CreateInstance(SoundID soundId);
  void SetParameter(const std::string& name, float dB);

  engine::Scene* scene_;
  int _maxojectloadasync = 0;
  // Lets delayed calls see that the manager is gone.
  std::shared_ptr<bool> alive_;
};

}  // namespace VelmoFramework
