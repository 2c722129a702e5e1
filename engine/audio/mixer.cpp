/*
 * Mixes up to kVoices clips into interleaved stereo floats. play fills a slot and returns an id
 * made of slot and generation, which the setters look up through find. Volume, pan and group
 * levels combine into a target gain per side, and retarget ramps towards it so that changes do not
 * click. A device moves the voices on with render, which makes sound, or advance, which only
 * passes time. mutex_ guards voices and groups between those calls and the game's; helpers such as
 * find, retarget and release assume it is held.
 */
#include "engine/audio/mixer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace engine {

namespace {
// At 44100 Hz this is about 1.5 ms, a short fade that softens the click of a stopped voice.
constexpr int kReleaseFrames = 64;
// Bounds the walk up the parents, because addGroup can put an existing group under one of its own
// children.
constexpr int kMaxGroupDepth = 16;
}  // namespace

// The negated comparison sends NaN to silence along with anything at or below kSilentDb. Within
// the limits, 0 dB gives 1 and -20 dB gives 0.1.
float decibelsToGain(float dB) {
  if (!(dB > Mixer::kSilentDb)) return 0.0f;
  return std::pow(10.0f, std::min(dB, Mixer::kMaxDb) / 20.0f);
}

Mixer::Mixer() : voices_(kVoices) {
  groups_.push_back({"Master", "", "MasterVolume", 0.0f});
  groups_.push_back({"Music", "Master", "MusicVolume", 0.0f});
  groups_.push_back({"Sound", "Master", "SoundVolume", 0.0f});
}

Mixer::~Mixer() = default;

// ---- groups ----

bool Mixer::addGroup(const std::string& name, const std::string& parent, const std::string& parameter) {
  std::lock_guard lock(mutex_);
  if (name.empty()) return false;
  if (!parent.empty() && parent != name) {
    bool found = false;
    for (auto& g : groups_) found = found || g.name == parent;
    if (!found) return false;
  }
  for (auto& g : groups_) {
    // Adding a known name again changes its parent and parameter but keeps its level; sounding
    // voices ramp to the new gain.
    if (g.name == name) {
      g.parent = parent == name ? "" : parent;
      g.parameter = parameter;
      retargetAll();
      return true;
    }
  }
  groups_.push_back({name, parent, parameter, 0.0f});
  return true;
}

bool Mixer::hasGroup(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (auto& g : groups_)
    if (g.name == name) return true;
  return false;
}

bool Mixer::configure(const Json& config, const std::string& label, std::string* error) {
  auto fail = [&](const std::string& where, const std::string& what) {
    if (error) *error = label + ": " + where + ": " + what;
    return false;
  };
  if (!config.is_object()) return fail("(root)", "expected {\"groups\": [...]}");
  for (auto it = config.begin(); it != config.end(); ++it)
    if (it.key() != "groups" && it.key() != "comment") return fail(it.key(), "unknown key (expected groups)");
  const auto git = config.find("groups");
  if (git == config.end() || !git->is_array()) return fail("groups", "expected a list of groups");
  // Entries are gathered in a local list that replaces groups_ only once all have passed, so a bad
  // config leaves the mixer as it was. Checking also happens without the lock, so the audio thread
  // is not held up.
  std::vector<Group> groups{{"Master", "", "MasterVolume", 0.0f}};
  for (size_t i = 0; i < git->size(); ++i) {
    const std::string path = "groups[" + std::to_string(i) + "]";
    const Json& g = (*git)[i];
    if (!g.is_object()) return fail(path, "expected a group object");
    Group out;
    out.parent = "Master";
    for (auto it = g.begin(); it != g.end(); ++it) {
      const std::string& k = it.key();
      if (k == "comment") continue;
      if (k == "name" || k == "parent" || k == "parameter") {
        if (!it->is_string()) return fail(path + "." + k, "expected a text");
        (k == "name" ? out.name : k == "parent" ? out.parent : out.parameter) = it->get<std::string>();
      } else if (k == "volume") {
        if (!it->is_number()) return fail(path + ".volume", "expected decibels");
        out.dB = std::clamp(it->get<float>(), kSilentDb, kMaxDb);
      } else {
        return fail(path + "." + k, "unknown key (expected name, parent, parameter, volume)");
      }
    }
    if (out.name.empty()) return fail(path + ".name", "missing");
    // Master is already in the list, so an entry for it only adjusts level and parameter; its
    // parent is ignored.
    if (out.name == "Master") {
      groups[0].parameter = out.parameter.empty() ? groups[0].parameter : out.parameter;
      groups[0].dB = out.dB;
      continue;
    }
    // Only earlier entries are in the list, so a group cannot name itself or a later one as
    // parent, and the configured tree has no cycle.
    bool parentKnown = false;
    for (auto& e : groups) {
      if (e.name == out.name) return fail(path + ".name", "a second group named \"" + out.name + "\"");
      parentKnown = parentKnown || e.name == out.parent;
    }
    if (!parentKnown) return fail(path + ".parent", "unknown group \"" + out.parent + "\" (parents come first)");
    groups.push_back(std::move(out));
  }
  std::lock_guard lock(mutex_);
  // Drops groups added before and levels set through setParameter. Voices keep playing, and those
  // whose group is gone take Master's gain.
  groups_ = std::move(groups);
  retargetAll();
  return true;
}

