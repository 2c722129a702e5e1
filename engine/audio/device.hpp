#pragma once
// Audio devices consume the mixer's output. The SDL2_mixer device plays it on the sound card
// from SDL's audio thread; the null device (headless runs, or no sound card) makes no sound
// and advances the mixer by the frame clock, so voices still run for their length.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/mixer.hpp"

namespace engine {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string_view name() const = 0;
  // True when the device pulls samples on its own thread, so update() has nothing to do.
  virtual bool realtime() const = 0;
  // Once per frame with the real seconds since the last call.
  virtual void update(double seconds) = 0;
};

class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(Mixer& mixer) : mixer_(mixer) {}
  std::string_view name() const override { return "null"; }
  bool realtime() const override { return false; }
  // Whole frames are handed to the mixer; the remainder carries into the next call.
  void update(double seconds) override;

 private:
  Mixer& mixer_;
  double carry_ = 0.0;
};

class SdlAudioDevice final : public AudioDevice {
 public:
  // Opens the default output at 44100 Hz, 16-bit stereo. Null when there is none, with the
  // reason in *error.
  static std::unique_ptr<SdlAudioDevice> open(Mixer& mixer, std::string* error = nullptr);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  std::string_view name() const override { return name_; }
  bool realtime() const override { return true; }
  void update(double) override {}

 private:
  explicit SdlAudioDevice(Mixer& mixer) : mixer_(mixer) {}
  static void callback(void* self, std::uint8_t* stream, int bytes);
  Mixer& mixer_;
  std::string name_ = "sdl";
};

}  // namespace engine
