#pragma once
// What the microphone recordings use, registered as managed state beside their registry.

#include "shell/app.h"

namespace quorvex::app {

// The runtime, the windows' event sink, the PortAudio microphones, the transcription endpoint (the
// OpenRouter address the settings installed) and the chunk cuts, scaled by `time_scale`.
void register_native_audio(shell::App& app, double time_scale);

}  // namespace quorvex::app
