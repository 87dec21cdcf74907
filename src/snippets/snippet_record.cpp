#include "snippets/snippet_record.h"

namespace quorvex::snippets {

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
