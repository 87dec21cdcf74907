#pragma once
// PortAudio, opened at the first recording instead of with the program: a start that records
// nothing loads neither it nor the sound servers' libraries it links (JACK). The header still
// gives every type and constant; the functions the microphone calls are taken into this table.

#include <portaudio.h>

#include <string>

#include "support/result.h"
#include "support/shared_library.h"

namespace quorvex::audio {

// The name the dynamic loader looks PortAudio up by (its ABI's soname).
inline constexpr const char* kPortAudioSoname = "libportaudio.so.2";

struct PortAudioLibrary {
  // Opens the library `soname` names and takes every function below; the error names the
  // library and what went wrong. The process's own PortAudio is portaudio_library(); a test may
  // open another name.
  static Result<PortAudioLibrary> open(const std::string& soname);

  SharedLibrary library;

  decltype(&::Pa_Initialize) initialize = nullptr;
  decltype(&::Pa_Terminate) terminate = nullptr;
  decltype(&::Pa_GetErrorText) error_text = nullptr;
  decltype(&::Pa_GetDefaultInputDevice) default_input_device = nullptr;
  decltype(&::Pa_GetDeviceInfo) device_info = nullptr;
  decltype(&::Pa_OpenStream) open_stream = nullptr;
  decltype(&::Pa_SetStreamFinishedCallback) set_stream_finished_callback = nullptr;
  decltype(&::Pa_StartStream) start_stream = nullptr;
  decltype(&::Pa_IsStreamStopped) is_stream_stopped = nullptr;
  decltype(&::Pa_StopStream) stop_stream = nullptr;
  decltype(&::Pa_AbortStream) abort_stream = nullptr;
  decltype(&::Pa_CloseStream) close_stream = nullptr;
};

// The process's PortAudio (kPortAudioSoname), opened by the first call, from whichever thread;
// every later call answers the same table, or the same error when it could not be opened.
const Result<PortAudioLibrary>& portaudio_library();

}  // namespace quorvex::audio
