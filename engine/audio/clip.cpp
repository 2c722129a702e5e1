/*
 * Turns sound files into 16-bit clips at 44100 Hz in one or two channels, and clips back into WAV
 * bytes. AudioClips::load goes through a cache whose loader calls loadClipFile, which reads the
 * bytes and picks a decoder by extension. The WAV and Ogg decoders unpack to interleaved samples,
 * fold extra channels down and then resample, in that order, because the resampler needs the
 * channel count downmix reports. Failures travel up as an empty optional with a message, which the
 * cache's loader logs before it returns null.
 */
#include "engine/audio/clip.hpp"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/assets/image.hpp"
#include "engine/assets/resources.hpp"
#include "engine/audio/recipe.hpp"
#include "engine/core/log.hpp"

namespace engine {

namespace fs = std::filesystem;

// Samples are widened to int before abs, so -32768 counts as 32768, which a 16-bit value cannot
// hold. An empty clip gives 0.
int AudioClip::peak() const {
  int p = 0;
  for (std::int16_t s : samples) p = std::max(p, std::abs(int(s)));
  return p;
}

namespace {

// 52,920,000 frames. decodeWav compares it with the file's own frame count, before resampling and
// before allocating the sample buffer.
constexpr std::size_t kMaxFrames = std::size_t(AudioClip::kRate) * 60 * 20;  // twenty minutes

// Builds the value byte by byte, lowest first, so neither host byte order nor alignment matters:
// 44 AC 00 00 in hex gives 44100. The top byte is cast first because shifting it as an int could
// reach the sign bit.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::int16_t toS16(float v) {
  const float c = std::clamp(v, -1.0f, 1.0f);
  return std::int16_t(std::lround(c * 32767.0f));
}

// Interleaved samples with any channel count -> one or two channels.
std::vector<std::int16_t> downmix(std::vector<std::int16_t> in, int channels, int& outChannels) {
  if (channels <= 2) {
    outChannels = channels;
    return in;
  }
  outChannels = 2;
  const std::size_t frames = in.size() / std::size_t(channels);
  std::vector<std::int16_t> out(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    // Even channels lean left, odd ones right, as in the usual layouts.
    int l = 0, r = 0, nl = 0, nr = 0;
    // Each side is averaged over its own channel count, so extra channels do not make it louder.
    // With three channels holding 300, 100 and 500, left is (300 + 500) / 2 = 400 and right is
    // 100.
    for (int c = 0; c < channels; ++c) {
      const int v = in[f * std::size_t(channels) + std::size_t(c)];
      if (c % 2 == 0) l += v, ++nl;
      else r += v, ++nr;
    }
    out[f * 2] = std::int16_t(l / std::max(nl, 1));
    out[f * 2 + 1] = std::int16_t(r / std::max(nr, 1));
  }
  return out;
}

}  // namespace

std::vector<std::int16_t> resampleTo44100(std::span<const std::int16_t> samples, int channels, int rate) {
  if (channels <= 0 || rate <= 0) return {};
  if (rate == AudioClip::kRate) return {samples.begin(), samples.end()};
  const std::size_t inFrames = samples.size() / std::size_t(channels);
  if (inFrames == 0) return {};
  const double step = double(rate) / AudioClip::kRate;
  // The last output frame must not lie past the last input frame. Three frames at 22050 Hz have a
  // step of 0.5, so floor(2 / 0.5) + 1 = 5 frames come out, read at 0, 0.5, 1, 1.5 and 2.
  const std::size_t outFrames = std::size_t(std::floor(double(inFrames - 1) / step)) + 1;
  std::vector<std::int16_t> out(outFrames * std::size_t(channels));
  for (std::size_t f = 0; f < outFrames; ++f) {
    const double pos = double(f) * step;
    const std::size_t i = std::min(std::size_t(pos), inFrames - 1);
    // The final frame has no successor, so it is blended with itself.
    const std::size_t j = std::min(i + 1, inFrames - 1);
    const double t = pos - double(i);
    for (int c = 0; c < channels; ++c) {
      const double a = samples[i * std::size_t(channels) + std::size_t(c)];
      const double b = samples[j * std::size_t(channels) + std::size_t(c)];
      out[f * std::size_t(channels) + std::size_t(c)] = std::int16_t(std::lround(a + (b - a) * t));
    }
  }
  return out;
}

