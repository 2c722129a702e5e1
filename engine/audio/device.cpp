/*
 * Feeds the mixer's output to something that consumes it. The null device turns elapsed time into
 * whole frames and calls advance, while the SDL device has the audio thread call renderS16. Both
 * hold a reference, so the mixer must outlive them.
 */
#include "engine/audio/device.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

namespace engine {

void NullAudioDevice::update(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  // At 0.001 seconds per call 44.1 frames are due: 44 are advanced and 0.1 is kept, so short calls
  // lose no time.
  carry_ += seconds * Mixer::kRate;
  const double whole = std::floor(carry_);
  carry_ -= whole;
  mixer_.advance(std::int64_t(whole));
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(Mixer& mixer, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  // No format changes allowed: SDL converts to whatever the card wants.
  if (Mix_OpenAudioDevice(Mixer::kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    if (error) *error = std::string("cannot open the sound device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(mixer));
  const char* driver = SDL_GetCurrentAudioDriver();
  dev->name_ = std::string("sdl (") + (driver ? driver : "unknown") + ")";
  // Our mixer stands in for SDL_mixer's music stream; its own channels stay unused.
  Mix_AllocateChannels(0);
  Mix_HookMusic(&SdlAudioDevice::callback, dev.get());
  return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
  // Unhooked first, so the audio thread no longer calls into this object while it is torn down.
  Mix_HookMusic(nullptr, nullptr);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* dev = static_cast<SdlAudioDevice*>(self);
  dev->mixer_.renderS16(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

}  // namespace engine
