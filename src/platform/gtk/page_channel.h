#pragma once
// The way from the core to a window's own page: answers and events as records on the feed
// (one long-lived response of the app's scheme) that the page's current document opened.
//
// Each document names itself with an id of its own when it opens its feed and with each post. A
// document that shows itself for the first time replaces the one before (a reload): the older
// feed ends, the answers of the older document's calls are dropped, and events not yet read wait
// for the new document's feed, as do events sent while no feed is open. An older document's id is
// refused from then on. Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/page_feed.h"

namespace quorvex::platform::gtk {

class PageChannel {
 public:
  PageChannel() = default;
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  // The number of the document with this id (never 0), which answers of its calls carry; made
  // current when it is new. nullopt for a document a later one replaced.
  std::optional<std::uint64_t> document(const std::string& id);

  // The feed the document opens (it replaces the document's own earlier feed, if any), with the
  // records that waited for it; null for a document a later one replaced.
  std::shared_ptr<PageFeed> open(const std::string& id);

  // An answer for the document numbered `document`; dropped when that is no longer the page's.
  void answer(std::uint64_t document, std::string record);
  // An event for the page's current document, or the next one to open its feed.
  void event(std::string record);

  // Ends the feed and drops what waits: the window is going.
  void close();

 private:
  void send(FeedRecord record);
  void detach_feed();  // ends the current feed and takes back what it has not handed out

  std::string current_;
  std::uint64_t serial_ = 0;
  std::vector<std::string> retired_;  // the ids of earlier documents, newest last
  std::shared_ptr<PageFeed> feed_;
  std::deque<FeedRecord> waiting_;
  std::size_t waiting_bytes_ = 0;
  bool closed_ = false;
};

}  // namespace quorvex::platform::gtk
