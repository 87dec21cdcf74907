#pragma once
// The reply of the audio transcription endpoint, success and failure alike: every field is
// optional and keys the endpoint adds are skipped. Read only; nothing writes it.

#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

struct TranscriptionWireError {
  std::optional<std::string> message;
};
const RecordDescription<TranscriptionWireError>& describe(Tag<TranscriptionWireError>);

struct TranscriptionWire {
  std::optional<std::string> text;                    // the transcript
  std::optional<TranscriptionWireError> error;        // its message is the first choice on failure
  std::optional<std::string> message;                 // the second choice
};
const RecordDescription<TranscriptionWire>& describe(Tag<TranscriptionWire>);

// The whole reply body as UTF-8 JSON text; the reader's error names the position.
Result<TranscriptionWire> read_transcription_wire(std::string_view body);

}  // namespace quorvex::records::stored
