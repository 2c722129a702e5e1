// The sound manager over the shipped sound templates, on the silent device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/resources.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/clip.hpp"
#include "engine/audio/tests/audio_probe.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "framework/AudioConfig.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/SimplePool.hpp"
#include "testing/temp_folder.hpp"

using namespace VelmoFramework;
using engine::GameObject;

namespace {

class AudioTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the audio components are known before any
  // sound template is loaded.
  static void SetUpTestSuite() { engine::registerAudioTypes(); }
  void SetUp() override {
    engine::Resources::setRoot({});
    // The mixer is shared by all tests, so voices or a pause left over from an earlier one would
    // upset the voice counts.
    engine::Audio::mixer().stopAll();
    engine::Audio::setPaused(false);
  }
  void TearDown() override {
    engine::Audio::mixer().stopAll();
    // Sets both groups back to 0 dB, because some tests leave them switched off.
    engine::Audio::mixer().setParameter("MusicVolume", 0.0f);
    engine::Audio::mixer().setParameter("SoundVolume", 0.0f);
  }
  void Run(float seconds, float dt = 0.02f) {
    // The small margin absorbs the rounding error of adding dt repeatedly: 0.3 s at 0.02 must give
    // 15 frames, not 16.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) scene.frame(dt);
  }
  int Voices() const { return engine::Audio::mixer().activeVoices(); }

  engine::Scene scene;
};

}  // namespace

TEST_F(AudioTest, EverySoundHasOneKeptInactiveInstance) {
  // Capturing starts before the manager is built, since that is when the templates load and a
  // missing one would be logged.
  engine::log::Capture log;
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  EXPECT_TRUE(log.texts().empty()) << log.texts().front();
  ASSERT_EQ(audio.dictAudiosource.size(), 12u);
  for (const auto& [id, path] : AudioConfig::dictAudioPaths) {
    engine::AudioSource& source = audio.GetAudioSource(id);
    EXPECT_FALSE(source.gameObject().activeSelf()) << path;
    EXPECT_FALSE(scene.isInStorage(source.gameObject())) << path;
    // The group decides which volume setting applies; SoundVolume would not reach a source in
    // another group.
    EXPECT_EQ(source.group, "Sound") << path;
  }
  EXPECT_EQ(audio.GetAudioSource(SoundID::BulletNavalExplosion).gameObject().name(), "bulletNavalExplosion");
  EXPECT_EQ(Voices(), 0) << "nothing plays at start-up";
}

