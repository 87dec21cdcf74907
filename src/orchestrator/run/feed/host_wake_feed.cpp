// The wake feed over the host backend's emit_feed_item.

#include <utility>

#include "orchestrator/run/feed/orchestrator_feed.h"

namespace quorvex::orchestrator::run {

WakeFeed host_wake_feed(host::HostBackend host, std::string job_id, std::string thread_id) {
  WakeFeed feed;
  feed.emit = [host = std::move(host)](const std::string& job, const std::string& thread, const Json& item) {
    host.emit_feed_item(job, thread, item);
  };
  feed.job_id = std::move(job_id);
  feed.thread_id = std::move(thread_id);
  return feed;
}

}  // namespace quorvex::orchestrator::run
