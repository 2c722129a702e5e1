/*
 * Turns JSON recipes into clips and measures the sound instead of comparing stored samples:
 * dominant frequency for pitch, RMS over a time window for level, spectral centroid for
 * brightness, and peak for limits. Faulty recipes must give no clip and a message with the path to
 * the wrong key. The second half takes the authored sounds through resource lookup, synthesis, a
 * WAV file and back, then holds them to bounds on length, loudness, brightness, attack and decay.
 */
#include "engine/audio/recipe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/assets/resources.hpp"
#include "engine/audio/tests/audio_probe.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

using testing::rmsSeconds;

// Returns an empty clip after recording a failure. EXPECT is used because ASSERT can't appear in a
// function that returns a value, so callers carry on and may fail again on the empty clip.
AudioClip synth(const std::string& json) {
  std::string why;
  auto clip = synthesizeRecipeText(json, "test.sound.json", &why);
  EXPECT_TRUE(clip) << why;
  return clip ? *clip : AudioClip();
}

TEST(Recipe, ToneHasItsFrequencyLengthAndLevel) {
  for (const char* wave : {"sine", "square", "saw", "triangle"}) {
    AudioClip c = synth(std::string(R"({"parts": [{"type": "tone", "wave": ")") + wave +
                        R"(", "frequency": 440, "duration": 0.5, "gain": 0.5}]})");
    EXPECT_EQ(c.channels, 1);
    // 0.5 s at 44100 Hz.
    EXPECT_EQ(c.frames(), 22050u) << wave;
    EXPECT_NEAR(c.length(), 0.5, 1e-9);
    EXPECT_NEAR(testing::dominantFrequency(c.samples), 440.0, 2.0) << wave;
    EXPECT_NEAR(c.peak() / 32767.0, 0.5, 0.06) << wave;
  }
}

TEST(Recipe, SweepGlidesBetweenItsEnds) {
  AudioClip c = synth(R"({"parts": [{"type": "tone", "frequency": {"from": 2000, "to": 250}, "duration": 1}]})");
  const std::span<const std::int16_t> s(c.samples);
  // Exponential by default: f(t) = 2000 * (250 / 2000)^t, so the midpoint is the geometric
  // mean (~707 Hz). Each window is read at its centre.
  const auto expected = [](double t) { return 2000.0 * std::pow(0.125, t); };
  // Half of a 2048-sample window in seconds, about 0.023. The sweep has already moved by then: the
  // first window is expected near 1906 Hz, not 2000, and the last near 262 Hz, not 250.
  const double half = 1024.0 / 44100.0;
  EXPECT_NEAR(testing::dominantFrequency(s.subspan(0, 2048)), expected(half), 40.0);
  // Starting 1024 samples early centres the window on 0.5 s.
  EXPECT_NEAR(testing::dominantFrequency(s.subspan(22050 - 1024, 2048)), 707.0, 30.0);
  EXPECT_NEAR(testing::dominantFrequency(s.subspan(44100 - 2048, 2048)), expected(1.0 - half), 25.0);
  AudioClip lin = synth(
      R"({"parts": [{"type": "tone", "frequency": {"from": 2000, "to": 250, "curve": "linear"}, "duration": 1}]})");
  // A linear sweep passes the arithmetic mean halfway, (2000 + 250) / 2 = 1125, which tells it
  // apart from the exponential 707.
  EXPECT_NEAR(testing::dominantFrequency(std::span<const std::int16_t>(lin.samples).subspan(22050 - 1024, 2048)),
              1125.0, 40.0);
}