bool Mixer::setParameter(std::string_view name, float dB) {
  std::lock_guard lock(mutex_);
  bool found = false;
  // Several groups may share a parameter, and all of them change; parameter() reports the first
  // match.
  for (auto& g : groups_) {
    if (!g.parameter.empty() && g.parameter == name) {
      g.dB = std::isnan(dB) ? 0.0f : std::clamp(dB, kSilentDb, kMaxDb);
      found = true;
    }
  }
  if (found) retargetAll();
  return found;
}

std::optional<float> Mixer::parameter(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (auto& g : groups_)
    if (!g.parameter.empty() && g.parameter == name) return g.dB;
  return std::nullopt;
}

float Mixer::groupGain(std::string_view group) const {
  std::lock_guard lock(mutex_);
  return groupGainLocked(group);
}

float Mixer::groupGainLocked(std::string_view group, int depth) const {
  if (depth > kMaxGroupDepth) return 1.0f;
  if (group.empty()) group = "Master";
  // Gains multiply up to the root: 0.5 under a parent at 0.5 gives 0.25. An unknown name takes
  // Master's gain.
  for (auto& g : groups_)
    if (g.name == group) {
      const float own = decibelsToGain(g.dB);
      return g.parent.empty() ? own : own * groupGainLocked(g.parent, depth + 1);
    }
  return groupGainLocked("Master", depth + 1);
}

// ---- voices ----

Mixer::Voice* Mixer::find(VoiceId id) {
  // A reused slot gets a new generation, so an old id finds nothing instead of steering another
  // sound. A releasing voice counts as gone too, which keeps the setters from disturbing its fade.
  if (!id.valid() || id.slot >= voices_.size()) return nullptr;
  Voice& v = voices_[id.slot];
  return v.active && !v.releasing && v.generation == id.generation ? &v : nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId id) const { return const_cast<Mixer*>(this)->find(id); }

void Mixer::targets(const Voice& v, float& l, float& r) const {
  const float base = v.params.volume * groupGainLocked(v.params.group);
  // Panning only turns the far side down: 0 leaves both sides at base, 0.5 gives half of base on
  // the left and all of it on the right.
  const float pan = v.params.pan;
  l = base * std::min(1.0f, 1.0f - pan);
  r = base * std::min(1.0f, 1.0f + pan);
}

void Mixer::retarget(Voice& v, bool immediate) {
  // retargetAll reaches fading voices too, and a new target would bring them back.
  if (v.releasing) return;
  targets(v, v.targetL, v.targetR);
  if (immediate) {
    v.gainL = v.targetL;
    v.gainR = v.targetR;
    v.rampLeft = 0;
  } else if (v.targetL != v.gainL || v.targetR != v.gainR) {
    // Starts from the present gain, so a change in mid-ramp causes no jump.
    v.stepL = (v.targetL - v.gainL) / kRampFrames;
    v.stepR = (v.targetR - v.gainR) / kRampFrames;
    v.rampLeft = kRampFrames;
  }
}

