#pragma once
// What Remote Control's commands answer in their replies' "extra" member, as the phone page and the
// browser edition's tunnel read it: the chat a folder opened or attached to, a chat's stored feed,
// a message queued behind a running turn, the files read, a write's check and a write's receipt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::gateway::remote {

// The chat a "desk_open_folder" or "desk_attach" reached: its id (also as deskChatId), its folder (also
// as path), the folder's name, the window it is in, and whether it is that window's desk or a side chat.
struct DeskFolderReply {
  std::string chat_id;
  std::string desk_chat_id;
  std::string folder;
  std::string path;
  std::string name;
  std::string window_label;
  std::string kind;  // "desk" or "side"
};
const records::RecordDescription<DeskFolderReply>& describe(records::Tag<DeskFolderReply>);

// A message the chat's window holds queued behind its running turn.
struct QueuedFeedMessage {
  std::string content;
};
const records::RecordDescription<QueuedFeedMessage>& describe(records::Tag<QueuedFeedMessage>);

// A chat's stored feed ("workspace_brain_load_feed"): its items, whether its turn runs now, the requests
// that turn waits on, and the messages queued behind it.
struct RemoteFeedReply {
  std::vector<Json> items;
  bool turn_running = false;
  std::vector<Json> waiting_requests;
  std::vector<QueuedFeedMessage> queued;
};
const records::RecordDescription<RemoteFeedReply>& describe(records::Tag<RemoteFeedReply>);

// A "host_chat_turn_start" sent while the chat's turn runs: the message waits in the chat's queue.
struct QueuedTurnReply {
  bool queued = true;
  std::string thread_id;
};
const records::RecordDescription<QueuedTurnReply>& describe(records::Tag<QueuedTurnReply>);

// What "file_change_check" found: the path asked about and why a write there is refused (null when not).
struct FileChangeCheckReply {
  std::string path;
  std::optional<std::string> refusal;
};
const records::RecordDescription<FileChangeCheckReply>& describe(records::Tag<FileChangeCheckReply>);

// One file a "read_files" of several paths read: its path (relative), and its text or why it was not read.
struct RemoteFileRead {
  std::string path;
  std::optional<std::string> content;
  std::optional<std::string> error;
};
const records::RecordDescription<RemoteFileRead>& describe(records::Tag<RemoteFileRead>);

// What a "read_files" of several paths answers: each path's read, in the order asked.
struct RemoteFilesRead {
  std::vector<RemoteFileRead> files;
};
const records::RecordDescription<RemoteFilesRead>& describe(records::Tag<RemoteFilesRead>);

// The lines a "file_put" added and removed.
struct RemoteDiffStats {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
};
const records::RecordDescription<RemoteDiffStats>& describe(records::Tag<RemoteDiffStats>);

// The receipt of a "file_put": its line changes, the file's text before, whether it existed, the bytes
// written and, only when the index could not take the file in, why.
struct RemoteWriteReceipt {
  RemoteDiffStats diff_stats;
  std::string before_content;
  bool existed = false;
  std::uint64_t bytes_written = 0;
  std::optional<std::string> reindex_error;
};
const records::RecordDescription<RemoteWriteReceipt>& describe(records::Tag<RemoteWriteReceipt>);

}  // namespace quorvex::gateway::remote
