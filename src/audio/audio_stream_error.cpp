#include "audio/audio_stream_error.h"

#include <cstdio>
#include <string>

namespace quorvex::audio {

void report_audio_stream_error(std::string_view description) {
  const std::string line = "native audio input stream error: " + std::string(description) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quorvex::audio
