#pragma once
// The microphone recording sessions by session id. The lock is held for one insertion or removal
// and nothing else.

#include <map>
#include <memory>
#include <string>

#include "support/named_mutex.h"

namespace quorvex::audio {
struct NativeAudioSession;  // native_audio_session.h
}  // namespace quorvex::audio

namespace quorvex::audio {

struct NativeAudioRegistry {
  NamedMutex<std::map<std::string, std::shared_ptr<audio::NativeAudioSession>>> sessions{
      "native audio registry lock poisoned"};
};

}  // namespace quorvex::audio
