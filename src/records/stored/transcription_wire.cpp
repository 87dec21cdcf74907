#include "records/stored/transcription_wire.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<TranscriptionWireError>& describe(Tag<TranscriptionWireError>) {
  using R = TranscriptionWireError;
  static const auto description = RecordDescription<R>("TranscriptionWireError").optional("message", &R::message);
  return description;
}

const RecordDescription<TranscriptionWire>& describe(Tag<TranscriptionWire>) {
  using R = TranscriptionWire;
  static const auto description = RecordDescription<R>("TranscriptionWire")
                                      .optional("text", &R::text)
                                      .optional("error", &R::error)
                                      .optional("message", &R::message);
  return description;
}

Result<TranscriptionWire> read_transcription_wire(std::string_view body) {
  return read_from_text<TranscriptionWire>(body);
}

}  // namespace quorvex::records::stored