TEST(Recipe, EnvelopeShapesTheLevelInTime) {
  // Attack 0.1 to full, decay 0.1 to 0.5, hold, release the last 0.2 s.
  AudioClip c = synth(R"({"parts": [{"type": "tone", "frequency": 1000, "duration": 1,
      "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.2}}]})");
  // RMS of a full-scale sine, about 0.707; the levels below are fractions of it.
  const double full = 1.0 / std::sqrt(2.0);
  EXPECT_NEAR(rmsSeconds(c.samples, 0.045, 0.055), full * 0.5, 0.03);  // halfway up
  EXPECT_NEAR(rmsSeconds(c.samples, 0.095, 0.1), full, 0.04);
  EXPECT_NEAR(rmsSeconds(c.samples, 0.3, 0.7), full * 0.5, 0.01);       // sustain
  // The release runs from 0.8 s to 1.0 s, so at 0.9 s the sustain level of 0.5 has halved to 0.25.
  EXPECT_NEAR(rmsSeconds(c.samples, 0.895, 0.905), full * 0.25, 0.02);  // halfway down
  EXPECT_LT(std::abs(c.samples.back()), 200);
}

TEST(Recipe, PartsStartLateAndLayer) {
  AudioClip c = synth(R"({"parts": [
      {"type": "tone", "frequency": 300, "duration": 0.2},
      {"type": "tone", "frequency": 3000, "start": 0.5, "duration": 0.2}]})");
  // The mix lasts until its latest part ends: 0.5 + 0.2.
  EXPECT_NEAR(c.length(), 0.7, 1e-4);
  EXPECT_EQ(rmsSeconds(c.samples, 0.21, 0.49), 0.0);  // the gap is silent
  const std::span<const std::int16_t> s(c.samples);
  // The 4096 samples cover about 0.55 s to 0.64 s, well inside the second tone.
  EXPECT_NEAR(testing::dominantFrequency(s.subspan(size_t(0.55 * 44100), 4096)), 3000.0, 15.0);
  // A set duration cuts or pads the mix.
  AudioClip cut = synth(R"({"duration": 0.1, "parts": [{"type": "tone", "frequency": 300, "duration": 0.2}]})");
  // The tone would last 0.2 s, but the recipe's own duration wins and leaves 0.1 s.
  EXPECT_EQ(cut.frames(), 4410u);
}

TEST(Recipe, NoiseIsSeededAndColoured) {
  const std::string base = R"({"seed": 7, "parts": [{"type": "noise", "color": "COLOUR", "duration": 1}]})";
  auto make = [&](const std::string& colour, const std::string& seed = "7") {
    std::string j = base;
    j.replace(j.find("COLOUR"), 6, colour);
    // Replaces the first 7 in the text, which is the seed as long as no earlier digit is added to
    // the recipe.
    j.replace(j.find("7"), 1, seed);
    return synth(j);
  };
  AudioClip a = make("white"), b = make("white"), other = make("white", "8");
  // The same seed must give the same samples exactly, so a recipe sounds alike on each synthesis.
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_NE(a.samples, other.samples);
  // Brighter to darker: white > pink > brown.
  const double w = testing::spectralCentroid(a.samples);
  const double p = testing::spectralCentroid(make("pink").samples);
  const double br = testing::spectralCentroid(make("brown").samples);
  // A flat spectrum up to 22050 Hz has its centre near 11025, so 9000 leaves room for chance.
  EXPECT_GT(w, 9000.0);
  EXPECT_LT(p, w * 0.6);
  EXPECT_LT(br, p * 0.6);
}

TEST(Recipe, AddingAPartLeavesTheOthersNoiseAlone) {
  AudioClip one = synth(R"({"parts": [{"type": "noise", "duration": 0.2}]})");
  AudioClip two = synth(R"({"parts": [{"type": "noise", "duration": 0.2},
                                      {"type": "tone", "frequency": 100, "start": 0.5, "duration": 0.1}]})");
  ASSERT_GE(two.samples.size(), one.samples.size());
  // The tone begins at 0.5 s, long after the noise has ended, so the first 0.2 s must match sample
  // for sample. A random sequence that depended on the number of parts would fail here.
  EXPECT_TRUE(std::equal(one.samples.begin(), one.samples.end(), two.samples.begin()));
}

