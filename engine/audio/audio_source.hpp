#pragma once
// A component that plays one clip (by resource path) with its own volume, pitch, loop flag,
// pan and mixer group, plus overlapping one-shots. It plays on enable when playOnAwake is
// set and stops when disabled or destroyed. A spatial source pans by its x offset from the
// listener and fades with distance in the x-y plane.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/core/object.hpp"

namespace engine {

class AudioSource : public Component {
 public:
  static void reflect(Reflector<AudioSource>& r);

  // Fields set from templates.
  std::string clipPath;  // "clip"
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = true;
  std::string group;  // mixer group; empty is the master
  float pan = 0.0f;
  bool spatial = false;
  float minDistance = 1.0f;   // full volume up to here
  float maxDistance = 50.0f;  // silent from here
  float panRange = 10.0f;     // x offset that pans fully to one side
  bool ignorePause = false;

  // The clip, loaded from clipPath on first use (null when missing).
  ClipPtr clip();
  void setClip(std::string_view path);
  void setClip(ClipPtr clip);

  // Restarts the clip from the start on this source's voice.
  void play();
  void stop();  // the main voice and every one-shot
  bool isPlaying() const;
  // Another copy of a clip on its own voice, overlapping whatever plays.
  void playOneShot(ClipPtr clip, float volumeScale = 1.0f);
  void playOneShot(std::string_view path, float volumeScale = 1.0f);
  int oneShotsPlaying() const;
  // Seconds; 0 without a clip.
  float clipLength();
  float time() const;
  void setTime(float seconds);

  void setVolume(float v);
  void setPitch(float p);
  void setLoop(bool l);
  void setPan(float p);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void onUpdate() override;

 private:
  PlayParams params() const;
  float attenuation() const;
  float effectivePan() const;
  void sync();

  ClipPtr clip_;
  std::string loadedPath_;
  bool clipLoaded_ = false;
  VoiceId voice_;
  std::vector<VoiceId> oneShots_;
};

// Registers the audio components by name for templates.
void registerAudioTypes();

}  // namespace engine
