#pragma once
// The microphone recording sessions by session id.

#include <map>
#include <memory>
#include <string>

#include "support/named_mutex.h"

namespace quorvex::audio {
struct NativeAudioSession;  // a running capture (the audio recorder's)
}  // namespace quorvex::audio

namespace quorvex::audio {

struct NativeAudioRegistry {
  NamedMutex<std::map<std::string, std::shared_ptr<audio::NativeAudioSession>>> sessions{
      "native audio registry lock poisoned"};
};

}  // namespace quorvex::audio
