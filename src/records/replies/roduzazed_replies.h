#pragma once
// Replies of the Roduzazed side calls: the dispatch-join gate, and the Lite intent and interjection
// calls. The Lite handback check's reply is `HandbackAudit` (records/handback_audit.h). The records
// are open; `IntentMint` and `InterjectMint` need every field (an empty text is fine).

#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

// `roduzazed_dispatch_join`: does the already proposed next coding step still hold.
struct JoinArtifact {
  bool lookahead_still_valid = false;  // absent reads as a step that no longer holds
  std::vector<std::string> must_resolve_first;
};
const RecordDescription<JoinArtifact>& describe(Tag<JoinArtifact>);

// `roduzazed_lite_intent`: the chat's destination when Roduzazed Lite takes it over.
struct IntentMint {
  std::string outcome_intent;
  std::string handback_trigger;  // "Hand back when ..."
  std::string receipt_must_contain;
};
const RecordDescription<IntentMint>& describe(Tag<IntentMint>);

// `roduzazed_lite_interject`: the user spoke while Roduzazed Lite drove the chat.
struct InterjectMint {
  std::string why;
  std::string process_change;
  std::string added_knowledge;
  std::string address_immediately;
};
const RecordDescription<InterjectMint>& describe(Tag<InterjectMint>);

// From a JSON value.
Result<JoinArtifact> read_join_artifact(const Json& value);
Result<IntentMint> read_intent_mint(const Json& value);
Result<InterjectMint> read_interject_mint(const Json& value);

// From a model's reply text, through the structured reply reader.
Result<JoinArtifact> read_join_artifact_reply(std::string_view candidate);
Result<IntentMint> read_intent_mint_reply(std::string_view candidate);
Result<InterjectMint> read_interject_mint_reply(std::string_view candidate);

}  // namespace quorvex::records
