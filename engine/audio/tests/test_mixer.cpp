/*
 * Plays clips of constant level through the mixer, so that an expected output is a plain product
 * of clip level, volume, pan and group gain. Tests that listen call render, which fills
 * interleaved stereo floats, while tests about timing move the voices on through a null device or
 * advance and look at positions. Both ways consume clip time, so the order of calls within a test
 * matters. Gain changes glide over kRampFrames, which is why several tests render that many frames
 * before they measure. The last test renders on a second thread while the first plays and stops
 * voices.
 */
#include "engine/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/audio/device.hpp"
#include "engine/audio/tests/audio_probe.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

// The default value of 16384 comes out as 0.5, so a voice at volume 0.5 reads 0.25. The sample
// count is frames times channels, with part frames cut off.
ClipPtr constantClip(double seconds, std::int16_t value = 16384, int channels = 1) {
  auto c = std::make_shared<AudioClip>();
  c->name = "constant";
  c->channels = channels;
  c->samples.assign(std::size_t(seconds * 44100) * std::size_t(channels), value);
  return c;
}

ClipPtr sineClip(double seconds, double hz) {
  auto c = std::make_shared<AudioClip>();
  c->samples.resize(std::size_t(seconds * 44100));
  for (std::size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = std::int16_t(std::lround(16000 * std::sin(2 * 3.141592653589793 * hz * double(i) / 44100)));
  return c;
}

// Frame i keeps its left sample at 2i and its right one at 2i + 1.
struct Out {
  std::vector<float> lr;
  float l(int i) const { return lr[size_t(2 * i)]; }
  float r(int i) const { return lr[size_t(2 * i + 1)]; }
};

// Rendering also moves the voices forward, so a second call hears what comes next, not the same
// frames again.
Out render(Mixer& m, int frames) {
  Out o;
  o.lr.resize(size_t(frames) * 2);
  m.render(o.lr.data(), frames);
  return o;
}

// Compares with exact zero on purpose: a volume that is off must leave no faint remainder.
bool silent(const Out& o) {
  for (float v : o.lr)
    if (v != 0.0f) return false;
  return true;
}

TEST(Mixer, DecibelsToGain) {
  struct Case {
    float dB, gain;
  };
  // The gain is 10^(dB / 20), so -20 gives 0.1. It stops rising at 20 dB, where 40 also gives 10,
  // and drops to zero at -80, while -79.9 still gives about 0.0001. The small fixed part of the
  // tolerance serves the cases whose expected gain is zero.
  for (const Case& c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-20, 0.1f}, Case{20, 10}, Case{40, 10},
                        Case{-79.9f, 1.0116e-4f}, Case{-80, 0}, Case{-90, 0}, Case{-1e9f, 0}})
    EXPECT_NEAR(decibelsToGain(c.dB), c.gain, c.gain * 1e-3f + 1e-7f) << c.dB;
  EXPECT_EQ(decibelsToGain(std::nanf("")), 0.0f);
}

TEST(Mixer, NullDeviceRunsAClipForItsLength) {
  // The acceptance case: headless, a 0.5 s clip stops after 0.5 s of frames.
  struct Case {
    float pitch;
    double lasts;
  };
  for (const Case& c : {Case{1.0f, 0.5}, Case{2.0f, 0.25}, Case{0.5f, 1.0}}) {
    Mixer m;
    NullAudioDevice dev(m);
    PlayParams p;
    p.pitch = c.pitch;
    VoiceId v = m.play(constantClip(0.5), p);
    ASSERT_TRUE(v.valid());
    double t = 0;
    const double dt = 1.0 / 90.0;
    // Stops at the last step that ends more than 5 ms before the clip does. For the 0.5 s case
    // that is 44 steps, or 0.489 s, and the 0.02 s update afterwards carries it past the end.
    while (t + dt < c.lasts - 0.005) {
      dev.update(dt);
      t += dt;
    }
    EXPECT_TRUE(m.playing(v)) << c.pitch << " at " << t;
    // Position counts seconds of the clip, not of real time, so it runs at t times the pitch, give
    // or take one output frame.
    EXPECT_NEAR(m.position(v), t * c.pitch, 1.0 / 44100 * c.pitch + 1e-9) << c.pitch;
    dev.update(0.02);
    EXPECT_FALSE(m.playing(v)) << c.pitch;
    EXPECT_EQ(m.activeVoices(), 0);
  }
}

