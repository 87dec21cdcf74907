#include "platform/gtk/page_channel.h"

#include <algorithm>
#include <utility>

#include "support/diag.h"

namespace quorvex::platform::gtk {
namespace {

constexpr std::size_t kRetiredKept = 16;
// What may wait for a feed: a page that never opens one (a document the page navigated to that
// is not the app's) must not keep the core's events for ever.
constexpr std::size_t kWaitingBytesMax = std::size_t{16} << 20;

}  // namespace

PageChannel::~PageChannel() { close(); }

std::optional<std::uint64_t> PageChannel::document(const std::string& id) {
  if (closed_ || id.empty()) return std::nullopt;
  if (id == current_) return serial_;
  if (std::find(retired_.begin(), retired_.end(), id) != retired_.end()) return std::nullopt;
  // A new document: the one before is gone, and its feed with it.
  if (!current_.empty()) {
    retired_.push_back(current_);
    if (retired_.size() > kRetiredKept) retired_.erase(retired_.begin());
  }
  current_ = id;
  ++serial_;
  detach_feed();
  // What waited for the older document: its answers go, the events stay for this one.
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->document != 0) {
      waiting_bytes_ -= it->text.size();
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  return serial_;
}

std::shared_ptr<PageFeed> PageChannel::open(const std::string& id) {
  if (!document(id)) return nullptr;
  detach_feed();
  feed_ = std::make_shared<PageFeed>();
  for (FeedRecord& record : waiting_) feed_->push(std::move(record));
  waiting_.clear();
  waiting_bytes_ = 0;
  return feed_;
}

void PageChannel::answer(std::uint64_t document, std::string record) { send(FeedRecord{document, std::move(record)}); }

void PageChannel::event(std::string record) { send(FeedRecord{0, std::move(record)}); }

void PageChannel::close() {
  closed_ = true;
  if (feed_) feed_->end();
  feed_.reset();
  waiting_.clear();
  waiting_bytes_ = 0;
}

void PageChannel::send(FeedRecord record) {
  if (closed_) return;
  if (record.document != 0 && record.document != serial_) return;  // for a document that is gone
  if (feed_ && feed_->abandoned()) detach_feed();
  if (feed_) {
    feed_->push(std::move(record));
    return;
  }
  if (waiting_bytes_ + record.text.size() > kWaitingBytesMax) {
    diag::line(diag::kDesktop, "a page record dropped: the page has not opened its feed");
    return;
  }
  waiting_bytes_ += record.text.size();
  waiting_.push_back(std::move(record));
}

void PageChannel::detach_feed() {
  if (!feed_) return;
  std::deque<FeedRecord> unread = feed_->take_unread();
  feed_->end();
  feed_.reset();
  // What the feed had not handed out goes first, before what waits already.
  for (auto it = unread.rbegin(); it != unread.rend(); ++it) {
    waiting_bytes_ += it->text.size();
    waiting_.push_front(std::move(*it));
  }
}

}  // namespace quorvex::platform::gtk
