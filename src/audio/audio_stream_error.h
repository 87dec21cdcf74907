#pragma once
// The error callback of the microphone's audio input stream, the same for every sample format.

#include <string_view>

namespace quorvex::audio {

// Writes "native audio input stream error: <description>" and a line feed to standard error; the
// stream, the recording and its state are left as they are.
void report_audio_stream_error(std::string_view description);

}  // namespace quorvex::audio