TEST(Recipe, FiltersRemoveTheirSideOfTheSpectrum) {
  // The filter text is spliced into the noise part and so brings its own leading comma; an empty
  // string leaves the noise unfiltered.
  const auto centroid = [&](const std::string& filter) {
    return testing::spectralCentroid(synth(R"({"parts": [{"type": "noise", "duration": 1)" + filter + "}]}").samples);
  };
  const double open = centroid("");
  const double lp = centroid(R"(, "lowpass": 500)");
  const double lp4 = centroid(R"(, "lowpass": 500, "order": 4)");
  const double hp = centroid(R"(, "highpass": 8000)");
  EXPECT_LT(lp, open * 0.5);
  // A higher order cuts more steeply above the same 500 Hz, leaving less treble to pull the
  // centroid up.
  EXPECT_LT(lp4, lp);
  EXPECT_GT(hp, open);
  // A swept cutoff darkens the sound as it goes.
  AudioClip sw = synth(R"({"parts": [{"type": "noise", "duration": 1, "lowpass": {"from": 12000, "to": 200}}]})");
  const std::span<const std::int16_t> s(sw.samples);
  // Compares the first and last 8192 samples, about 0.19 s at either end of the sweep.
  EXPECT_GT(testing::spectralCentroid(s.subspan(0, 8192)), 3.0 * testing::spectralCentroid(s.subspan(44100 - 8192)));
}

TEST(Recipe, GainNormalizeAndTheFinalLimit) {
  AudioClip loud = synth(R"({"parts": [{"type": "tone", "frequency": 200, "duration": 0.2, "gain": 4}]})");
  EXPECT_EQ(loud.peak(), 32767);  // clamped, never wrapped around
  // The limit is symmetric, so the lowest sample is -32767 although 16 bits could hold -32768.
  for (auto s : loud.samples) EXPECT_GE(s, -32767);
  AudioClip norm =
      synth(R"({"normalize": 0.5, "parts": [{"type": "tone", "frequency": 200, "duration": 0.2, "gain": 4}]})");
  // Normalizing sets the final peak whatever the part's gain: 0.5 * 32767 is about 16384, even
  // with a gain of 4.
  EXPECT_NEAR(norm.peak(), 16384, 3);
  AudioClip quiet = synth(R"({"gain": 0.25, "parts": [{"type": "tone", "frequency": 200, "duration": 0.2}]})");
  EXPECT_NEAR(quiet.peak(), 8192, 40);
  // Drive saturates toward full scale without passing it.
  AudioClip driven =
      synth(R"({"parts": [{"type": "tone", "frequency": 200, "duration": 0.2, "gain": 0.9, "drive": 8}]})");
  // A plain sine at 0.9 has an RMS of about 0.64. Drive flattens its tops toward a square shape,
  // which lifts the RMS above 0.8 while the peak stays within the limit.
  EXPECT_GT(testing::rmsSeconds(driven.samples, 0.02, 0.18), 0.8);
  EXPECT_LE(driven.peak(), 32767);
}

TEST(Recipe, CrackleIsSparseClicks) {
  AudioClip c = synth(R"({"parts": [{"type": "crackle", "rate": 20, "decay": 0.003, "duration": 2}]})");
  // About forty clicks: most 10 ms windows are nearly silent, a few are loud.
  int quiet = 0, loud = 0;
  // Splits the 2 s into 200 windows of 10 ms. Forty clicks that fell into separate windows would
  // leave 160 quiet; the limits of 120 and 15 allow for clicks that spill over, bunch together or
  // are weak.
  for (int w = 0; w < 200; ++w) {
    const double r = testing::rmsSeconds(c.samples, w * 0.01, (w + 1) * 0.01);
    if (r < 0.01) ++quiet;
    if (r > 0.05) ++loud;
  }
  EXPECT_GT(quiet, 120);
  EXPECT_GT(loud, 15);
}

TEST(Recipe, GroupsShareAnEnvelopeAndFilter) {
  AudioClip c = synth(R"({"parts": [{"type": "group", "envelope": {"release": 0.5},
      "parts": [{"type": "tone", "frequency": 500, "duration": 1}, {"type": "tone", "frequency": 700, "duration": 1}]}]})");
  EXPECT_NEAR(c.length(), 1.0, 1e-4);  // a group lasts as long as its parts
  // The group's envelope is timed over the combined length of its parts, so the release begins at
  // 0.5 s: the early window is at full level and the last tenth is nearly gone.
  EXPECT_GT(testing::rmsSeconds(c.samples, 0.2, 0.4), 3.0 * testing::rmsSeconds(c.samples, 0.9, 1.0));
}