std::optional<AudioClip> decodeWav(std::span<const std::uint8_t> bytes, const std::string& label, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<AudioClip> {
    if (error) *error = label + ": " + why;
    return std::nullopt;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF/WAVE header)");
  int format = 0, channels = 0, rate = 0, bits = 0, blockAlign = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // Chunks may come in either order, so format and data are only collected here and decoded after
  // the loop.
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::size_t size = u32(chunk + 4);
    const std::size_t body = pos + 8;
    const std::size_t avail = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return fail("broken fmt chunk");
      const std::uint8_t* f = bytes.data() + body;
      format = u16(f);
      channels = u16(f + 2);
      // A rate too big for int turns negative here and fails the range check below.
      rate = int(u32(f + 4));
      blockAlign = u16(f + 12);
      bits = u16(f + 14);
      if (format == 0xFFFE) {  // extensible: the real format opens the sub-format GUID
        if (size < 40 || avail < 40) return fail("broken extensible fmt chunk");
        format = u16(f + 24);
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = bytes.data() + body;
      dataSize = std::min(size, avail);  // a truncated file keeps what it has
    }
    // Stops before pos could run past the end; a cut-off data chunk has already been recorded.
    // Chunks start on even offsets, so a 5-byte body is followed by one pad byte.
    if (size > avail) break;
    pos = body + size + (size & 1);
  }
  if (channels == 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  if (format != 1 && format != 3)
    return fail("unsupported encoding " + std::to_string(format) + " (PCM or float only)");
  if (channels < 1 || channels > 8) return fail("unsupported channel count " + std::to_string(channels));
  if (rate < 1000 || rate > 384000) return fail("unsupported sample rate " + std::to_string(rate));
  const bool ok = (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                  (format == 3 && (bits == 32 || bits == 64));
  if (!ok) return fail("unsupported sample size of " + std::to_string(bits) + " bits");
  const int bytesPer = bits / 8;
  // The loop below reads tightly packed samples, so the computed frame size replaces a differing
  // header value: 24-bit stereo is 3 * 2 = 6 bytes.
  if (blockAlign != bytesPer * channels) blockAlign = bytesPer * channels;
  const std::size_t frames = dataSize / std::size_t(blockAlign);
  if (frames > kMaxFrames) return fail("too long");

  std::vector<std::int16_t> pcm(frames * std::size_t(channels));
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const std::uint8_t* s = data + i * std::size_t(bytesPer);
    if (format == 3) {
      double v;
      if (bits == 32) {
        float f;
        std::memcpy(&f, s, 4);
        v = f;
      } else {
        std::memcpy(&v, s, 8);
      }
      // NaN and infinities become silence, since they have no 16-bit value.
      pcm[i] = toS16(std::isfinite(v) ? float(v) : 0.0f);
    } else if (bits == 8) {
      // 8-bit WAV is unsigned with silence at 128: 0 becomes -32768 and 255 becomes 32512.
      pcm[i] = std::int16_t((int(s[0]) - 128) * 256);
    } else if (bits == 16) {
      pcm[i] = std::int16_t(u16(s));
    } else if (bits == 24) {
      // Keeps the top two of three little-endian bytes: 56 34 12 in hex becomes 0x1234.
      pcm[i] = std::int16_t(s[1] | (s[2] << 8));
    } else {
      pcm[i] = std::int16_t(s[2] | (s[3] << 8));
    }
  }
  AudioClip clip;
  clip.name = label;
  pcm = downmix(std::move(pcm), channels, clip.channels);
  clip.samples = resampleTo44100(pcm, clip.channels, rate);
  return clip;
}

std::optional<AudioClip> decodeOgg(std::span<const std::uint8_t> bytes, const std::string& label, std::string* error) {
  // stb_vorbis takes the length as an int, so larger input is refused before the cast.
  if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) {
    if (error) *error = label + ": empty or oversized Ogg data";
    return std::nullopt;
  }
  int channels = 0, rate = 0;
  short* out = nullptr;
  const int frames = stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &channels, &rate, &out);
  if (frames < 0 || !out || channels < 1) {
    std::free(out);
    if (error) *error = label + ": cannot decode the Ogg Vorbis data";
    return std::nullopt;
  }
  // frames counts samples per channel, so the buffer holds frames * channels values. stb_vorbis
  // allocated it with malloc and leaves it to the caller, so it is copied and then freed.
  std::vector<std::int16_t> pcm(out, out + std::size_t(frames) * std::size_t(channels));
  std::free(out);
  AudioClip clip;
  clip.name = label;
  pcm = downmix(std::move(pcm), channels, clip.channels);
  clip.samples = resampleTo44100(pcm, clip.channels, rate);
  return clip;
}

std::vector<std::uint8_t> encodeWav(const AudioClip& clip) {
  const std::uint32_t dataBytes = std::uint32_t(clip.samples.size() * 2);
  const std::uint16_t ch = std::uint16_t(std::max(clip.channels, 1));
  std::vector<std::uint8_t> out(44 + std::size_t(dataBytes));
  std::size_t at = 0;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at++] = std::uint8_t(v >> (8 * i));
  };
  auto tag = [&](const char(&t)[5]) {
    for (int i = 0; i < 4; ++i) out[at++] = std::uint8_t(t[i]);
  };
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. 100 mono
  // samples give 200 data bytes, 236 here and a 244-byte file.
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(ch, 2);
  put(AudioClip::kRate, 4);
  put(AudioClip::kRate * 2u * ch, 4);
  put(2u * ch, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (std::int16_t s : clip.samples) put(std::uint16_t(s), 2);
  return out;
}

std::optional<AudioClip> loadClipFile(const fs::path& file, std::string* error) {
  const std::string label = Resources::displayName(file);
  std::optional<std::string> bytes = readFileBytes(file);
  if (!bytes) {
    if (error) *error = label + ": cannot read the file";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  // Only the last suffix is returned, so "a.sound.json" and "a.json" both give ".json".
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::optional<AudioClip> clip;
  if (ext == ".json") clip = synthesizeRecipeText(*bytes, label, error);
  else if (ext == ".wav") clip = decodeWav(data, label, error);
  else if (ext == ".ogg") clip = decodeOgg(data, label, error);
  else if (error) *error = label + ": not a sound file (.sound.json, .wav or .ogg)";
  if (clip) clip->name = label;
  return clip;
}

bool saveWav(const AudioClip& clip, const fs::path& file, std::string* error) {
  return writeFileAtomic(file, encodeWav(clip), error);
}

ClipPtr AudioClips::load(std::string_view path) {
  // Built on the first call and shared by later ones. The loader replaces the display name with
  // the resource path.
  static ResourceCache<AudioClip> cache(AssetKind::Sound, [](const fs::path& file, const std::string& resPath) {
    std::string why;
    std::optional<AudioClip> clip = loadClipFile(file, &why);
    if (!clip) {
      log::error(why);
      return std::shared_ptr<const AudioClip>();
    }
    clip->name = resPath;
    return std::shared_ptr<const AudioClip>(std::make_shared<AudioClip>(std::move(*clip)));
  });
  return cache.get(path);
}

}  // namespace engine
