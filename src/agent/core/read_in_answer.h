#pragma once
// How a result that comes in as JSON (a door, a test's fixture) is given its typed answer, once, where it
// comes in (ToolFamily::read_in_answer, called by tool_result_from_json), and how a reader after the arm
// takes its tool's record of any result, built or read in.
//
//   .read_in_answer = &read_in_answer_of<Facts>      // each record read of the members as its description says
//   return read_in_answer_with(result.body, read_facts(result.body));  // a record the tool reads itself
//   const AnswerRecord<Facts> facts(result, &read_facts);  // the kept record, else the members read
//   const AnswerRecord<Facts> facts(result);               // the same, read as its description says

#include <memory>
#include <optional>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/changed_files.h"
#include "agent/core/result_outcome.h"
#include "agent/core/result_seats.h"
#include "agent/core/tool_answer.h"
#include "agent/core/tool_result.h"
#include "support/json.h"

namespace quorvex::tools {

// The answer of a result read in that keeps `records`, with the views every reader below the tools takes,
// each read of the result's members as those readers read a result that keeps none: its outcome
// (read_result_outcome), the paths it asks to seat (read_seat_paths) and the files it changed
// (read_changed_files).
template <class... Records>
std::shared_ptr<const ToolAnswer> read_in_answer_with(const Json& members, Records... records) {
  return make_tool_answer(std::move(records)..., read_result_outcome(members), read_seat_paths(members),
                          read_changed_files(members));
}

// The same, each record read of the members by its description (read_tool_input_or_empty), as
// result_record reads it of a result that keeps none.
template <class... Records>
std::shared_ptr<const ToolAnswer> read_in_answer_of(const ToolResult& result) {
  return read_in_answer_with(result.body, read_tool_input_or_empty<Records>(result.body)...);
}

// The record `Record` of a result as its readers take it: the one its answer keeps (the round's, or the one
// the result was read in with), else `read` of its members, for a result that keeps none (one made of
// members alone, one written over, or one that answered otherwise). It points into the result or holds what
// it read: it outlives neither.
template <class Record>
class AnswerRecord {
 public:
  AnswerRecord(const ToolResult& result, Record (*read)(const Json& members))
      : record_(result.answer_as<Record>()) {
    if (record_ == nullptr) record_ = &read_.emplace(read(result.body));
  }
  // The members read as the record's description says (read_tool_input_or_empty), as read_in_answer_of
  // reads them where the result comes in.
  explicit AnswerRecord(const ToolResult& result) : AnswerRecord(result, &read_tool_input_or_empty<Record>) {}
  AnswerRecord(const AnswerRecord&) = delete;
  AnswerRecord& operator=(const AnswerRecord&) = delete;

  const Record& operator*() const { return *record_; }
  const Record* operator->() const { return record_; }
  // The record it read of the members, which a reader may take from; null when the result kept one.
  Record* held() { return read_ ? &*read_ : nullptr; }

 private:
  std::optional<Record> read_;
  const Record* record_ = nullptr;
};

}  // namespace quorvex::tools
