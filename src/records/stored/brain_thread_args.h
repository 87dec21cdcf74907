#pragma once
// Argument records of the commands that change the threads of a workspace brain store (argument
// `args`), and the payload of the remote-control command "workspace_brain_upsert_thread". All open
// records without aliases; the readers neither trim nor check ids, the commands and the store do.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

// `vantor_desktop_brain_create_thread`.
struct CreateThreadArgs {
  std::string folder;
  std::optional<std::string> title;
  std::optional<std::string> fork_from_thread_id;
};
const RecordDescription<CreateThreadArgs>& describe(Tag<CreateThreadArgs>);

// `vantor_desktop_brain_update_thread_meta`: the thread record, copied whole (null too), and the keys
// of the queued messages the window had seen when it wrote the queue its metadata holds: an entry kept
// since (the phone's) is kept beside the window's queue. Without them the written queue is kept as is.
struct UpdateThreadMetaArgs {
  Json thread;
};
const RecordDescription<UpdateThreadMetaArgs>& describe(Tag<UpdateThreadMetaArgs>);

// `vantor_desktop_brain_tombstone_whiteboard`.
struct TombstoneWhiteboardArgs {
  std::string thread_id;
  std::string turn_id;
  std::string tool_call_id;
};
const RecordDescription<TombstoneWhiteboardArgs>& describe(Tag<TombstoneWhiteboardArgs>);

// `vantor_desktop_brain_delete_threads`.
struct DeleteThreadsArgs {
  std::vector<std::string> thread_ids;
  std::optional<Json> tab_thread_map;  // none leaves the saved map untouched
  std::string roduzazed_job_id;
  std::string thread_id_b;
};
const RecordDescription<DeleteThreadsArgs>& describe(Tag<DeleteThreadsArgs>);

// `vantor_desktop_brain_truncate_thread`: the turns to keep, each copied whole.
struct TruncateThreadArgs {
  std::string thread_id;
  std::vector<Json> turns;
};
const RecordDescription<TruncateThreadArgs>& describe(Tag<TruncateThreadArgs>);

// `vantor_desktop_brain_truncate_after`: `mode` is any text here; the store accepts rewind/delete.
struct TruncateAfterArgs {
  std::string thread_id;
  std::string message_id;
  std::string mode;
};
const RecordDescription<TruncateAfterArgs>& describe(Tag<TruncateAfterArgs>);

// One Roduzazed unit: a job and its seated coding threads (slot A, and slot B or empty).
struct RoduzazedUnitBind {
  std::string thread_id;
  std::string job_id;
  std::string thread_id_b;
};
const RecordDescription<RoduzazedUnitBind>& describe(Tag<RoduzazedUnitBind>);

// `vantor_desktop_brain_archive_roduzazed_units`.
struct ArchiveRoduzazedUnitsArgs {
  std::vector<RoduzazedUnitBind> units;
  std::string updated_at;
};
const RecordDescription<ArchiveRoduzazedUnitsArgs>& describe(Tag<ArchiveRoduzazedUnitsArgs>);

// "workspace_brain_upsert_thread" from the remote control: the three values are not looked into.
struct UpsertThreadArgs {
  Json thread;
  std::optional<Json> tab_thread_map;
  std::optional<Json> project;
};
const RecordDescription<UpsertThreadArgs>& describe(Tag<UpsertThreadArgs>);

Result<CreateThreadArgs> read_create_thread_args(const Json& value);
Result<UpdateThreadMetaArgs> read_update_thread_meta_args(const Json& value);
Result<TombstoneWhiteboardArgs> read_tombstone_whiteboard_args(const Json& value);
Result<DeleteThreadsArgs> read_delete_threads_args(const Json& value);
Result<TruncateThreadArgs> read_truncate_thread_args(const Json& value);
Result<TruncateAfterArgs> read_truncate_after_args(const Json& value);
Result<RoduzazedUnitBind> read_roduzazed_unit_bind(const Json& value);
Result<std::vector<RoduzazedUnitBind>> read_roduzazed_unit_bind_list(const Json& value);
Result<ArchiveRoduzazedUnitsArgs> read_archive_roduzazed_units_args(const Json& value);
Result<UpsertThreadArgs> read_upsert_thread_args(const Json& value);

}  // namespace quorvex::records::stored
