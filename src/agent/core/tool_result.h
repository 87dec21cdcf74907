#pragma once
// What one tool call answers: the call it answers (the head every tool result starts with) and the
// members the tool wrote of its own. Inside the turn it is this record; its JSON object is written where
// it leaves (a door; the model reads the text its tool writes of it):
//
//   {"emittedArguments", "id", "name", "transportToolCallId", "wireKind", ...the tool's own members}
//
// Every result a round builds keeps its tool's answer typed in `answer` (tool_answer.h) beside the
// members written from it, with the outcome every reader after the arm asks for (result_outcome.h) and,
// for a mutation, the files it changed (changed_files.h); the readers take the records from there. A
// result read in from JSON is given its answer once, where it comes in (tool_result_from_json): the tool
// of its wire kind reads it of its members (ToolFamily::read_in_answer), each view as the readers read
// it, so built and read-in results are read one way. The seats the round gives the files the result asks
// for are kept in `seats` (result_seats.h), and the proof it gives a mutation that its writes landed in
// `confirmation` (write_confirmation.h); both are written as members only where it leaves, and so are the
// blocks a hand-off carried (handoff_deposit.h) that a result read in comes with. A result read in holds
// them the same way, whatever shape they came in (take_result_seats, take_write_confirmation): an
// entry of another shape keeps what its readers read of it beside the entry as it came, so every reader
// reads the records alone and the result is written back byte for byte.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/handoff_deposit.h"
#include "agent/core/result_seats.h"
#include "agent/core/tool_answer.h"
#include "agent/core/tool_call.h"
#include "agent/core/write_confirmation.h"
#include "support/json.h"

namespace quorvex::tools {

struct ToolResult {
  std::string id;                      // the call's id within the turn
  std::string name;                    // the tool name as the model wrote it
  std::string transport_tool_call_id;  // the id under which the provider carried the call
  Json emitted_arguments;              // the call's arguments as parsed
  std::string wire_kind;               // what kind of result it is: "mutation", "inspect", "terminal", ...
  Json body = Json::object();          // the tool's own members, under their keys (never a head key)
  // The tool's answer as the records it wrote `body` from, or, for a result read in from JSON, as its tool
  // reads them of `body`; none when its tool reads none, and for a result written over. Two results are
  // the same when all else is: the body says what it holds.
  std::shared_ptr<const ToolAnswer> answer;
  // The seats the round gave the files the result asks for; none before it seats them. A result read in
  // from JSON holds those it came with, whatever their shape (take_result_seats); none when it came with
  // neither list.
  std::optional<ResultSeats> seats;
  // The write facts and file blocks the round gave a mutation result; none before it gives them. A result
  // read in from JSON holds those it came with, whatever their shape (take_write_confirmation); none when it
  // came with neither list.
  std::optional<WriteConfirmation> confirmation;
  // The blocks of a hand-off a result read in from JSON carries (take_handoff_deposit); none for every
  // result a round builds, and for one read in without them.
  std::optional<HandoffDeposit> handoff;
  bool operator==(const ToolResult& other) const;

  // The record of type `Record` the tool's answer holds, or null.
  template <class Record>
  const Record* answer_as() const {
    return answer ? answer->as<Record>() : nullptr;
  }

  // The tool's member `key`, or none.
  const Json* member(std::string_view key) const;
  // The text of member `key`; empty when it is absent or no text.
  std::string text(std::string_view key) const;
  // Whether its outcome (result_outcome.h) names an error: a message that is not blank under "error".
  bool has_error() const;
};

// The deferred CURRENT VERSIONS blocks of a result: its seats' (the round's, or those it was read in with);
// none when it holds none.
std::span<const records::DepositBlock> result_deferred_blocks(const ToolResult& result);

// The blocks of the files a mutation result wrote: its confirmation's (the round's, or the one it was read
// in with); none when it holds none.
std::span<const records::DepositBlock> result_file_blocks(const ToolResult& result);

// The blocks of a hand-off the result carries; none when it carries none.
std::span<const Json> result_handoff_blocks(const ToolResult& result);

// The head of the result that answers `call`, with no member of the tool's own yet.
ToolResult tool_result_head(const ToolCall& call, std::string wire_kind);

// The result's JSON object: the tool's members, its confirmation, its seats, its hand-off's blocks and the
// head.
Json tool_result_json(const ToolResult& result);

// Each result's JSON object, in order.
std::vector<Json> tool_results_json(std::span<const ToolResult> results);

// A result object read where one comes in as JSON (a door, a test's fixture): the head members taken out
// (a head member that is no text gives an empty field), everything else the body, and the answer the tool
// of its wire kind reads of the body (ToolFamily::read_in_answer; none when it reads none); then the seats
// and confirmation it holds and the blocks of a hand-off it carries, taken out of the body. A value that is no object
// gives an empty result. tool_result_json writes it back as it came, byte for byte.
ToolResult tool_result_from_json(Json object);

// Each object read as a result, in order.
std::vector<ToolResult> tool_results_from_json(std::vector<Json> objects);

// The typed answer the tool of the result's wire kind reads of its members (ToolFamily::read_in_answer),
// as tool_result_from_json gives it; none when that tool reads none. A result whose members were written
// over after its tool answered (a terminal run stamped with its session's state) is given it again.
std::shared_ptr<const ToolAnswer> read_in_tool_answer(const ToolResult& result);

}  // namespace quorvex::tools
