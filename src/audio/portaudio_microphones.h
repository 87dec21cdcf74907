#pragma once
// The microphone through PortAudio. The device list is read afresh for each recording (when no
// other stream is open), so a microphone plugged in after start-up is found.

#include <memory>

#include "audio/microphone_input.h"

namespace quorvex::audio {

std::unique_ptr<MicrophoneSystem> new_portaudio_microphones();

}  // namespace quorvex::audio