TEST(Mixer, LoopingKeepsPlayingAndWraps) {
  Mixer m;
  NullAudioDevice dev(m);
  PlayParams p;
  p.loop = true;
  VoiceId v = m.play(constantClip(0.5), p);
  dev.update(1.3);
  EXPECT_TRUE(m.playing(v));
  // 1.3 s in a 0.5 s loop is two full laps and 0.3 s of the third.
  EXPECT_NEAR(m.position(v), 0.3, 1e-4);
  // Clearing the loop lets the current lap finish: 0.2 s remain, which the next 0.25 s use up.
  m.setLoop(v, false);
  dev.update(0.25);
  EXPECT_FALSE(m.playing(v));
}

TEST(Mixer, VolumePanAndOverlappingCopies) {
  Mixer m;
  ClipPtr clip = constantClip(0.1);  // 0.5 full scale
  struct Case {
    float volume, pan, left, right;
  };
  // Pan lowers the far side and leaves the near side alone: at 0.5 the left falls to 0.5 * (1 -
  // 0.5) = 0.25 while the right stays at 0.5.
  for (const Case& c : {Case{1, 0, 0.5f, 0.5f}, Case{0.5f, 0, 0.25f, 0.25f}, Case{1, -1, 0.5f, 0},
                        Case{1, 0.5f, 0.25f, 0.5f}, Case{1, 1, 0, 0.5f}}) {
    PlayParams p;
    p.volume = c.volume;
    p.pan = c.pan;
    VoiceId v = m.play(clip, p);
    Out o = render(m, 64);
    EXPECT_NEAR(o.l(10), c.left, 1e-4f) << c.volume << " " << c.pan;
    EXPECT_NEAR(o.r(10), c.right, 1e-4f) << c.volume << " " << c.pan;
    m.stop(v);
    // Lets the stopped voice fade out, as its tail would otherwise add to the next case.
    render(m, 256);
  }
  // Two copies of one clip play at once and add up.
  VoiceId a = m.play(clip), b = m.play(clip);
  EXPECT_NE(a, b);
  EXPECT_EQ(m.activeVoices(), 2);
  // Two voices at 0.5 each sum to 1.0.
  EXPECT_NEAR(render(m, 32).l(5), 1.0f, 1e-4f);
}

TEST(Mixer, StereoClipsKeepTheirSides) {
  auto c = std::make_shared<AudioClip>();
  c->channels = 2;
  // One frame per pass: 8192 / 32768 = 0.25 on the left and -0.5 on the right.
  for (int i = 0; i < 1000; ++i) c->samples.insert(c->samples.end(), {8192, -16384});
  Mixer m;
  m.play(c);
  Out o = render(m, 16);
  EXPECT_NEAR(o.l(3), 0.25f, 1e-4f);
  EXPECT_NEAR(o.r(3), -0.5f, 1e-4f);
}

TEST(Mixer, PitchResamplesWhilePlaying) {
  Mixer m;
  PlayParams p;
  p.pitch = 2.0f;
  VoiceId v = m.play(sineClip(1.0, 1000.0), p);
  std::vector<std::int16_t> left;
  // Ten separate calls make the read position carry over from block to block. They use 10 * 1024 *
  // 2 = 20480 of the clip's 44100 frames, and the half-speed pass below takes 5120 more, so the
  // clip doesn't run out.
  for (int block = 0; block < 10; ++block) {
    Out o = render(m, 1024);
    for (int i = 0; i < 1024; ++i) left.push_back(std::int16_t(std::lround(o.l(i) * 32767)));
  }
  EXPECT_NEAR(testing::dominantFrequency(left), 2000.0, 25.0);
  EXPECT_NEAR(m.position(v), 10 * 1024 * 2 / 44100.0, 1e-6);
  m.setPitch(v, 0.5f);
  left.clear();
  for (int block = 0; block < 10; ++block) {
    Out o = render(m, 1024);
    for (int i = 0; i < 1024; ++i) left.push_back(std::int16_t(std::lround(o.l(i) * 32767)));
  }
  EXPECT_NEAR(testing::dominantFrequency(left), 500.0, 10.0);
}

