#include "records/replies/roduzazed_replies.h"

#include "records/record_json.h"
#include "records/structured_reply.h"

namespace quorvex::records {

const RecordDescription<JoinArtifact>& describe(Tag<JoinArtifact>) {
  static const auto description = RecordDescription<JoinArtifact>("JoinArtifact")
                                      .defaulted("lookaheadStillValid", &JoinArtifact::lookahead_still_valid)
                                      .defaulted("mustResolveFirst", &JoinArtifact::must_resolve_first);
  return description;
}

const RecordDescription<IntentMint>& describe(Tag<IntentMint>) {
  static const auto description = RecordDescription<IntentMint>("IntentMint")
                                      .required("outcome_intent", &IntentMint::outcome_intent)
                                      .required("handback_trigger", &IntentMint::handback_trigger)
                                      .required("receipt_must_contain", &IntentMint::receipt_must_contain);
  return description;
}

const RecordDescription<InterjectMint>& describe(Tag<InterjectMint>) {
  static const auto description = RecordDescription<InterjectMint>("InterjectMint")
                                      .required("why", &InterjectMint::why)
                                      .required("process_change", &InterjectMint::process_change)
                                      .required("added_knowledge", &InterjectMint::added_knowledge)
                                      .required("address_immediately", &InterjectMint::address_immediately);
  return description;
}

Result<JoinArtifact> read_join_artifact(const Json& value) { return read_from_value<JoinArtifact>(value); }
Result<IntentMint> read_intent_mint(const Json& value) { return read_from_value<IntentMint>(value); }
Result<InterjectMint> read_interject_mint(const Json& value) { return read_from_value<InterjectMint>(value); }

Result<JoinArtifact> read_join_artifact_reply(std::string_view candidate) {
  return read_structured_reply<JoinArtifact>(candidate);
}
Result<IntentMint> read_intent_mint_reply(std::string_view candidate) {
  return read_structured_reply<IntentMint>(candidate);
}
Result<InterjectMint> read_interject_mint_reply(std::string_view candidate) {
  return read_structured_reply<InterjectMint>(candidate);
}

}  // namespace quorvex::records