TEST(Recipe, ProblemsNameTheFileAndKeyPath) {
  struct Case {
    std::string json;
    std::string expect;
  };
  // Nested parts repeat the path, as in parts[0].parts[0]. The length limit counts the start as
  // well, so 29 + 2 = 31 s is refused, and an order of 2.5 is an error rather than being rounded.
  // The last text breaks on its second line to check the reported line number.
  const Case cases[] = {
      {R"({"parts": []})", "test.sound.json: parts: expected a non-empty list"},
      {R"({"prts": []})", "test.sound.json: prts: unknown key"},
      {R"({"parts": [{"type": "beep", "duration": 1}]})", "parts[0].type: expected one of \"noise\""},
      {R"({"parts": [{"type": "noise"}]})", "parts[0].duration: missing"},
      {R"({"parts": [{"type": "noise", "duration": 1, "colour": "pink"}]})", "parts[0].colour: unknown key"},
      {R"({"parts": [{"type": "tone", "duration": 1}]})", "parts[0].frequency: missing"},
      {R"({"parts": [{"type": "tone", "duration": 1, "frequency": 30000}]})",
       "parts[0].frequency: number out of range"},
      {R"({"parts": [{"type": "tone", "duration": 1, "frequency": {"from": 100}}]})",
       "parts[0].frequency: a sweep needs \"from\" and \"to\""},
      {R"({"parts": [{"type": "tone", "wave": "sine", "duty": 0.2, "duration": 1, "frequency": 100}]})",
       "parts[0].duty: only a square wave"},
      {R"({"parts": [{"type": "noise", "duration": 1, "envelope": {"atack": 0.1}}]})",
       "parts[0].envelope.atack: unknown key"},
      {R"({"parts": [{"type": "noise", "duration": 1, "envelope": {"sustain": 2}}]})",
       "parts[0].envelope.sustain: number out of range [0, 1]"},
      {R"({"parts": [{"type": "noise", "duration": 1, "order": 2.5}]})", "parts[0].order: expected 1, 2, 3 or 4"},
      {R"({"parts": [{"type": "group", "parts": [{"type": "noise", "duration": 1, "lowpass": "low"}]}]})",
       "parts[0].parts[0].lowpass: expected a number or"},
      {R"({"parts": [{"type": "noise", "start": 29, "duration": 2}]})", "parts[0]: ends after 30 s"},
      {R"({"parts": [{"type": "crackle", "duration": 1}]})", "parts[0].rate: missing"},
      {R"({"normalize": 0, "parts": [{"type": "noise", "duration": 1}]})", "normalize: must be above 0"},
      {"{\"parts\": [\n{]}", "test.sound.json: parse error at line 2"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(synthesizeRecipeText(c.json, "test.sound.json", &why)) << c.expect;
    // Looks for the text anywhere in the message, so the wording around it may change without
    // breaking the case.
    EXPECT_NE(why.find(c.expect), std::string::npos) << "wanted: " << c.expect << "\n got: " << why;
  }
}

// ---- the authored sounds ----

struct Expect {
  // Resource path without an extension. It must begin with the folder name Sounds/, whose seven
  // characters are cut off to name the WAV.
  const char* path;
  // Bounds in seconds, both inclusive.
  double minLength, maxLength;
  double minCentroid, maxCentroid;  // Hz
  double maxAttack;                 // seconds until the level first reaches 90 % of the peak
};

// Holds no state; it exists to hand one Expect to each run of the test.
class AuthoredSound : public ::testing::TestWithParam<Expect> {};

TEST_P(AuthoredSound, RendersToAWavFileThatSoundsLikeItsName) {
  const Expect& e = GetParam();
  // The root is shared by the whole program, so one set by an earlier test is cleared before the
  // lookup.
  Resources::setRoot({});
  const auto file = Resources::find(e.path, AssetKind::Sound);
  ASSERT_FALSE(file.empty()) << e.path;
  std::string why;
  std::optional<AudioClip> clip = loadClipFile(file, &why);
  ASSERT_TRUE(clip) << why;

  // Through a WAV file and back, as a person would listen to it.
  testing::TempAssets out;
  const auto wav = out.root() / (std::string(e.path).substr(7) + ".wav");
  ASSERT_TRUE(saveWav(*clip, wav, &why)) << why;
  std::optional<AudioClip> back = loadClipFile(wav, &why);
  ASSERT_TRUE(back) << why;
  // Exact equality means that the figures measured below hold for the synthesized clip as well as
  // for the file.
  ASSERT_EQ(back->samples, clip->samples);

  const std::span<const std::int16_t> s(back->samples);
  EXPECT_GE(back->length(), e.minLength) << e.path;
  EXPECT_LE(back->length(), e.maxLength) << e.path;
  EXPECT_GT(back->peak(), 20000) << e.path << " is too quiet";
  std::size_t clipped = 0;
  // Widening to int first lets abs take -32768, which has no positive counterpart in 16 bits.
  for (auto v : s) clipped += std::abs(int(v)) >= 32767;
  EXPECT_LE(clipped, 0u) << e.path << " clips";
  const double centroid = testing::spectralCentroid(s);
  EXPECT_GE(centroid, e.minCentroid) << e.path;
  EXPECT_LE(centroid, e.maxCentroid) << e.path;
  // The attack index counts samples, so dividing by 44100 gives seconds for a one-channel clip.
  EXPECT_LE(double(testing::attackIndex(s)) / 44100.0, e.maxAttack) << e.path;
  // Each one dies away: the last tenth is far quieter than the loudest tenth.
  double loudest = 0;
  // Multiplying before dividing makes the ten slices meet without gaps and the last one end
  // exactly at the final sample.
  for (int k = 0; k < 10; ++k) loudest = std::max(loudest, testing::rms(s, s.size() * k / 10, s.size() * (k + 1) / 10));
  // With no end given, rms runs to the end of the clip. A fifth of the loudest slice is about 14
  // dB down.
  EXPECT_LT(testing::rms(s, s.size() * 9 / 10), loudest * 0.2) << e.path;
  // Prints the measured values, which helps in choosing bounds when a sound is changed. Dividing
  // by 44.1 gives milliseconds.
  std::printf("%-22s %.2f s  peak %5d  centroid %6.0f Hz  attack %.1f ms\n", e.path, back->length(), back->peak(),
              centroid, double(testing::attackIndex(s)) / 44.1);
}

// The values follow the field order of Expect: the explosion must last 1.2 to 2.5 s, have its
// centroid between 80 and 900 Hz and come near its peak within 30 ms. A new sound needs a row here
// to be checked.
INSTANTIATE_TEST_SUITE_P(Sounds, AuthoredSound,
                         ::testing::Values(
                             // A long, dark, fast-starting blast.
                             Expect{"Sounds/explosion", 1.2, 2.5, 80, 900, 0.03},
                             // Short and sharp, brighter than the blast.
                             Expect{"Sounds/gunshot", 0.2, 0.7, 400, 5000, 0.005},
                             // A short dull thud.
                             Expect{"Sounds/hit", 0.1, 0.4, 60, 700, 0.02},
                             // Bright and glittering.
                             Expect{"Sounds/glassBreak", 0.6, 1.5, 3000, 12000, 0.02},
                             // A zap that sits in the middle.
                             Expect{"Sounds/laser", 0.15, 0.5, 300, 4000, 0.02}),
                         // Named by the sound's file name, e.g. ".../explosion".
                         [](const ::testing::TestParamInfo<Expect>& c) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the folder and its slash are removed. File names must also
                           // differ from one another, as duplicate test names are rejected.
                           const std::string path = c.param.path;
                           return path.substr(path.rfind('/') + 1);
                         });

}  // namespace
}  // namespace engine