TEST(Mixer, GroupParametersInDecibels) {
  Mixer m;
  // A known parameter at 0 dB returns a value that is zero, whereas an unknown name returns no
  // value.
  EXPECT_EQ(m.parameter("MusicVolume"), 0.0f);
  EXPECT_EQ(m.parameter("SoundVolume"), 0.0f);
  EXPECT_FALSE(m.parameter("Nope"));
  EXPECT_FALSE(m.setParameter("Nope", -10));

  PlayParams sound;
  sound.group = "Sound";
  PlayParams music;
  music.group = "Music";
  ClipPtr clip = constantClip(1.0);
  ASSERT_TRUE(m.setParameter("SoundVolume", -6.0206f));
  m.play(clip, sound);
  m.play(clip, music);
  // The sound voice is halved to 0.25 and the music voice stays at 0.5, so 0.75 in all.
  EXPECT_NEAR(render(m, 16).l(5), 0.25f + 0.5f, 1e-4f);

  // -90 (the game's "off") and anything at or below -80 are exactly silent.
  m.setParameter("SoundVolume", -90);
  m.setParameter("MusicVolume", -80);
  // The gains are still gliding until this many frames have passed, and exact silence can be
  // expected only after that.
  render(m, Mixer::kRampFrames);
  EXPECT_TRUE(silent(render(m, 64)));
  EXPECT_EQ(m.parameter("SoundVolume"), -80.0f);  // clamped

  // The master multiplies every group.
  m.setParameter("SoundVolume", 0);
  m.setParameter("MusicVolume", 0);
  m.setParameter("MasterVolume", -6.0206f);
  render(m, Mixer::kRampFrames);
  // Both groups are back at full, so the master's half gives (0.5 + 0.5) * 0.5. groupGain includes
  // the master's share too.
  EXPECT_NEAR(render(m, 16).l(5), 0.5f, 1e-4f);
  EXPECT_NEAR(m.groupGain("Music"), 0.5f, 1e-4f);
}

TEST(Mixer, UnknownGroupPlaysOnMasterWithOneWarning) {
  log::Capture cap;
  Mixer m;
  PlayParams p;
  p.group = "Voices";
  m.play(constantClip(0.1), p);
  m.play(constantClip(0.1), p);
  EXPECT_EQ(cap.lines().size(), 1u);
  // Both voices are heard in spite of the unknown group: 0.5 + 0.5.
  EXPECT_NEAR(render(m, 8).l(1), 1.0f, 1e-4f);
}

TEST(Mixer, VolumeChangesGlideAndStopsFadeQuickly) {
  Mixer m;
  VoiceId v = m.play(constantClip(1.0));
  render(m, 16);
  m.setVolume(v, 0.0f);
  Out o = render(m, Mixer::kRampFrames + 16);
  // No step larger than one ramp increment, and silence once it is over.
  for (int i = 1; i < Mixer::kRampFrames; ++i)
    EXPECT_LE(std::fabs(o.l(i) - o.l(i - 1)), 0.5f / Mixer::kRampFrames + 1e-6f);
  EXPECT_EQ(o.l(Mixer::kRampFrames + 4), 0.0f);
  // Volume zero silences a voice without ending it, so it can be turned up again.
  EXPECT_TRUE(m.playing(v));

  m.setVolume(v, 1.0f);
  // Brings the voice back to full level, so that the tail after the stop has something to fade
  // from.
  render(m, Mixer::kRampFrames);
  m.stop(v);
  EXPECT_FALSE(m.playing(v));  // at once, though its tail fades out
  Out tail = render(m, 128);
  EXPECT_GT(tail.l(0), 0.4f);
  EXPECT_LT(tail.l(40), tail.l(0));
  // The tail is over within 100 frames, about 2.3 ms, and its slot then counts as free.
  EXPECT_EQ(tail.l(100), 0.0f);
  EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, PauseHoldsVoicesAndNewOnesBeginPaused) {
  Mixer m;
  NullAudioDevice dev(m);
  PlayParams loop;
  loop.loop = true;
  VoiceId a = m.play(constantClip(2.0), loop);
  dev.update(0.5);
  m.setPaused(true);
  PlayParams ui;
  ui.ignorePause = true;
  VoiceId b = m.play(constantClip(2.0));  // started while paused
  VoiceId c = m.play(constantClip(2.0), ui);
  // Only c moves on: a holds its 0.5 s, and b waits at its start until the pause is lifted.
  dev.update(0.7);
  EXPECT_NEAR(m.position(a), 0.5, 1e-4);
  EXPECT_EQ(m.position(b), 0.0);
  EXPECT_NEAR(m.position(c), 0.7, 1e-4);
  EXPECT_TRUE(m.playing(a));
  EXPECT_TRUE(m.playing(b));
  // Only the interface voice is heard.
  EXPECT_NEAR(render(m, 8).l(2), 0.5f, 1e-4f);
  m.setPaused(false);
  dev.update(0.25);
  EXPECT_NEAR(m.position(a), 0.75, 1e-3);
  EXPECT_NEAR(m.position(b), 0.25, 1e-3);
}

