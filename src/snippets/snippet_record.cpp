#include "snippets/snippet_record.h"

#include "records/codec.h"

namespace quorvex::snippets {

const records::RecordDescription<SnippetRecord>& describe(records::Tag<SnippetRecord>) {
  using R = SnippetRecord;
  static const auto description = records::RecordDescription<R>("SnippetRecord")
                                      .required("id", &R::id)
                                      .required("content", &R::content)
                                      .required("note", &R::note)
                                      .required("creator", &R::creator)
                                      .optional("conversationId", &R::conversation_id)
                                      .optional("messageId", &R::message_id)
                                      .optional("sourceRole", &R::source_role)
                                      .required("createdAt", &R::created_at)
                                      .required("updatedAt", &R::updated_at)
                                      .required("agentVisible", &R::agent_visible);
  return description;
}

void to_json(OrderedJson& out, const SnippetRecord& record) {
  out = OrderedJson::object();
  out["id"] = record.id;
  out["content"] = record.content;
  out["note"] = record.note;
  out["creator"] = record.creator;
  if (record.conversation_id) out["conversationId"] = *record.conversation_id;
  if (record.message_id) out["messageId"] = *record.message_id;
  if (record.source_role) out["sourceRole"] = *record.source_role;
  out["createdAt"] = record.created_at;
  out["updatedAt"] = record.updated_at;
  out["agentVisible"] = record.agent_visible;
}

}  // namespace quorvex::snippets
