#pragma once
// Reads a "vantor://desktop-brain-notify" payload as the record of its action, as the page's generated
// reader takes it: the record of that action (each closed, so a key it does not name fails), or the error.

#include <string>

#include "brain/brain_notices.h"
#include "brain/store_set_aside_event.h"
#include "orchestrator/table/thread_stamping.h"
#include "records/record_json.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::testing {

template <class Notice>
Status read_notice_as(const Json& payload) {
  const Result<Notice> read = records::read_from_value<Notice>(payload);
  if (!read.ok()) return Err(read.error() + " in " + payload.dump());
  return {};
}

inline Status read_brain_notice(const Json& payload) {
  const std::string action = payload.is_object() ? payload.value("action", std::string()) : std::string();
  if (action == "thread_created") return read_notice_as<brain::ThreadCreatedNotice>(payload);
  if (action == "thread_meta_updated") return read_notice_as<brain::ThreadMetaUpdatedNotice>(payload);
  if (action == "thread_status_changed") return read_notice_as<brain::ThreadStatusChangedNotice>(payload);
  if (action == "thread_body_updated") return read_notice_as<brain::ThreadBodyUpdatedNotice>(payload);
  if (action == "thread_truncated") return read_notice_as<brain::ThreadTruncatedNotice>(payload);
  if (action == "threads_deleted") return read_notice_as<brain::ThreadsDeletedNotice>(payload);
  if (action == "thread_roduzazed_stamped") return read_notice_as<orchestrator::table::ThreadsStampedNotice>(payload);
  if (action == "store_set_aside") return read_notice_as<brain::StoreSetAsideNotice>(payload);
  return Err("no record of the action `" + action + "` in " + payload.dump());
}

}  // namespace quorvex::testing
