/*
 * Drives AudioSource components through whole scene frames on the null device and checks what the
 * source and the shared mixer report. The fixture writes a half-second tone and a template to a
 * temporary asset folder, and each test builds its own Scene and steps it at a fixed rate. Audio
 * and Resources are global, so the fixture resets them around each test.
 */
#include "engine/audio/audio_source.hpp"

#include <gtest/gtest.h>

#include "engine/assets/resources.hpp"
#include "engine/assets/templates.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/scene.hpp"
#include "testing/temp_folder.hpp"

namespace engine {
namespace {

// One frame is about 0.011 s, so the 0.02 s tolerances below allow for one frame of lag.
constexpr float kFrame = 1.0f / 90.0f;

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Audio::shutdown();
    Audio::init(true);
    dir_.write("Sounds/half.sound.json", R"({"parts": [{"type": "tone", "frequency": 440, "duration": 0.5}]})");
    dir_.write("Sounds/Beep.json", R"({"name": "Beep", "components": [
        {"type": "AudioSource", "clip": "Sounds/half", "volume": 0.8, "group": "Sound"}]})");
    dir_.use();
    // The template names its component by a type string, so the audio types are registered before
    // anything is instantiated.
    TypeRegistrations::add(&registerAudioTypes);
    TypeRegistrations::runAll();
  }
  void TearDown() override {
    Audio::shutdown();
    Resources::setRoot({});
    Resources::clearCaches();
  }
  // Runs frames until `seconds` of frame time have passed.
  void run(Scene& scene, float seconds) {
    // Rounds to whole frames: 0.2 s is 18 frames.
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) scene.frame(kFrame);
  }
  // The clip is set after the component is added, so nothing starts by itself and tests call play
  // when ready. The scene owns the object.
  AudioSource* source(Scene& scene, bool loop = false) {
    GameObject* o = scene.createObject("speaker");
    auto* s = o->addComponent<AudioSource>();
    s->setClip("Sounds/half");
    s->loop = loop;
    return s;
  }
  testing::TempAssets dir_;
};

TEST_F(AudioSourceTest, PlaysForTheClipLengthOnTheFrameClock) {
  Scene scene;
  AudioSource* s = source(scene);
  EXPECT_FALSE(s->isPlaying());  // added before it had a clip: nothing to play on enable
  EXPECT_NEAR(s->clipLength(), 0.5f, 1e-6f);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  run(scene, 0.45f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.45f, 0.02f);
  // Brings the total to 0.55 s, past the 0.5 s clip.
  run(scene, 0.1f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, TimeScaleZeroPausesAndOneResumes) {
  Scene scene;
  AudioSource* s = source(scene, true);
  s->play();
  run(scene, 0.2f);
  const float before = s->time();
  scene.time().setTimeScale(0.0f);
  run(scene, 1.0f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), before, 0.02f);  // at most the frame that noticed the change
  EXPECT_TRUE(Audio::paused());
  scene.time().setTimeScale(1.0f);
  run(scene, 0.2f);
  EXPECT_FALSE(Audio::paused());
  // before is about 0.2, so about 0.4 is expected; fmod covers a wrap at the loop's end.
  EXPECT_NEAR(s->time(), std::fmod(before + 0.2f, 0.5f), 0.03f);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndDisableStopsEverything) {
  Scene scene;
  AudioSource* s = source(scene);
  s->playOneShot(s->clip());
  run(scene, 0.1f);
  s->playOneShot("Sounds/half", 0.5f);
  EXPECT_EQ(s->oneShotsPlaying(), 2);
  EXPECT_EQ(Audio::mixer().activeVoices(), 2);
  // The first shot is now at 0.55 s and over, the second at 0.45 s of its 0.5 s.
  run(scene, 0.45f);
  EXPECT_EQ(s->oneShotsPlaying(), 1);  // the first ended, the second plays on
  s->gameObject().setActive(false);
  EXPECT_EQ(s->oneShotsPlaying(), 0);
  EXPECT_EQ(Audio::mixer().activeVoices(), 0);
}

TEST_F(AudioSourceTest, TemplateSourcePlaysOnAwakeThroughItsGroup) {
  Scene scene;
  // Unlike the sources made by the helper, this one has its clip from the start, so it plays
  // without a call to play.
  GameObject* beep = TemplateLibrary::of(scene).instantiate("Sounds/Beep");
  ASSERT_NE(beep, nullptr);
  AudioSource* s = beep->getComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->volume, 0.8f);
  EXPECT_EQ(s->group, "Sound");
  EXPECT_TRUE(s->isPlaying());
  // Copies of the template overlap on separate voices.
  GameObject* second = TemplateLibrary::of(scene).instantiate("Sounds/Beep");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Audio::mixer().activeVoices(), 2);
  run(scene, 0.6f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Audio::mixer().activeVoices(), 0);
}

TEST_F(AudioSourceTest, SpatialSourcePansAndFadesWithDistance) {
  Scene scene;
  AudioSource* s = source(scene, true);
  s->spatial = true;
  s->panRange = 10.0f;
  s->minDistance = 2.0f;
  s->maxDistance = 12.0f;
  // The listener is 30 units off in z, well past maxDistance, so the sound is audible only if z is
  // left out of the distance.
  Audio::setListener(Vec3(0, 0, -30));
  s->transform().setPosition(Vec3(5, 0, 0));
  s->play();
  // Mix a block by hand: the null device makes no sound of its own.
  std::vector<float> lr(2 * 2048);
  Audio::mixer().render(lr.data(), 2048);
  double left = 0, right = 0;
  for (size_t i = 0; i < 2048; ++i) left += std::fabs(lr[2 * i]), right += std::fabs(lr[2 * i + 1]);
  // x is 5 of a panRange of 10, a pan of 0.5, which halves the left side and leaves the right at
  // full level.
  EXPECT_NEAR(left / right, 0.5, 0.01);  // half way to the right
  // Distance 5 in the x-y plane: 0.7 of the volume.
  EXPECT_NEAR(right / 2048, 0.7 * (2.0 / 3.14159) * (32767.0 / 32768), 0.02);
  s->transform().setPosition(Vec3(20, 0, 0));
  // At 20 units the source is past maxDistance. These frames pass the new volume on and advance
  // the mixer about 4410 samples, far beyond its 256-frame glide, so the block below can be
  // exactly zero.
  run(scene, 0.1f);
  EXPECT_TRUE(s->isPlaying());
  Audio::mixer().render(lr.data(), 2048);
  for (float v : lr) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace engine