// Each recipe should sound like its name: blasts are long and dark, hits short, the laser
// a falling tone, the steel hit a ringing one.
TEST_F(AudioTest, EachSoundHasTheCharacterOfItsName) {
  // The limits for one sound: the length in seconds and the spectral centroid, which is the
  // average frequency weighted by strength. A higher centroid means a brighter sound.
  struct Expect {
    SoundID id;
    float minLength, maxLength;
    double minCentroid, maxCentroid;  // Hz
  };
  const std::vector<Expect> table{
      {SoundID::BombExplosion, 1.5f, 3.0f, 0, 900},        {SoundID::FireworkExplosion, 1.0f, 3.0f, 1500, 8000},
      {SoundID::GrenadeExplosion, 0.9f, 2.5f, 0, 1200},    {SoundID::LandmineExplosion, 1.0f, 2.5f, 0, 1000},
      {SoundID::TimeBombExplosion, 1.2f, 3.0f, 0, 1000},   {SoundID::TomahawkExplosion, 1.2f, 3.0f, 0, 1000},
      {SoundID::SteelHit, 0.4f, 1.5f, 1000, 6000},         {SoundID::WallBreak, 0.5f, 1.6f, 150, 2000},
      {SoundID::WoodBreak, 0.3f, 1.2f, 300, 3000},         {SoundID::WallHit, 0.1f, 0.5f, 0, 900},
      {SoundID::BulletNavalExplosion, 1.5f, 3.0f, 0, 900}, {SoundID::LaserShot, 0.1f, 0.5f, 500, 5000},
  };
  // A sound added to the configuration without a row here fails the test instead of going
  // unchecked.
  ASSERT_EQ(table.size(), AudioConfig::dictAudioPaths.size());
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  for (const Expect& e : table) {
    const std::string name(engine::enumName(e.id));
    engine::ClipPtr clip = audio.GetAudioSource(e.id).clip();
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GE(clip->length(), e.minLength) << name;
    EXPECT_LE(clip->length(), e.maxLength) << name;
    EXPECT_GT(clip->peak(), 16000) << name << " is loud enough";
    const double centroid = engine::testing::spectralCentroid(clip->samples);
    EXPECT_GE(centroid, e.minCentroid) << name;
    EXPECT_LE(centroid, e.maxCentroid) << name;
  }
  // The laser falls in pitch; the steel hit still rings after the blow.
  {
    const auto& s = audio.GetAudioSource(SoundID::LaserShot).clip()->samples;
    // Compares the two halves of the clip: the first must have a centroid more than 1.5 times that
    // of the second, for example above 1500 Hz against 1000 Hz.
    const size_t half = s.size() / 2;
    EXPECT_GT(engine::testing::spectralCentroid(std::span(s).first(half)),
              1.5 * engine::testing::spectralCentroid(std::span(s).subspan(half)));
  }
  {
    const auto& s = audio.GetAudioSource(SoundID::SteelHit).clip()->samples;
    // The window from 0.3 s to 0.4 s lies within the clip, as the table requires at least 0.4 s
    // for this sound.
    EXPECT_GT(engine::testing::rmsSeconds(s, 0.3, 0.4), 0.02);
  }
}

TEST_F(AudioTest, ASoundThatMustNotPileUpRestartsItsOneInstance) {
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  engine::AudioSource& kept = audio.GetAudioSource(SoundID::WallBreak);
  // With true as the second argument the kept instance itself plays, so the second call restarts
  // it and there is still one voice.
  audio.PlaySound(SoundID::WallBreak, true);
  audio.PlaySound(SoundID::WallBreak, true);
  EXPECT_EQ(Voices(), 1);
  EXPECT_TRUE(kept.isPlaying());
  EXPECT_TRUE(kept.gameObject().activeSelf()) << "it stays active once played";
  EXPECT_EQ(SimplePool::GetPool(&kept.gameObject()), nullptr) << "no copies";
  // Moves well into the clip, so the check of time() below can tell a restart from playing on,
  // which would read about 0.3 s.
  Run(0.3f);
  audio.PlaySound(SoundID::WallBreak, true);
  EXPECT_EQ(Voices(), 1);
  EXPECT_LT(kept.time(), 0.05f) << "restarted from the beginning";
}

TEST_F(AudioTest, OverlappingCopiesGoBackAfterTheClipInGameTime) {
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  engine::AudioSource& kept = audio.GetAudioSource(SoundID::GrenadeExplosion);
  const float length = kept.clipLength();
  ASSERT_GT(length, 0.5f);
  audio.PlaySound(SoundID::GrenadeExplosion, false);
  // Starts the copies 0.1 s apart, so they fall due at different times and go back to the pool in
  // a known order.
  Run(0.1f);
  audio.PlaySound(SoundID::GrenadeExplosion, false);
  GameObject* first = scene.findRoot("GrenadeExplosion (1)");
  GameObject* second = scene.findRoot("GrenadeExplosion (2)");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_TRUE(second->activeSelf());
  EXPECT_EQ(Voices(), 2);
  EXPECT_FALSE(kept.gameObject().activeSelf()) << "the kept instance only serves as the template";

  // Paused for longer than the clip: the copies wait, as game time stands still.
  scene.time().setTimeScale(0.0f);
  Run(length + 0.5f);
  EXPECT_TRUE(first->activeSelf());
  EXPECT_TRUE(second->activeSelf());
  scene.time().setTimeScale(1.0f);
  // By now the first copy has played for the clip length less 0.2 s and the second for the length
  // less 0.3 s, so both are still out.
  Run(length - 0.3f);
  EXPECT_TRUE(second->activeSelf());
  // Takes the second copy to 0.15 s past the clip length and the first to 0.25 s past it, so both
  // have gone back.
  Run(0.45f);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_FALSE(second->activeSelf());
  EXPECT_EQ(SimplePool::GetPool(&kept.gameObject())->inactive.size(), 2u);
  EXPECT_EQ(Voices(), 0);

  // The pool hands out the copy returned last, which is the second one because it started later.
  audio.PlaySound(SoundID::GrenadeExplosion, false);
  EXPECT_TRUE(second->activeSelf()) << "the copy returned last is reused";
}

