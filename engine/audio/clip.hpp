#pragma once
// Sound clips: 16-bit PCM at the mixer's rate (44100 Hz), mono or interleaved stereo. Clips
// come from sound recipes (".sound.json", synthesised at load), WAV files or Ogg Vorbis files,
// loaded by resource path and cached.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioClip {
  static constexpr int kRate = 44100;

  std::string name;
  int channels = 1;                   // 1 or 2
  std::vector<std::int16_t> samples;  // interleaved, channels per frame

  std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
  // Seconds at the clip's own speed.
  double length() const { return double(frames()) / kRate; }
  // Largest absolute sample, 0..32768.
  int peak() const;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// Decoders take the whole file. `label` names the source in messages. Other rates are
// resampled to 44100 Hz; more than two channels are mixed down to two.
std::optional<AudioClip> decodeWav(std::span<const std::uint8_t> bytes, const std::string& label,
                                   std::string* error = nullptr);
std::optional<AudioClip> decodeOgg(std::span<const std::uint8_t> bytes, const std::string& label,
                                   std::string* error = nullptr);
// A 16-bit PCM WAV file of the clip.
std::vector<std::uint8_t> encodeWav(const AudioClip& clip);

// Linear-interpolating conversion of interleaved 16-bit samples from `rate` to 44100 Hz.
std::vector<std::int16_t> resampleTo44100(std::span<const std::int16_t> samples, int channels, int rate);

// By extension: ".sound.json" (any ".json") is a recipe, ".wav", ".ogg".
std::optional<AudioClip> loadClipFile(const std::filesystem::path& file, std::string* error = nullptr);

// Writes the clip as WAV through a temporary file and a rename.
bool saveWav(const AudioClip& clip, const std::filesystem::path& file, std::string* error = nullptr);

class AudioClips {
 public:
  // The clip at a resource path, loaded once. Missing: null with one warning. Broken: null,
  // its problems logged once.
  static ClipPtr load(std::string_view path);
};

}  // namespace engine
