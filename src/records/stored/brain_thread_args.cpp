#include "records/stored/brain_thread_args.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<CreateThreadArgs>& describe(Tag<CreateThreadArgs>) {
  using R = CreateThreadArgs;
  static const auto description = RecordDescription<R>("CreateThreadArgs")
                                      .required("folder", &R::folder)
                                      .optional("title", &R::title)
                                      .optional("forkFromThreadId", &R::fork_from_thread_id);
  return description;
}

const RecordDescription<UpdateThreadMetaArgs>& describe(Tag<UpdateThreadMetaArgs>) {
  static const auto description =
      RecordDescription<UpdateThreadMetaArgs>("UpdateThreadMetaArgs")
          .required("thread", &UpdateThreadMetaArgs::thread);
  return description;
}

const RecordDescription<TombstoneWhiteboardArgs>& describe(Tag<TombstoneWhiteboardArgs>) {
  using R = TombstoneWhiteboardArgs;
  static const auto description = RecordDescription<R>("TombstoneWhiteboardArgs")
                                      .required("threadId", &R::thread_id)
                                      .required("turnId", &R::turn_id)
                                      .required("toolCallId", &R::tool_call_id);
  return description;
}

const RecordDescription<DeleteThreadsArgs>& describe(Tag<DeleteThreadsArgs>) {
  using R = DeleteThreadsArgs;
  static const auto description = RecordDescription<R>("DeleteThreadsArgs")
                                      .required("threadIds", &R::thread_ids)
                                      .optional("tabThreadMap", &R::tab_thread_map)
                                      .defaulted("roduzazedJobId", &R::roduzazed_job_id)
                                      .defaulted("threadIdB", &R::thread_id_b);
  return description;
}

const RecordDescription<TruncateThreadArgs>& describe(Tag<TruncateThreadArgs>) {
  using R = TruncateThreadArgs;
  static const auto description = RecordDescription<R>("TruncateThreadArgs")
                                      .required("threadId", &R::thread_id)
                                      .required("turns", &R::turns);
  return description;
}

const RecordDescription<TruncateAfterArgs>& describe(Tag<TruncateAfterArgs>) {
  using R = TruncateAfterArgs;
  static const auto description = RecordDescription<R>("TruncateAfterArgs")
                                      .required("threadId", &R::thread_id)
                                      .required("messageId", &R::message_id)
                                      .required("mode", &R::mode);
  return description;
}

const RecordDescription<RoduzazedUnitBind>& describe(Tag<RoduzazedUnitBind>) {
  using R = RoduzazedUnitBind;
  static const auto description = RecordDescription<R>("RoduzazedUnitBind")
                                      .required("threadId", &R::thread_id)
                                      .required("jobId", &R::job_id)
                                      .defaulted("threadIdB", &R::thread_id_b);
  return description;
}

const RecordDescription<ArchiveRoduzazedUnitsArgs>& describe(Tag<ArchiveRoduzazedUnitsArgs>) {
  using R = ArchiveRoduzazedUnitsArgs;
  static const auto description = RecordDescription<R>("ArchiveRoduzazedUnitsArgs")
                                      .required("units", &R::units)
                                      .required("updatedAt", &R::updated_at);
  return description;
}

const RecordDescription<UpsertThreadArgs>& describe(Tag<UpsertThreadArgs>) {
  using R = UpsertThreadArgs;
  static const auto description = RecordDescription<R>("UpsertThreadArgs")
                                      .required("thread", &R::thread)
                                      .optional("tabThreadMap", &R::tab_thread_map)
                                      .optional("project", &R::project);
  return description;
}

Result<CreateThreadArgs> read_create_thread_args(const Json& value) { return read_from_value<CreateThreadArgs>(value); }
Result<UpdateThreadMetaArgs> read_update_thread_meta_args(const Json& value) {
  return read_from_value<UpdateThreadMetaArgs>(value);
}
Result<TombstoneWhiteboardArgs> read_tombstone_whiteboard_args(const Json& value) {
  return read_from_value<TombstoneWhiteboardArgs>(value);
}
Result<DeleteThreadsArgs> read_delete_threads_args(const Json& value) {
  return read_from_value<DeleteThreadsArgs>(value);
}
Result<TruncateThreadArgs> read_truncate_thread_args(const Json& value) {
  return read_from_value<TruncateThreadArgs>(value);
}
Result<TruncateAfterArgs> read_truncate_after_args(const Json& value) {
  return read_from_value<TruncateAfterArgs>(value);
}
Result<RoduzazedUnitBind> read_roduzazed_unit_bind(const Json& value) {
  return read_from_value<RoduzazedUnitBind>(value);
}
Result<std::vector<RoduzazedUnitBind>> read_roduzazed_unit_bind_list(const Json& value) {
  return read_from_value<std::vector<RoduzazedUnitBind>>(value);
}
Result<ArchiveRoduzazedUnitsArgs> read_archive_roduzazed_units_args(const Json& value) {
  return read_from_value<ArchiveRoduzazedUnitsArgs>(value);
}
Result<UpsertThreadArgs> read_upsert_thread_args(const Json& value) { return read_from_value<UpsertThreadArgs>(value); }

}  // namespace quorvex::records::stored
