#pragma once
// `vantor_stash_snippet`'s argument `input`: a new snippet for the snippet library. A closed
// record: a key it does not know fails with the unknown-field error listing its six keys.

#include <optional>
#include <string>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

struct StashSnippetInput {
  std::string content;
  std::string note;
  std::optional<std::string> conversation_id;
  std::optional<std::string> message_id;
  std::optional<std::string> source_role;
  bool agent_visible = true;
};
const RecordDescription<StashSnippetInput>& describe(Tag<StashSnippetInput>);

Result<StashSnippetInput> read_stash_snippet_input(const Json& value);

}  // namespace quorvex::records
