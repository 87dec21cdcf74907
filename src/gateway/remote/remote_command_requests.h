#pragma once
// What Remote Control's commands read of their payload, as the phone page and the browser edition's
// tunnel send it: the context every command carries beside its own keys (the window it is meant for,
// the folder or chat it acts in), and each command's own keys. The page builds its requests from the
// types these give it (app/page_records.cpp lists them through the command table, sync_dispatch.h) and
// sends each key's first spelling; the others (`session_id`, `thread_id`, …) are the remote command
// set's own, which any client of it may send, and are read after it (remote_request.h).

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::gateway::remote {

// The context every command's payload carries: the window it is meant for (the focused one when that
// names none that exists; after its two spellings, a `terminalOwner` object's `windowLabel`), and
// where file, brain and terminal commands act: the chat `threadId` names, else the folder
// `workspaceRootPath` names.
struct RemoteCommandContext {
  std::optional<std::string> window_label;
  std::optional<std::string> workspace_root_path;
  std::optional<std::string> thread_id;
};
const records::RecordDescription<RemoteCommandContext>& describe(records::Tag<RemoteCommandContext>);

// A command that reads nothing of its own.
struct NoRemoteArguments {};
const records::RecordDescription<NoRemoteArguments>& describe(records::Tag<NoRemoteArguments>);

// "execute": the command line to run in the folder.
struct ExecuteRequest {
  std::string command;
};
const records::RecordDescription<ExecuteRequest>& describe(records::Tag<ExecuteRequest>);

// "terminal_read", "terminal_stop" and the terminal awaits: the window's session.
struct TerminalSessionRequest {
  std::string session_id;
};
const records::RecordDescription<TerminalSessionRequest>& describe(records::Tag<TerminalSessionRequest>);

// "terminal_input": the text typed into the session (none when left out).
struct TerminalInputRequest {
  std::string session_id;
  std::string input;
};
const records::RecordDescription<TerminalInputRequest>& describe(records::Tag<TerminalInputRequest>);

// "file_change_check" and "delete_file": the path, in the command's folder.
struct FilePathRequest {
  std::string path;
};
const records::RecordDescription<FilePathRequest>& describe(records::Tag<FilePathRequest>);

// "file_put": the path and the file's whole new text (empty when left out).
struct FilePutRequest {
  std::string path;
  std::string content;
};
const records::RecordDescription<FilePutRequest>& describe(records::Tag<FilePutRequest>);

// "read_files": one path (answered as its text), else the texts of the list `paths` (answered as each
// one's read; what in the list is no text is passed over).
struct ReadFilesRequest {
  std::optional<std::string> path;
  std::vector<std::string> paths;
};
const records::RecordDescription<ReadFilesRequest>& describe(records::Tag<ReadFilesRequest>);

// "list_dir" and "list_directories": the folder to list, the folder's root when left out.
struct ListFolderRequest {
  std::string path = "/";
};
const records::RecordDescription<ListFolderRequest>& describe(records::Tag<ListFolderRequest>);

// "command_cancel": the message id of the running command to end.
struct CommandCancelRequest {
  std::string cancel_message_id;
};
const records::RecordDescription<CommandCancelRequest>& describe(records::Tag<CommandCancelRequest>);

// "workspace_brain_get_thread" and "workspace_brain_load_feed": the chat whose stored thread is read.
struct ChatThreadRequest {
  std::string thread_id;
};
const records::RecordDescription<ChatThreadRequest>& describe(records::Tag<ChatThreadRequest>);

// "workspace_brain_save_state": the threads, the tab map and the project record to save, each when given.
struct BrainStateSaveRequest {
  std::vector<Json> threads;
  std::optional<Json> tab_thread_map;
  std::optional<Json> project;
};
const records::RecordDescription<BrainStateSaveRequest>& describe(records::Tag<BrainStateSaveRequest>);

// "host_chat_turn_stop": the chat whose turn ends, and the turn when the phone names it.
struct TurnStopRequest {
  std::string thread_id;
  std::optional<std::string> turn_id;
};
const records::RecordDescription<TurnStopRequest>& describe(records::Tag<TurnStopRequest>);

// "host_turn_reply": the turn request answered and the answer (an object; without one, the payload is).
struct TurnReplyRequest {
  std::string request_id;
  std::optional<Json> payload;
};
const records::RecordDescription<TurnReplyRequest>& describe(records::Tag<TurnReplyRequest>);

// "desk_attach" and "desk_open_folder": the chat the phone saw open, and its folder (opened as the
// target window's desk when that chat is open in no window).
struct DeskFolderRequest {
  std::optional<std::string> desk_chat_id;
  std::optional<std::string> folder;
};
const records::RecordDescription<DeskFolderRequest>& describe(records::Tag<DeskFolderRequest>);

}  // namespace quorvex::gateway::remote
