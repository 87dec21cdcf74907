#include "audio/native_audio_session.h"

namespace quorvex::audio {

void NativeAudioSession::end_capture() {
  std::lock_guard<std::mutex> lock(ending_);
  stream.reset();  // no callback runs once it is gone
  if (pump) pump->finish();
}

NativeAudioSession::~NativeAudioSession() { end_capture(); }

}  // namespace quorvex::audio