TEST(Mixer, FullMixerStealsTheOldestOneShot) {
  Mixer m;
  ClipPtr clip = constantClip(1.0);
  PlayParams loop;
  loop.loop = true;
  VoiceId looping = m.play(clip, loop);  // oldest, but looping: never stolen
  std::vector<VoiceId> ids;
  // Starts at 1 because the loop already holds a voice. The mixer is then exactly full, and ids[0]
  // is its oldest one-shot.
  for (int i = 1; i < Mixer::kVoices; ++i) ids.push_back(m.play(clip));
  EXPECT_EQ(m.activeVoices(), Mixer::kVoices);
  VoiceId extra = m.play(clip);
  ASSERT_TRUE(extra.valid());
  EXPECT_FALSE(m.playing(ids[0]));
  EXPECT_TRUE(m.playing(ids[1]));
  EXPECT_TRUE(m.playing(looping));
  EXPECT_TRUE(m.playing(extra));
  // The stolen id no longer reaches the slot's new voice.
  m.stop(ids[0]);
  EXPECT_TRUE(m.playing(extra));

  Mixer full;
  for (int i = 0; i < Mixer::kVoices; ++i) full.play(clip, loop);
  // With nothing but loops there is no voice to steal, so play returns an invalid id and the loops
  // go on.
  EXPECT_FALSE(full.play(clip).valid());
}

TEST(Mixer, StaleIdsAndEmptyClipsAreHarmless) {
  Mixer m;
  EXPECT_FALSE(m.play(nullptr).valid());
  EXPECT_FALSE(m.play(std::make_shared<AudioClip>()).valid());
  // A default id refers to no voice; the calls below must ignore it or answer with false and zero.
  VoiceId none;
  m.stop(none);
  m.setVolume(none, 1);
  EXPECT_FALSE(m.playing(none));
  EXPECT_EQ(m.position(none), 0.0);
  VoiceId v = m.play(constantClip(0.01));
  // Moves on by a second of frames without producing sound, which ends the 441-frame clip and
  // frees its slot.
  m.advance(44100);
  VoiceId w = m.play(constantClip(1.0));
  EXPECT_EQ(v.slot, w.slot);  // the slot is reused...
  m.stop(v);                  // ...but the old id no longer reaches it
  EXPECT_TRUE(m.playing(w));
}

TEST(Mixer, ConfigureReplacesGroups) {
  Mixer m;
  std::string why;
  ASSERT_TRUE(m.configure(Json::parse(R"({"groups": [
      {"name": "Music", "parameter": "MusicVolume", "volume": -6.0206},
      {"name": "Sound", "parameter": "SoundVolume"},
      {"name": "Guns", "parent": "Sound", "parameter": "GunVolume", "volume": -6.0206}]})"),
                          "MainMixed.mixer.json", &why))
      << why;
  EXPECT_NEAR(m.groupGain("Guns"), 0.5f, 1e-4f);
  m.setParameter("SoundVolume", -6.0206f);
  // Gains multiply up the parent chain: 0.5 for Guns times 0.5 for Sound.
  EXPECT_NEAR(m.groupGain("Guns"), 0.25f, 1e-4f);
  EXPECT_EQ(m.parameter("MusicVolume"), -6.0206f);

  struct Case {
    const char* json;
    const char* expect;
  };
  // Messages give the file, then the path to the offending key with its list index, so an author
  // can find the entry.
  for (const Case& c : {Case{R"({"groups": [{"name": "A", "parent": "B"}]})", "groups[0].parent: unknown group"},
                        Case{R"({"groups": [{"name": "A", "volum": 1}]})", "groups[0].volum: unknown key"},
                        Case{R"({"groups": [{"name": "A"}, {"name": "A"}]})", "groups[1].name: a second group"},
                        Case{R"({"group": []})", "group: unknown key"}}) {
    EXPECT_FALSE(m.configure(Json::parse(c.json), "MainMixed.mixer.json", &why)) << c.json;
    EXPECT_NE(why.find(std::string("MainMixed.mixer.json: ") + c.expect), std::string::npos) << why;
  }
  EXPECT_TRUE(m.hasGroup("Guns"));  // a failed configure changes nothing
}

TEST(Mixer, RendersWhileTheGameThreadPlaysAndStops) {
  Mixer m;
  std::atomic<bool> done{false};
  // The render buffer belongs to this thread; the mixer and the done flag are what the two threads
  // share.
  std::thread audio([&] {
    std::vector<float> buf(512 * 2);
    while (!done) m.render(buf.data(), 512);
  });
  ClipPtr clip = constantClip(0.05);
  for (int i = 0; i < 2000; ++i) {
    VoiceId v = m.play(clip);
    if (i % 3 == 0) m.stop(v);
    // Sweeps the group between 0 and -79 dB, so gain changes also meet a render in progress.
    if (i % 7 == 0) m.setParameter("SoundVolume", float(-(i % 80)));
  }
  // Must come before join, which would otherwise wait forever for the render loop. Joining also
  // keeps the mixer alive until the thread has finished with it.
  done = true;
  audio.join();
  EXPECT_LE(m.activeVoices(), Mixer::kVoices);
}

}  // namespace
}  // namespace engine
