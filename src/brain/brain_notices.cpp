#include "brain/brain_notices.h"

#include "records/record_json.h"

namespace quorvex::brain {

const records::RecordDescription<ThreadCreatedNotice>& describe(records::Tag<ThreadCreatedNotice>) {
  using R = ThreadCreatedNotice;
  static const auto description = records::RecordDescription<R>("ThreadCreatedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("thread", &R::thread)
                                      .required("folder", &R::folder);
  return description;
}

const records::RecordDescription<ThreadMetaUpdatedNotice>& describe(records::Tag<ThreadMetaUpdatedNotice>) {
  using R = ThreadMetaUpdatedNotice;
  static const auto description = records::RecordDescription<R>("ThreadMetaUpdatedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("thread", &R::thread);
  return description;
}

const records::RecordDescription<ThreadStatusChangedNotice>& describe(records::Tag<ThreadStatusChangedNotice>) {
  using R = ThreadStatusChangedNotice;
  static const auto description = records::RecordDescription<R>("ThreadStatusChangedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("threadId", &R::thread_id)
                                      .required("threadIds", &R::thread_ids)
                                      .required("status", &R::status)
                                      .required("updatedAt", &R::updated_at);
  return description;
}

const records::RecordDescription<ThreadBodyUpdatedNotice>& describe(records::Tag<ThreadBodyUpdatedNotice>) {
  using R = ThreadBodyUpdatedNotice;
  static const auto description = records::RecordDescription<R>("ThreadBodyUpdatedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("threadId", &R::thread_id)
                                      .optional("thread", &R::thread)
                                      .required("feed", &R::feed);
  return description;
}

const records::RecordDescription<ThreadTruncatedNotice>& describe(records::Tag<ThreadTruncatedNotice>) {
  using R = ThreadTruncatedNotice;
  static const auto description = records::RecordDescription<R>("ThreadTruncatedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("threadId", &R::thread_id)
                                      .optional("thread", &R::thread)
                                      .required("feed", &R::feed)
                                      .optional("rewoundMessage", &R::rewound_message)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<ThreadsDeletedNotice>& describe(records::Tag<ThreadsDeletedNotice>) {
  using R = ThreadsDeletedNotice;
  static const auto description = records::RecordDescription<R>("ThreadsDeletedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("threadIds", &R::thread_ids);
  return description;
}

}  // namespace quorvex::brain
