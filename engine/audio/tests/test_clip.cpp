/*
 * Builds WAV files byte by byte in memory, decodes them and compares the samples with values
 * worked out by hand, so header parsing, sample conversion, channel folding and resampling are
 * checked without stored sound files. Decoding gives 16-bit samples at 44100 Hz, or no clip and a
 * reason that begins with the file name passed in. The last test works on disk: its fixture fills
 * a temporary asset folder, makes it the resource root, loads clips by path, and resets root and
 * caches afterwards.
 */
#include "engine/audio/clip.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/assets/resources.hpp"
#include "engine/core/log.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

// A WAV file with the given format fields and raw sample bytes.
std::vector<std::uint8_t> wavBytes(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                   const std::vector<std::uint8_t>& data, bool extensible = false) {
  // Bytes are pushed low end first by shifting, so the result is little-endian whatever the host's
  // byte order.
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const std::uint32_t fmtSize = extensible ? 40 : 16;
  tag("RIFF");
  // Counts what follows this field: 4 for WAVE, 8 + fmtSize for the format chunk, 8 for the empty
  // LIST, 8 plus the samples for data. With a plain header and 4 data bytes that is 4 + 24 + 8 +
  // 12 = 48, in a file of 56 bytes.
  put32(4 + 8 + fmtSize + 8 + 8 + std::uint32_t(data.size()));
  tag("WAVE");
  tag("fmt ");
  put32(fmtSize);
  // 0xFFFE marks the extensible layout, where the real encoding moves into the subformat field
  // written further down.
  put16(extensible ? 0xFFFE : format);
  put16(channels);
  put32(rate);
  put32(rate * channels * bits / 8);
  put16(std::uint16_t(channels * bits / 8));
  put16(bits);
  if (extensible) {
    // 22 bytes follow in the format chunk: 2 for valid bits, 4 for the speaker mask, and a 16-byte
    // subformat whose first two bytes carry the encoding. With the 16 basic bytes and this count
    // field they make up the 40 in fmtSize.
    put16(22);
    put16(bits);
    put32(0);
    put16(format);
    for (int i = 0; i < 14; ++i) out.push_back(0);
  }
  tag("LIST");  // an unrelated chunk the reader must skip
  put32(0);
  tag("data");
  put32(std::uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Masking after the shift keeps the two's complement pattern of negative values: -1000 is 0xFC18
// and becomes 0x18, 0xFC.
std::vector<std::uint8_t> le16(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int s : v) {
    out.push_back(std::uint8_t(s & 0xff));
    out.push_back(std::uint8_t((s >> 8) & 0xff));
  }
  return out;
}

TEST(Clip, WavRoundTripMonoAndStereo) {
  for (int ch : {1, 2}) {
    AudioClip c;
    c.channels = ch;
    // Steps through the 16-bit range from -32768 and wraps round at i = 68, so both signs and the
    // lowest value take part.
    for (int i = 0; i < 1000; ++i) c.samples.push_back(std::int16_t((i * 977) % 65536 - 32768));
    std::string why;
    std::optional<AudioClip> back = decodeWav(encodeWav(c), "x.wav", &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->channels, ch);
    EXPECT_EQ(back->samples, c.samples);
    // The thousand samples are interleaved, so in stereo they are 500 frames and last half as
    // long.
    EXPECT_NEAR(back->length(), (1000.0 / ch) / 44100.0, 1e-12);
  }
}

TEST(Clip, DecodesEverySampleFormat) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> want;
  };
  float f[3] = {0.5f, -1.0f, 2.0f};  // beyond full scale clamps
  std::vector<std::uint8_t> floats(sizeof f);
  std::memcpy(floats.data(), f, sizeof f);
  // 8-bit samples are unsigned around 128, so 255 becomes 127 * 256 and 0 becomes -32768. Wider
  // integers keep their top 16 bits: 00 34 12 gives 0x1234. Quad averages each pair it folds: (100
  // + 300) / 2 = 200 and (200 + 400) / 2 = 300.
  const Case cases[] = {
      {"8-bit", wavBytes(1, 1, 44100, 8, {128, 255, 0}), {0, 127 * 256, -32768}},
      {"16-bit", wavBytes(1, 1, 44100, 16, le16({1000, -1000})), {1000, -1000}},
      {"24-bit", wavBytes(1, 1, 44100, 24, {0x00, 0x34, 0x12, 0xff, 0x00, 0x80}), {0x1234, -32768}},
      {"32-bit", wavBytes(1, 1, 44100, 32, {0, 0, 0x34, 0x12}), {0x1234}},
      {"float", wavBytes(3, 1, 44100, 32, floats), {16384, -32767, 32767}},
      {"extensible", wavBytes(1, 1, 44100, 16, le16({7, 8}), true), {7, 8}},
      // Four channels fold to two: channels 0 and 2 left, 1 and 3 right.
      {"quad", wavBytes(1, 4, 44100, 16, le16({100, 200, 300, 400})), {200, 300}},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<AudioClip> clip = decodeWav(c.bytes, "t.wav", &why);
    ASSERT_TRUE(clip) << c.what << ": " << why;
    // A tolerance of one step leaves the decoder free to round or truncate, and at() throws if it
    // returned too few samples.
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(clip->samples.at(i), c.want[i], 1) << c.what << " " << i;
  }
}

