#include "gateway/remote/queued_chat_message.h"

#include "records/record_json.h"

namespace quorvex::gateway::remote {

const records::RecordDescription<QueuedMessageOptions>& describe(records::Tag<QueuedMessageOptions>) {
  using R = QueuedMessageOptions;
  static const auto description = records::RecordDescription<R>("QueuedMessageOptions")
                                      .required("from", &R::from)
                                      .optional("workspaceRoot", &R::workspace_root)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<QueuedMessageEntry>& describe(records::Tag<QueuedMessageEntry>) {
  using R = QueuedMessageEntry;
  static const auto description = records::RecordDescription<R>("QueuedMessageEntry")
                                      .required("key", &R::key)
                                      .required("content", &R::content)
                                      .required("images", &R::images)
                                      .required("options", &R::options)
                                      .required("queuedAt", &R::queued_at);
  return description;
}

const records::RecordDescription<QueueChatMessageEvent>& describe(records::Tag<QueueChatMessageEvent>) {
  using R = QueueChatMessageEvent;
  static const auto description = records::RecordDescription<R>("QueueChatMessageEvent")
                                      .required("threadId", &R::thread_id)
                                      .required("text", &R::text)
                                      .required("entry", &R::entry)
                                      .optional("workspaceRoot", &R::workspace_root)
                                      .omit_when_absent();
  return description;
}

}  // namespace quorvex::gateway::remote
