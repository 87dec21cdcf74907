#pragma once
// What the microphone recordings use, registered as managed state beside their registry.

#include <optional>
#include <string>

#include "shell/app.h"

namespace quorvex::app {

// QUORVEX_AUDIO_TIME_SCALE as a factor on the recordings' long chunk cuts: a finite number above
// 0, else 1.
double audio_time_scale(const std::optional<std::string>& setting);

// The runtime, the windows' event sink, the PortAudio microphones, the transcription endpoint (the
// OpenRouter address the settings installed) and the chunk cuts, scaled by `time_scale`.
void register_native_audio(shell::App& app, double time_scale);

}  // namespace quorvex::app
