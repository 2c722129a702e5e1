#pragma once
// The software mixer behind every audio device: up to 32 voices playing clips with volume,
// pitch (by resampling as they play), pan and looping, routed through named groups whose
// volumes are decibel parameters ("MusicVolume", "SoundVolume"). Output is 44100 Hz stereo
// float. The real device pulls samples from its audio thread; the null device only advances
// positions, so voices still start, run for their length and stop in time. Thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.hpp"
#include "engine/core/json.hpp"

namespace engine {

// A generation-checked voice handle; a default one never plays.
struct VoiceId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  bool valid() const { return generation != 0; }
  bool operator==(const VoiceId&) const = default;
};

struct PlayParams {
  float volume = 1.0f;  // linear, clamped to [0, 4]
  float pitch = 1.0f;   // speed factor, clamped to [0.01, 8]
  float pan = 0.0f;     // -1 left .. 1 right
  bool loop = false;
  std::string group;         // empty: the master group
  bool ignorePause = false;  // keeps playing while the mixer is paused (interface sounds)
};

// Decibels -> linear gain: 10^(dB / 20), with -80 dB and below silent.
float decibelsToGain(float dB);

class Mixer {
 public:
  static constexpr int kRate = AudioClip::kRate;
  static constexpr int kVoices = 32;
  static constexpr float kSilentDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;
  // Gain changes glide over this many frames, so volume steps do not click.
  static constexpr int kRampFrames = 256;

  // Groups "Master" (parameter "MasterVolume"), "Music" ("MusicVolume") and "Sound"
  // ("SoundVolume"), the last two under the master.
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // ---- groups ----
  // Adds or redefines a group; a parent must exist already ("" for a top group). An empty
  // parameter name exposes no parameter. False when the parent is unknown.
  bool addGroup(const std::string& name, const std::string& parent = "Master", const std::string& parameter = "");
  bool hasGroup(std::string_view name) const;
  // Replaces the groups with {"groups": [{"name", "parent", "parameter", "volume"}]}; the
  // master group always stays. Unknown keys and unknown parents are errors naming `label`.
  bool configure(const Json& config, const std::string& label, std::string* error = nullptr);
  // Exposed parameters in dB, clamped to [-80, 20]. False when no group exposes the name.
  bool setParameter(std::string_view name, float dB);
  std::optional<float> parameter(std::string_view name) const;
  // Product of the group's and its ancestors' gains.
  float groupGain(std::string_view group) const;

  // ---- voices ----
  // Starts a clip. When every voice is busy the oldest non-looping one is stolen; with all
  // looping, nothing plays and the id is invalid. An unknown group plays on the master (one
  // warning per name).
  VoiceId play(ClipPtr clip, const PlayParams& params = {});
  void stop(VoiceId id);
  void stopAll();
  // Started and not yet finished or stopped; a paused voice is still playing.
  bool playing(VoiceId id) const;
  void setVolume(VoiceId id, float volume);
  void setPitch(VoiceId id, float pitch);
  void setPan(VoiceId id, float pan);
  void setLoop(VoiceId id, bool loop);
  // Seconds into the clip (at its own speed); 0 for a voice that is not playing.
  double position(VoiceId id) const;
  void setPosition(VoiceId id, double seconds);
  int activeVoices() const;

  // While paused only voices with ignorePause advance; voices started meanwhile begin paused.
  void setPaused(bool paused);
  bool paused() const;

  // ---- output ----
  // Mixes `frames` stereo frames (interleaved L, R) and advances every voice.
  void render(float* out, int frames);
  // 16-bit form for devices; samples beyond full scale are clamped.
  void renderS16(std::int16_t* out, int frames);
  // Advances every voice by `frames` without producing sound.
  void advance(std::int64_t frames);

 private:
  struct Group {
    std::string name, parent, parameter;
    float dB = 0.0f;
  };
  struct Voice {
    ClipPtr clip;
    std::uint32_t generation = 0;
    std::uint64_t started = 0;  // play order, for stealing the oldest
    double pos = 0.0;           // frames into the clip
    PlayParams params;
    float gainL = 0.0f, gainR = 0.0f;      // applied now
    float targetL = 0.0f, targetR = 0.0f;  // aimed at
    float stepL = 0.0f, stepR = 0.0f;
    int rampLeft = 0;
    bool active = false;
    bool releasing = false;  // stopped: fading out over a few frames, no longer playing
  };

  Voice* find(VoiceId id);
  const Voice* find(VoiceId id) const;
  float groupGainLocked(std::string_view group, int depth = 0) const;
  void targets(const Voice& v, float& l, float& r) const;
  void retarget(Voice& v, bool immediate);
  void retargetAll();
  void release(Voice& v);
  bool advanceVoice(Voice& v, double frames);

  mutable std::mutex mutex_;
  std::vector<Group> groups_;
  std::vector<Voice> voices_;
  std::uint64_t playCount_ = 0;
  std::uint32_t nextGeneration_ = 1;
  bool paused_ = false;
  std::vector<std::string> warnedGroups_;
};

}  // namespace engine