TEST(Clip, OtherRatesAreResampled) {
  // 22050 Hz: twice as many frames, the new ones halfway between.
  std::string why;
  std::optional<AudioClip> c = decodeWav(wavBytes(1, 1, 22050, 16, le16({0, 1000, 2000, 3000})), "t.wav", &why);
  ASSERT_TRUE(c) << why;
  // Four input frames have three gaps, each gaining one frame: 4 + 3 = 7. Nothing is made up
  // beyond the last input, so frame 6 is 3000 itself.
  ASSERT_EQ(c->frames(), 7u);
  EXPECT_EQ(c->samples[1], 500);
  EXPECT_EQ(c->samples[6], 3000);
  // Stereo keeps its channels apart.
  std::vector<std::int16_t> st{0, 100, 10, 200};
  std::vector<std::int16_t> up = resampleTo44100(st, 2, 22050);
  // Frames (0, 100) and (10, 200) gain (5, 150) between them; interpolating across neighbouring
  // samples instead of frames would mix left with right.
  EXPECT_EQ(up, (std::vector<std::int16_t>{0, 100, 5, 150, 10, 200}));
  EXPECT_NEAR(double(resampleTo44100(std::vector<std::int16_t>(48000, 1), 1, 48000).size()), 44100.0, 1.0);
}

TEST(Clip, BrokenFilesAreRefusedWithTheirName) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* expect;
  };
  std::vector<std::uint8_t> noData = wavBytes(1, 1, 44100, 16, {});
  // With no samples the header is the final eight bytes, so the format and LIST chunks stay whole.
  noData.resize(noData.size() - 8);  // drop the data chunk header
  const Case cases[] = {
      {"junk", {1, 2, 3}, "not a WAV file"},
      {"adpcm", wavBytes(2, 1, 44100, 4, {0, 0}), "unsupported encoding 2"},
      {"12-bit", wavBytes(1, 1, 44100, 12, {0, 0}), "unsupported sample size"},
      {"rate", wavBytes(1, 1, 10, 16, {0, 0}), "unsupported sample rate"},
      {"no data", noData, "no data chunk"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(decodeWav(c.bytes, "assets/Sounds/bad.wav", &why)) << c.what;
    EXPECT_NE(why.find("assets/Sounds/bad.wav: "), std::string::npos) << why;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.what << ": " << why;
  }
  std::string why;
  // Opens with Ogg's capture pattern but is far too short to hold a page header.
  const std::uint8_t notOgg[] = {'O', 'g', 'g', 'S', 0, 1, 2, 3};
  EXPECT_FALSE(decodeOgg(notOgg, "assets/Sounds/bad.ogg", &why));
  EXPECT_NE(why.find("bad.ogg"), std::string::npos);
}

TEST(Clip, TruncatedDataKeepsWhatArrived) {
  std::vector<std::uint8_t> b = wavBytes(1, 1, 44100, 16, le16({1, 2, 3, 4}));
  // The data header still promises 8 bytes while 5 remain; they hold two whole samples, and the
  // odd byte is dropped.
  b.resize(b.size() - 3);  // half of sample 3 and all of sample 4 lost
  std::string why;
  std::optional<AudioClip> c = decodeWav(b, "t.wav", &why);
  ASSERT_TRUE(c) << why;
  EXPECT_EQ(c->samples, (std::vector<std::int16_t>{1, 2}));
}

// Sets up one good and one bad recipe, a WAV and a file of another type. The bad recipe is a tone
// without a frequency.
class ClipResources : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("Sounds/beep.sound.json", R"({"parts": [{"type": "tone", "frequency": 880, "duration": 0.25}]})");
    dir_.write("Sounds/bad.sound.json", R"({"parts": [{"type": "tone", "duration": 0.25}]})");
    AudioClip c;
    // 4410 samples in one channel last 0.1 s.
    c.samples.assign(4410, 1000);
    ASSERT_TRUE(saveWav(c, dir_.root() / "Sounds/tick.wav"));
    dir_.write("Sounds/odd.mp3", "x");
    dir_.use();
  }
  void TearDown() override {
    // Runs while dir_ still exists, so the resource root stops pointing at the folder before it is
    // destroyed.
    Resources::setRoot({});
    Resources::clearCaches();
  }
  testing::TempAssets dir_;
};

TEST_F(ClipResources, LoadsRecipesAndWavsByPathOnce) {
  log::Capture cap;
  ClipPtr beep = AudioClips::load("Sounds/beep");
  ASSERT_TRUE(beep);
  EXPECT_NEAR(beep->length(), 0.25, 1e-6);
  EXPECT_EQ(beep->name, "Sounds/beep");
  // Compares pointers: a second load must hand back the same clip, not an equal copy.
  EXPECT_EQ(AudioClips::load("Sounds/beep"), beep);
  ClipPtr tick = AudioClips::load("Sounds/tick");
  ASSERT_TRUE(tick);
  EXPECT_NEAR(tick->length(), 0.1, 1e-6);
  EXPECT_TRUE(cap.lines().empty());

  EXPECT_FALSE(AudioClips::load("Sounds/bad"));
  EXPECT_FALSE(AudioClips::load("Sounds/bad"));
  EXPECT_FALSE(AudioClips::load("Sounds/none"));
  EXPECT_FALSE(AudioClips::load("Sounds/none"));
  // Four failed loads leave two lines, because a path that failed once is not reported again.
  ASSERT_EQ(cap.lines().size(), 2u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Error);
  EXPECT_NE(cap.lines()[0].text.find("bad.sound.json: parts[0].frequency: missing"), std::string::npos)
      << cap.lines()[0].text;
  EXPECT_NE(cap.lines()[1].text.find("Sounds/none"), std::string::npos);

  std::string why;
  // The file exists, so the refusal must come from its type rather than from a missing file.
  EXPECT_FALSE(loadClipFile(dir_.root() / "Sounds/odd.mp3", &why));
  EXPECT_NE(why.find("not a sound file"), std::string::npos) << why;
}

}  // namespace
}  // namespace engine
