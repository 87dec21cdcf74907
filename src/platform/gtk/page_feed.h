#pragma once
// The body of one long-lived response of the app's scheme: records written on the main thread
// as they come, read by WebKit through a GInputStream of our own as the page asks for them.
// Everything here runs on the main thread (WebKit reads its custom schemes' bodies there).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <gio/gio.h>

namespace quorvex::platform::gtk {

// One line of the feed, and the document it is for (0: whichever document reads the feed).
struct FeedRecord {
  std::uint64_t document = 0;
  std::string text;
};

class PageFeed {
 public:
  PageFeed();
  ~PageFeed();
  PageFeed(const PageFeed&) = delete;
  PageFeed& operator=(const PageFeed&) = delete;

  // The stream to answer the request with (a new reference; one per feed).
  GInputStream* stream();

  // Queues a record for the reader; ignored once the feed is ended or abandoned.
  void push(FeedRecord record);
  // The body ends after what is queued.
  void end();
  // WebKit stopped reading: the page that asked is gone or cancelled the request.
  bool abandoned() const;
  // The records WebKit has not finished reading (a record it read part of is kept whole: the page
  // hands over only whole lines, and a new feed starts it again from its first byte).
  std::deque<FeedRecord> take_unread();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvex::platform::gtk
