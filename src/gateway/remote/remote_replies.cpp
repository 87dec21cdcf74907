#include "gateway/remote/remote_replies.h"

namespace quorvex::gateway::remote {

const records::RecordDescription<DeskFolderReply>& describe(records::Tag<DeskFolderReply>) {
  using R = DeskFolderReply;
  static const auto description = records::RecordDescription<R>("DeskFolderReply")
                                      .required("chatId", &R::chat_id)
                                      .required("deskChatId", &R::desk_chat_id)
                                      .required("folder", &R::folder)
                                      .required("path", &R::path)
                                      .required("name", &R::name)
                                      .required("windowLabel", &R::window_label)
                                      .required("kind", &R::kind);
  return description;
}

const records::RecordDescription<QueuedFeedMessage>& describe(records::Tag<QueuedFeedMessage>) {
  using R = QueuedFeedMessage;
  static const auto description = records::RecordDescription<R>("QueuedFeedMessage").required("content", &R::content);
  return description;
}

const records::RecordDescription<RemoteFeedReply>& describe(records::Tag<RemoteFeedReply>) {
  using R = RemoteFeedReply;
  static const auto description = records::RecordDescription<R>("RemoteFeedReply")
                                      .required("items", &R::items)
                                      .required("turnRunning", &R::turn_running)
                                      .required("waitingRequests", &R::waiting_requests)
                                      .required("queued", &R::queued);
  return description;
}

const records::RecordDescription<QueuedTurnReply>& describe(records::Tag<QueuedTurnReply>) {
  using R = QueuedTurnReply;
  static const auto description = records::RecordDescription<R>("QueuedTurnReply")
                                      .required("queued", &R::queued)
                                      .required("threadId", &R::thread_id);
  return description;
}

const records::RecordDescription<FileChangeCheckReply>& describe(records::Tag<FileChangeCheckReply>) {
  using R = FileChangeCheckReply;
  static const auto description = records::RecordDescription<R>("FileChangeCheckReply")
                                      .required("path", &R::path)
                                      .optional("refusal", &R::refusal);
  return description;
}

const records::RecordDescription<RemoteFileRead>& describe(records::Tag<RemoteFileRead>) {
  using R = RemoteFileRead;
  static const auto description = records::RecordDescription<R>("RemoteFileRead")
                                      .required("path", &R::path)
                                      .optional("content", &R::content)
                                      .omit_when_absent()
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<RemoteFilesRead>& describe(records::Tag<RemoteFilesRead>) {
  using R = RemoteFilesRead;
  static const auto description = records::RecordDescription<R>("RemoteFilesRead").required("files", &R::files);
  return description;
}

const records::RecordDescription<RemoteDiffStats>& describe(records::Tag<RemoteDiffStats>) {
  using R = RemoteDiffStats;
  static const auto description = records::RecordDescription<R>("RemoteDiffStats")
                                      .required("added", &R::added)
                                      .required("removed", &R::removed);
  return description;
}

const records::RecordDescription<RemoteWriteReceipt>& describe(records::Tag<RemoteWriteReceipt>) {
  using R = RemoteWriteReceipt;
  static const auto description = records::RecordDescription<R>("RemoteWriteReceipt")
                                      .required("diffStats", &R::diff_stats)
                                      .required("beforeContent", &R::before_content)
                                      .required("existed", &R::existed)
                                      .required("bytesWritten", &R::bytes_written)
                                      .optional("reindexError", &R::reindex_error)
                                      .omit_when_absent();
  return description;
}

}  // namespace quorvex::gateway::remote
