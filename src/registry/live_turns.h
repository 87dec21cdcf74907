#pragma once
// What each window was sent of the host turns still running in it, so that a page that loads again while
// a turn runs (the window reloaded) is sent the turn once more and takes it up where it is: the turn's
// opening, its tool rows and notices in order, the reply and reasoning streamed so far each as one whole
// text, and the questions and approvals still waiting for an answer. A turn is kept from its opening
// notice until its seal (or the end of its task); every sending and every replay runs under one lock, so
// a replay is never overtaken by a piece it already holds.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::turn {

class HostTurnDispatch;

// One of a chat's slots the window streams text into (its reply or its reasoning): which one it holds
// now, and the message that holds its text.
struct LiveTurnSlot {
  bool held = false;
  std::string id;
  std::size_t message = 0;
};

// One message a window was sent: a feed record, or a notice ({action, body, windowLabel}). A reply or
// reasoning record names its slot and carries the slot's whole text, sent in place of the record's own.
// The records of one text that streamed in between other messages (the calls' faces) share that text: each
// is sent again with all of it, so that a page that loads again never shows a start of a text it held whole.
struct LiveTurnMessage {
  bool feed = true;
  Json payload;
  std::shared_ptr<std::string> text;
  std::string slot_id;
  bool closed = false;  // a reply text the window commits
};

struct LiveTurn {
  std::string window_label;
  std::vector<LiveTurnMessage> sent;
  LiveTurnSlot reply;
  LiveTurnSlot reasoning;
};

// The live turns, by turn id.
using LiveTurns = std::map<std::string, LiveTurn>;

// Sends one feed record to the window `label` (by `send`) and keeps it for the record's turn.
void send_live_turn_feed(const HostTurnDispatch& dispatch, const std::string& label, const Json& record,
                         const std::function<void()>& send);
// Sends one notice to the window and keeps what a replay needs of it: an opening notice starts the turn,
// a seal ends it.
void send_live_turn_notice(const HostTurnDispatch& dispatch, const std::string& label, std::string_view action,
                           const Json& body, const Json& notice, const std::function<void()>& send);
// Sends a request that waits for the window's answer, and keeps it with its pending entry until answered.
void send_live_turn_request(const HostTurnDispatch& dispatch, const std::string& request_id,
                            const std::string& label, const Json& event, const std::function<void()>& send);

// What a window is sent again: each message of its live turns, then each question and approval still
// waiting for its answer.
struct LiveTurnReplay {
  std::function<void(const Json& record)> feed;
  std::function<void(const Json& notice)> notice;
  std::function<void(const Json& request)> request;
};
void replay_live_turns(const HostTurnDispatch& dispatch, const std::string& label, const LiveTurnReplay& to);

// The questions and approvals of the chat still waiting for their answer, each as its window was sent it
// ({requestId, action, body, windowLabel}), oldest first: what a device that comes in late shows.
std::vector<Json> waiting_turn_requests(const HostTurnDispatch& dispatch, std::string_view thread_id);

// The turn's task has ended: nothing of it is sent again.
void forget_live_turn(const HostTurnDispatch& dispatch, std::string_view turn_id);

}  // namespace quorvex::turn
