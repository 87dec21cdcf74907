#include "app/native_audio_setup.h"

#include <memory>

#include "audio/native_audio_recording.h"
#include "audio/portaudio_microphones.h"
#include "llm/provider_settings.h"
#include "ports/event_sink.h"
#include "support/maker_site.h"

namespace quorvex::app {

void register_native_audio(shell::App& app, double time_scale) {
  auto& state = app.state();
  state.manage(std::make_shared<audio::NativeAudioRegistry>());
  auto services = std::make_shared<audio::NativeAudioServices>();
  services->runtime = &app.runtime();
  services->events = state.try_get<ports::EventSink>();
  services->microphones = audio::new_portaudio_microphones();
  services->transcription = audio::TranscriptionService{
      audio::default_transcription_url(llm::provider_endpoints().openrouter_chat_completions_url),
      std::string(kMakerSiteAddress)};
  services->rules = audio::ChunkCutRules{}.scaled(time_scale);
  state.manage(std::move(services));
}

}  // namespace quorvex::app