TEST_F(AudioTest, MissingSoundsAreReportedAndStaySilent) {
  // Points the asset root at an empty folder, so none of the templates can be found.
  engine::testing::TempAssets empty;
  empty.use();
  engine::log::Capture log;
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  EXPECT_TRUE(audio.dictAudiosource.empty());
  for (const auto& [id, path] : AudioConfig::dictAudioPaths)
    EXPECT_TRUE(log.contains("AudioMgr: no sound template at \"" + std::string(path) + "\"; the sound stays silent"))
        << path;
  audio.PlaySound(SoundID::LaserShot, false);
  audio.PlaySound(SoundID::LaserShot, true);
  audio.StopSound(SoundID::LaserShot);
  audio.PlaySoundLoop(SoundID::SteelHit, 1.0f);
  // Goes past the 1 s timed stop, which must also cope with a sound that does not exist.
  Run(1.1f);
  EXPECT_EQ(Voices(), 0);
  // Asking for the source directly is the one call here that throws; the play and stop calls stay
  // silent.
  EXPECT_THROW(audio.GetAudioSource(SoundID::LaserShot), MissingKeyError);
  engine::Resources::setRoot({});
  // SetUp restores the root before each test but does not clear the caches, so it has to be done
  // here.
  engine::Resources::clearCaches();
}

TEST_F(AudioTest, StopSoundStopsOnlyASoundThatExists) {
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  audio.PlaySound(SoundID::WoodBreak, true);
  audio.StopSound(SoundID::WoodBreak);
  EXPECT_EQ(Voices(), 0);

  // A kept instance someone destroyed: stopping it does nothing, playing makes a new one.
  GameObject* old = &audio.GetAudioSource(SoundID::WallHit).gameObject();
  scene.destroy(old);
  // The frame completes the destruction, leaving the manager with an entry for an object that is
  // gone.
  scene.frame(0.02f);
  audio.StopSound(SoundID::WallHit);
  audio.PlaySound(SoundID::WallHit, true);
  EXPECT_EQ(Voices(), 1);
  EXPECT_TRUE(audio.GetAudioSource(SoundID::WallHit).isPlaying());
}

TEST_F(AudioTest, TimedPlayStopsAfterRealTimeEvenWhilePaused) {
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  engine::AudioSource& kept = audio.GetAudioSource(SoundID::BombExplosion);
  // Looping keeps the clip from ending on its own, so only the timed stop can silence it.
  kept.loop = true;
  // With game time stopped, a timer running on game time would never fire.
  scene.time().setTimeScale(0.0f);
  audio.PlaySoundLoop(SoundID::BombExplosion, 0.5f);
  EXPECT_TRUE(kept.isPlaying());
  Run(0.4f);
  EXPECT_TRUE(kept.isPlaying());
  // Brings the total to 0.6 s of real time, past the 0.5 s that was asked for.
  Run(0.2f);
  EXPECT_FALSE(kept.isPlaying());
}

