#pragma once
// The window's microphone recording commands: thin doors over the recorder (audio/).

#include <string>

#include "commands/requests/system_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_native_audio_start_recording: {sessionId, sampleRate, channels}. Opening the device runs
// on the blocking pool.
runtime::Task<void> native_audio_start_recording(shell::InvokeCall call, StartRecordingArgs args);
// vantor_native_audio_abort_recording: null; an unknown id is no error.
void native_audio_abort_recording(shell::InvokeCall& call, const std::string& session_id);
// vantor_native_audio_claim_chunk: always "Native audio chunks are transcribed by the host."
void native_audio_claim_chunk(shell::InvokeCall& call, const ClaimChunkArgs& args);
// vantor_native_audio_stop_recording: {sessionId, lastSequence, leftoverSequence, text}, and
// failedChunks when pieces of the recording could not be transcribed.
runtime::Task<void> native_audio_stop_recording(shell::InvokeCall call, std::string session_id);

}  // namespace quorvex::commands
