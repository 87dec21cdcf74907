#pragma once
// The records of a wake's live view in its job's window (`vantor://roduzazed-feed`), one per phase, told
// apart by `phase`: the wake's start, a snapshot of its streaming text and reasoning, a workspace tool call
// started and answered, and the seal that ends the wake (a hand-off's text, or a close's summary and
// action). The host backend puts the job's address on each item on its way (JobFeedAddress).

#include <optional>
#include <string>

#include "records/description.h"
#include "records/word.h"
#include "support/json.h"

namespace quorvex::orchestrator::run {

struct WakeStartItem {
  records::Word<"wake_start"> phase;
  std::string assistant_id;
  std::string model;
};

// The text and reasoning since the last snapshot, or all of it when `*_replace` is set.
struct AssistantSnapshotItem {
  records::Word<"assistant"> phase;
  std::string assistant_id;
  std::string model;
  std::string content_fragment;
  bool content_replace = false;
  std::string reasoning_fragment;
  bool reasoning_replace = false;
  bool streaming = true;
};

struct ToolStartItem {
  records::Word<"tool_start"> phase;
  std::string assistant_id;
  std::string model;
  std::string tool_call_id;
  std::string tool_name;
  Json arguments;
};

// A call answered; a close call answered as ignored has `ignored` true and the reason beside it.
struct ToolResultItem {
  records::Word<"tool_result"> phase;
  std::string assistant_id;
  std::string model;
  std::string tool_call_id;
  std::string tool_name;
  Json arguments;
  std::string result_text;
  bool ok = false;
  std::optional<bool> ignored;
  std::optional<std::string> reason;
};

// The seal: the hand-off text as content, or a close's summary as content and as summary with its action.
struct WakeSealItem {
  records::Word<"wake_seal"> phase;
  std::string assistant_id;
  std::string model;
  std::string content;
  std::string reasoning;
  std::optional<std::string> close_action;
  std::optional<std::string> summary;
};

const records::RecordDescription<WakeStartItem>& describe(records::Tag<WakeStartItem>);
const records::RecordDescription<AssistantSnapshotItem>& describe(records::Tag<AssistantSnapshotItem>);
const records::RecordDescription<ToolStartItem>& describe(records::Tag<ToolStartItem>);
const records::RecordDescription<ToolResultItem>& describe(records::Tag<ToolResultItem>);
const records::RecordDescription<WakeSealItem>& describe(records::Tag<WakeSealItem>);

}  // namespace quorvex::orchestrator::run
