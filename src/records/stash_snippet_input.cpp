#include "records/stash_snippet_input.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<StashSnippetInput>& describe(Tag<StashSnippetInput>) {
  using R = StashSnippetInput;
  static const auto description = RecordDescription<R>("StashSnippetInput")
                                      .required("content", &R::content)
                                      .defaulted("note", &R::note)
                                      .defaulted("conversationId", &R::conversation_id)
                                      .defaulted("messageId", &R::message_id)
                                      .defaulted("sourceRole", &R::source_role)
                                      .defaulted("agentVisible", &R::agent_visible, true)
                                      .closed();
  return description;
}

Result<StashSnippetInput> read_stash_snippet_input(const Json& value) {
  return read_from_value<StashSnippetInput>(value);
}

}  // namespace quorvex::records
