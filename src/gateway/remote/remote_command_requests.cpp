#include "gateway/remote/remote_command_requests.h"

#include "records/loose_readers.h"

namespace quorvex::gateway::remote {

const records::RecordDescription<RemoteCommandContext>& describe(records::Tag<RemoteCommandContext>) {
  using R = RemoteCommandContext;
  static const auto description = records::RecordDescription<R>("RemoteCommandContext")
                                      .optional({"windowLabel", {"window_label"}}, &R::window_label)
                                      .optional({"workspaceRootPath", {"workspace_root_path"}}, &R::workspace_root_path)
                                      .optional({"threadId", {"thread_id"}}, &R::thread_id);
  return description;
}

const records::RecordDescription<NoRemoteArguments>& describe(records::Tag<NoRemoteArguments>) {
  static const auto description = records::RecordDescription<NoRemoteArguments>("NoRemoteArguments");
  return description;
}

const records::RecordDescription<ExecuteRequest>& describe(records::Tag<ExecuteRequest>) {
  static const auto description =
      records::RecordDescription<ExecuteRequest>("ExecuteRequest").required("command", &ExecuteRequest::command);
  return description;
}

const records::RecordDescription<TerminalSessionRequest>& describe(records::Tag<TerminalSessionRequest>) {
  static const auto description = records::RecordDescription<TerminalSessionRequest>("TerminalSessionRequest")
                                      .required({"sessionId", {"session_id"}}, &TerminalSessionRequest::session_id);
  return description;
}

const records::RecordDescription<TerminalInputRequest>& describe(records::Tag<TerminalInputRequest>) {
  using R = TerminalInputRequest;
  static const auto description = records::RecordDescription<R>("TerminalInputRequest")
                                      .required({"sessionId", {"session_id"}}, &R::session_id)
                                      .defaulted("input", &R::input);
  return description;
}

const records::RecordDescription<FilePathRequest>& describe(records::Tag<FilePathRequest>) {
  static const auto description =
      records::RecordDescription<FilePathRequest>("FilePathRequest").required("path", &FilePathRequest::path);
  return description;
}

const records::RecordDescription<FilePutRequest>& describe(records::Tag<FilePutRequest>) {
  using R = FilePutRequest;
  static const auto description =
      records::RecordDescription<R>("FilePutRequest").required("path", &R::path).defaulted("content", &R::content);
  return description;
}

const records::RecordDescription<ReadFilesRequest>& describe(records::Tag<ReadFilesRequest>) {
  using R = ReadFilesRequest;
  static const auto description =
      records::RecordDescription<R>("ReadFilesRequest")
          .optional("path", &R::path)
          .field("paths", &R::paths, records::Presence::kDefaulted, records::read_texts_of_list);
  return description;
}

const records::RecordDescription<ListFolderRequest>& describe(records::Tag<ListFolderRequest>) {
  static const auto description = records::RecordDescription<ListFolderRequest>("ListFolderRequest")
                                      .defaulted("path", &ListFolderRequest::path, "/");
  return description;
}

const records::RecordDescription<CommandCancelRequest>& describe(records::Tag<CommandCancelRequest>) {
  static const auto description = records::RecordDescription<CommandCancelRequest>("CommandCancelRequest")
                                      .required({"cancelMessageId", {"cancel_message_id"}}, &CommandCancelRequest::cancel_message_id);
  return description;
}

const records::RecordDescription<ChatThreadRequest>& describe(records::Tag<ChatThreadRequest>) {
  static const auto description = records::RecordDescription<ChatThreadRequest>("ChatThreadRequest")
                                      .required({"threadId", {"thread_id"}}, &ChatThreadRequest::thread_id);
  return description;
}

const records::RecordDescription<BrainStateSaveRequest>& describe(records::Tag<BrainStateSaveRequest>) {
  using R = BrainStateSaveRequest;
  static const auto description = records::RecordDescription<R>("BrainStateSaveRequest")
                                      .defaulted("threads", &R::threads)
                                      .defaulted("tabThreadMap", &R::tab_thread_map)
                                      .defaulted("project", &R::project);
  return description;
}

const records::RecordDescription<TurnStopRequest>& describe(records::Tag<TurnStopRequest>) {
  using R = TurnStopRequest;
  static const auto description = records::RecordDescription<R>("TurnStopRequest")
                                      .required({"threadId", {"thread_id", "chatId", "chat_id"}}, &R::thread_id)
                                      .defaulted({"turnId", {"turn_id"}}, &R::turn_id);
  return description;
}

const records::RecordDescription<TurnReplyRequest>& describe(records::Tag<TurnReplyRequest>) {
  using R = TurnReplyRequest;
  static const auto description = records::RecordDescription<R>("TurnReplyRequest")
                                      .required({"requestId", {"request_id"}}, &R::request_id)
                                      .optional("payload", &R::payload);
  return description;
}

const records::RecordDescription<DeskFolderRequest>& describe(records::Tag<DeskFolderRequest>) {
  using R = DeskFolderRequest;
  static const auto description = records::RecordDescription<R>("DeskFolderRequest")
                                      .optional({"deskChatId", {"chatId", "threadId"}}, &R::desk_chat_id)
                                      .optional({"folder", {"path", "rootPath", "root_path"}}, &R::folder);
  return description;
}

}  // namespace quorvex::gateway::remote
