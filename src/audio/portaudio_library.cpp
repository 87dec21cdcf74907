#include "audio/portaudio_library.h"

namespace quorvex::audio {

Result<PortAudioLibrary> PortAudioLibrary::open(const std::string& soname) {
  auto library = SharedLibrary::open(soname);
  if (!library) return Err("the audio library: " + library.error());
  PortAudioLibrary portaudio{std::move(*library)};
  const SharedLibrary& from = portaudio.library;
  for (Status found : {
           from.find("Pa_Initialize", portaudio.initialize),
           from.find("Pa_Terminate", portaudio.terminate),
           from.find("Pa_GetErrorText", portaudio.error_text),
           from.find("Pa_GetDefaultInputDevice", portaudio.default_input_device),
           from.find("Pa_GetDeviceInfo", portaudio.device_info),
           from.find("Pa_OpenStream", portaudio.open_stream),
           from.find("Pa_SetStreamFinishedCallback", portaudio.set_stream_finished_callback),
           from.find("Pa_StartStream", portaudio.start_stream),
           from.find("Pa_IsStreamStopped", portaudio.is_stream_stopped),
           from.find("Pa_StopStream", portaudio.stop_stream),
           from.find("Pa_AbortStream", portaudio.abort_stream),
           from.find("Pa_CloseStream", portaudio.close_stream),
       }) {
    if (!found) return Err("the audio library: " + found.error());
  }
  return portaudio;
}

const Result<PortAudioLibrary>& portaudio_library() {
  // Made once, under the guard the language gives a function's static, and never closed: a thread
  // still in the library at exit (a resolver's, a stream's) must not find its code unmapped.
  static const Result<PortAudioLibrary>* const opened =
      new Result<PortAudioLibrary>(PortAudioLibrary::open(kPortAudioSoname));
  return *opened;
}

}  // namespace quorvex::audio