TEST_F(AudioTest, ATimedStopAfterTheManagerIsGoneIsDropped) {
  engine::AudioSource* kept = nullptr;
  {
    AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
    // The source belongs to the scene, so this pointer stays valid after the manager is destroyed.
    kept = &audio.GetAudioSource(SoundID::BombExplosion);
    kept->loop = true;
    audio.PlaySoundLoop(SoundID::BombExplosion, 0.1f);
  }
  // Passes the 0.1 s deadline. The waiting stop must notice that its manager is gone and do
  // nothing.
  Run(0.3f);
  EXPECT_TRUE(kept->isPlaying()) << "the instance outlives the manager and nothing stopped it";
}

TEST_F(AudioTest, VolumesBelowTheAudibleRangeSwitchTheGroupOff) {
  struct Case {
    float in, out;
  };
  // The limit is inclusive: -50 and anything below it become -90, while -49.9 and values above 0
  // pass through unchanged.
  for (Case c : {Case{-50.0f, -90.0f}, Case{-49.9f, -49.9f}, Case{-80.0f, -90.0f}, Case{0.0f, 0.0f}, Case{6.0f, 6.0f}})
    EXPECT_EQ(AudioMgr::VolumeLevel(c.in), c.out) << c.in;

  engine::Mixer& mixer = engine::Audio::mixer();
  AudioMgr audio(nullptr, scene, &mixer);
  audio.MusicVolume(-49.9f);
  EXPECT_FLOAT_EQ(*mixer.parameter("MusicVolume"), -49.9f);
  EXPECT_GT(mixer.groupGain("Music"), 0.0f);
  audio.MusicVolume(-50.0f);
  // A gain of exactly 0 shows that the mixer treats the -90 level as silence, not just as very
  // quiet.
  EXPECT_EQ(mixer.groupGain("Music"), 0.0f) << "silent";
  audio.SoundVolume(-20.0f);
  EXPECT_FLOAT_EQ(*mixer.parameter("SoundVolume"), -20.0f);
  audio.SoundVolume(-50.0f);
  EXPECT_EQ(mixer.groupGain("Sound"), 0.0f);
  // Switching on sets 0 dB; it does not bring back the -20 used before.
  audio.SoundOn(true);
  EXPECT_FLOAT_EQ(*mixer.parameter("SoundVolume"), 0.0f);
  audio.MusicOn(false);
  EXPECT_EQ(mixer.groupGain("Music"), 0.0f);
  EXPECT_FLOAT_EQ(*mixer.parameter("SoundVolume"), 0.0f) << "the groups are separate";

  engine::log::Capture log;
  // A manager without a mixer reports a volume change in the log and carries on.
  AudioMgr noMixer(nullptr, scene, nullptr);
  noMixer.MusicVolume(-10.0f);
  EXPECT_TRUE(log.contains("AudioMgr: no mixer to set \"MusicVolume\" on"));
}

TEST_F(AudioTest, LoadOperationsReportCompletion) {
  AudioMgr audio(nullptr, scene, &engine::Audio::mixer());
  GameObject* kept = &audio.GetAudioSource(SoundID::SteelHit).gameObject();
  int done = 0;
  // The synchronous load calls back before it returns, and it keeps the instances that already
  // exist.
  audio.LoadAudioSync([&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(&audio.GetAudioSource(SoundID::SteelHit).gameObject(), kept) << "existing instances are kept";

  // The asynchronous load starts a countdown of one for each of the 12 sounds. The callback waits
  // until the count is set to 0, so setting it to 1 does not finish the load.
  audio.LoadAudioAsync([&] { ++done; });
  EXPECT_EQ(audio.MaxObjectLoadAsync(), 12);
  EXPECT_EQ(done, 1);
  audio.MaxObjectLoadAsync(1);
  EXPECT_EQ(done, 1);
  audio.MaxObjectLoadAsync(0);
  EXPECT_EQ(done, 2);
}