void Mixer::retargetAll() {
  for (Voice& v : voices_)
    if (v.active) retarget(v, false);
}

void Mixer::release(Voice& v) {
  v.releasing = true;
  v.targetL = v.targetR = 0.0f;
  v.stepL = -v.gainL / kReleaseFrames;
  v.stepR = -v.gainR / kReleaseFrames;
  v.rampLeft = kReleaseFrames;
}

VoiceId Mixer::play(ClipPtr clip, const PlayParams& params) {
  // Later code wraps positions by the frame count and reads one or two samples per frame, so other
  // clips are refused with an empty id.
  if (!clip || clip->frames() == 0 || clip->channels < 1 || clip->channels > 2) return {};
  std::lock_guard lock(mutex_);
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.active) {
      slot = &v;
      break;
    }
  if (!slot)
    for (Voice& v : voices_)
      if (v.releasing) {
        slot = &v;
        break;
      }
  if (!slot) {
    // With no slot free or fading, the oldest voice that does not loop gives way: of starts 7, 9
    // and 12, 7 is cut off. Looping voices are not taken.
    for (Voice& v : voices_)
      if (!v.params.loop && (!slot || v.started < slot->started)) slot = &v;
    if (!slot) {
      log::debug("audio: every voice is looping; \"" + clip->name + "\" does not play");
      return {};
    }
  }
  Voice& v = *slot;
  v = Voice();
  v.clip = std::move(clip);
  v.params = params;
  v.params.volume = std::isnan(params.volume) ? 1.0f : std::clamp(params.volume, 0.0f, 4.0f);
  v.params.pitch = std::isnan(params.pitch) ? 1.0f : std::clamp(params.pitch, 0.01f, 8.0f);
  v.params.pan = std::isnan(params.pan) ? 0.0f : std::clamp(params.pan, -1.0f, 1.0f);
  if (!v.params.group.empty()) {
    bool known = false;
    for (auto& g : groups_) known = known || g.name == v.params.group;
    if (!known) {
      if (std::find(warnedGroups_.begin(), warnedGroups_.end(), v.params.group) == warnedGroups_.end()) {
        warnedGroups_.push_back(v.params.group);
        log::warn("audio: unknown mixer group \"" + v.params.group + "\"; playing on Master");
      }
      v.params.group.clear();
    }
  }
  v.active = true;
  v.started = ++playCount_;
  // Skips 0 when the counter wraps, so no voice is given generation 0.
  if (nextGeneration_ == 0) nextGeneration_ = 1;
  v.generation = nextGeneration_++;
  // The gain is set at once; ramping up from zero would dull the start of the sound.
  retarget(v, true);
  return {std::uint32_t(slot - voices_.data()), v.generation};
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) release(*v);
}

void Mixer::stopAll() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.active && !v.releasing) release(v);
}

bool Mixer::playing(VoiceId id) const {
  std::lock_guard lock(mutex_);
  return find(id) != nullptr;
}

void Mixer::setVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) {
    v->params.volume = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 4.0f);
    retarget(*v, false);
  }
}

void Mixer::setPitch(VoiceId id, float pitch) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->params.pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.01f, 8.0f);
}

void Mixer::setPan(VoiceId id, float pan) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) {
    v->params.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    retarget(*v, false);
  }
}

void Mixer::setLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->params.loop = loop;
}

double Mixer::position(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = find(id);
  return v ? v->pos / kRate : 0.0;
}

void Mixer::setPosition(VoiceId id, double seconds) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) {
    const double frames = double(v->clip->frames());
    // Seeking stops at the last frame, even for loops: 5 seconds into a 44100-frame clip lands on
    // frame 44099.
    v->pos = std::clamp(std::isnan(seconds) ? 0.0 : seconds * kRate, 0.0, std::max(0.0, frames - 1.0));
  }
}

int Mixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const Voice& v : voices_) n += v.active && !v.releasing;
  return n;
}

void Mixer::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

bool Mixer::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

// ---- output ----

bool Mixer::advanceVoice(Voice& v, double frames) {
  const double n = double(v.clip->frames());
  v.pos += frames * v.params.pitch;
  if (v.pos >= n) {
    if (!v.params.loop) {
      v.active = false;
      v.clip.reset();
      return false;
    }
    // Wraps by remainder, since one call may cover several loops: position 250 in a 100-frame clip
    // becomes 50.
    v.pos = std::fmod(v.pos, n);
  }
  return true;
}

void Mixer::advance(std::int64_t frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (!v.active || (paused_ && !v.params.ignorePause)) continue;
    // Nothing is heard here, so a fade-out ends at once and, below, ramps jump to their target.
    if (v.releasing) {
      v.active = false;
      v.clip.reset();
      continue;
    }
    v.gainL = v.targetL;
    v.gainR = v.targetR;
    v.rampLeft = 0;
    advanceVoice(v, double(frames));
  }
}

void Mixer::render(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + std::size_t(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  constexpr float kScale = 1.0f / 32768.0f;
  for (Voice& v : voices_) {
    if (!v.active) continue;
    if (paused_ && !v.params.ignorePause) {
      // A paused voice renders nothing, so its fade could not progress and would hold the slot
      // until resumed.
      if (v.releasing) {
        v.active = false;
        v.clip.reset();
      }
      continue;
    }
    const AudioClip& clip = *v.clip;
    const std::int16_t* s = clip.samples.data();
    const std::size_t n = clip.frames();
    const bool stereo = clip.channels == 2;
    const double step = v.params.pitch;
    const bool loop = v.params.loop;
    for (int i = 0; i < frames; ++i) {
      if (v.pos >= double(n)) {
        if (!loop) {
          v.active = false;
          break;
        }
        v.pos = std::fmod(v.pos, double(n));
      }
      const std::size_t i0 = std::size_t(v.pos);
      const float t = float(v.pos - double(i0));
      std::size_t i1 = i0 + 1;
      // Interpolation at the last frame needs a neighbour: a loop blends into frame 0, otherwise
      // the last frame is held.
      if (i1 >= n) i1 = loop ? 0 : i0;
      float l, r;
      if (stereo) {
        l = float(s[i0 * 2]) + float(s[i1 * 2] - s[i0 * 2]) * t;
        r = float(s[i0 * 2 + 1]) + float(s[i1 * 2 + 1] - s[i0 * 2 + 1]) * t;
      } else {
        l = r = float(s[i0]) + float(s[i1] - s[i0]) * t;
      }
      if (v.rampLeft > 0) {
        v.gainL += v.stepL;
        v.gainR += v.stepR;
        if (--v.rampLeft == 0) {
          // Set exactly, since the summed steps leave a rounding error.
          v.gainL = v.targetL;
          v.gainR = v.targetR;
          if (v.releasing) {
            v.active = false;
            break;
          }
        }
      }
      out[2 * i] += l * v.gainL * kScale;
      out[2 * i + 1] += r * v.gainR * kScale;
      v.pos += step;
    }
    // Let go only after the loop, because s and clip still point into it.
    if (!v.active) v.clip.reset();
  }
}

void Mixer::renderS16(std::int16_t* out, int frames) {
  if (frames <= 0) return;
  // Kept per thread so its capacity is reused and later blocks of the same size allocate nothing.
  thread_local std::vector<float> buf;
  buf.resize(std::size_t(frames) * 2);
  render(buf.data(), frames);
  // render adds voices without a limit, so the sum is clamped here: two at 0.8 make 1.6, written
  // as 32767.
  for (std::size_t i = 0; i < buf.size(); ++i)
    out[i] = std::int16_t(std::lround(std::clamp(buf[i], -1.0f, 1.0f) * 32767.0f));
}

}  // namespace engine
