#pragma once
// The process's sound output: one mixer and one device. Until init() (and in headless runs)
// the device is the silent null device, so sounds are still "played" on the frame clock.
#include <string_view>

#include "engine/audio/device.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"

namespace engine {

class Audio {
 public:
  // Opens the sound card unless headless; when that fails, warns and keeps the null device.
  static void init(bool headless);
  // Stops every voice and returns to the null device.
  static void shutdown();
  static Mixer& mixer();
  static AudioDevice& device();

  // Once per frame: the real seconds since the last frame and the game's time scale. Time
  // scale 0 pauses everything (see setPaused); the null device advances by `seconds`.
  static void update(double seconds, float timeScale);
  // Pause of everything, on top of the time-scale pause.
  static void setPaused(bool paused);
  static bool paused();

  // The listener, for panning and distance attenuation of sources (usually the camera).
  static void setListener(const Vec3& position);
  static Vec3 listener();

  // Plays the clip at a resource path; an invalid id when it is missing.
  static VoiceId play(std::string_view path, const PlayParams& params = {});
};

// Drives Audio::update from a scene's clock at the end of each frame. One scene drives the
// sound at a time; AudioSources add it to their scene.
class AudioSystem : public System {
 public:
  explicit AudioSystem(Scene& scene) : scene_(scene) {}
  static AudioSystem& of(Scene& scene);
  void endFrame() override;

 private:
  Scene& scene_;
};

}  // namespace engine
