#include "commands/system/native_audio_commands.h"

#include <memory>
#include <utility>

#include "audio/native_audio_recording.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "shell/app.h"

namespace quorvex::commands {
namespace {

constexpr const char* kRegistryKey = "registry";
constexpr const char* kServicesKey = "services";

}  // namespace

runtime::Task<void> native_audio_start_recording(shell::InvokeCall call, StartRecordingArgs args) {
  auto registry = take_state<audio::NativeAudioRegistry>(call, kRegistryKey);
  if (reject_on_error(call, registry)) co_return;
  auto services = take_state<audio::NativeAudioServices>(call, kServicesKey);
  if (reject_on_error(call, services)) co_return;
  auto start = [registry = std::move(registry).value(), services = std::move(services).value(),
                args = std::move(args)]() -> Result<OrderedJson> {
    auto started = audio::start_native_audio_recording(*services, *registry, args.api_key, args.model, args.endpoint);
    if (!started.ok()) return Err(started);
    return audio::recording_started_json(*started);
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(start)));
}

void native_audio_abort_recording(shell::InvokeCall& call, const std::string& session_id) {
  auto registry = take_state<audio::NativeAudioRegistry>(call, kRegistryKey);
  if (reject_on_error(call, registry)) return;
  respond_command_result(call, audio::abort_native_audio_recording(**registry, session_id));
}

void native_audio_claim_chunk(shell::InvokeCall& call, const ClaimChunkArgs& /*args*/) {
  call.responder.reject_message("Native audio chunks are transcribed by the host.");
}

runtime::Task<void> native_audio_stop_recording(shell::InvokeCall call, std::string session_id) {
  auto registry = take_state<audio::NativeAudioRegistry>(call, kRegistryKey);
  if (reject_on_error(call, registry)) co_return;
  auto services = take_state<audio::NativeAudioServices>(call, kServicesKey);
  if (reject_on_error(call, services)) co_return;
  std::shared_ptr<audio::NativeAudioRegistry> held_registry = std::move(registry).value();
  std::shared_ptr<audio::NativeAudioServices> held_services = std::move(services).value();
  Result<audio::AudioStopResult> stopped =
      co_await audio::stop_native_audio_recording(*held_services, *held_registry, std::move(session_id));
  if (!stopped.ok()) {
    call.responder.reject_message(stopped.error());
    co_return;
  }
  respond_command_result(call, Result<OrderedJson>(audio::audio_stop_result_json(*stopped)));
}

}  // namespace quorvex::commands
