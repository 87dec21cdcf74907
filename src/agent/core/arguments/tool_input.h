#pragma once
// Reading a tool's arguments as its input record (a record with the record engine's description),
// and the loose field readers tools use where their arguments were always taken as they came.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/deserializer.h"
#include "records/record_json.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

// The arguments read as the input record `T`. Only an object is read (the record engine would take a
// list as the record's array form); other arguments fail.
template <class T>
Result<T> read_tool_input(const Json& arguments) {
  if (!arguments.is_object()) return Err(std::string("The tool's arguments are not an object."));
  return records::read_from_value<T>(arguments);
}

// The same for a tool whose arguments are never refused: arguments that are not an object (or, never
// with fields read loosely, fail to read) give the empty record.
template <class T>
T read_tool_input_or_empty(const Json& arguments) {
  Result<T> read = read_tool_input<T>(arguments);
  return read.ok() ? std::move(read).value() : T{};
}

// The record `T` of a tool result: the one the tool left in its answer when it left one, else its members
// read as `T` (a result read in from JSON, a tool that keeps no answer), as read_tool_input_or_empty.
template <class T, class AnyToolResult>
T result_record(const AnyToolResult& result) {
  if (const T* kept = result.template answer_as<T>()) return *kept;
  return read_tool_input_or_empty<T>(result.body);
}

// A field read as its text when it is one and as empty otherwise: it never fails.
records::ReadStatus read_text_or_empty(records::Deserializer& from, std::string& out);
// The same, the text trimmed of white space at both ends.
records::ReadStatus read_trimmed_text_or_empty(records::Deserializer& from, std::string& out);
// A field read as its text when it is one and as none otherwise: it never fails.
records::ReadStatus read_text_or_none(records::Deserializer& from, std::optional<std::string>& out);
// A field read as true only when it is the flag true: it never fails.
records::ReadStatus read_flag_or_false(records::Deserializer& from, bool& out);
// A field read as its members when it is an object and as none otherwise: it never fails.
records::ReadStatus read_object_or_none(records::Deserializer& from, std::optional<std::map<std::string, Json>>& out);
// A session id as the model gives it: a non-blank text trimmed, an integer in decimal, a fraction cut toward
// zero; empty for anything else. It never fails.
records::ReadStatus read_session_id_or_empty(records::Deserializer& from, std::string& out);
// A count as the model gives it: an integer (above the signed 64-bit maximum: the maximum), a fraction cut
// toward zero (saturating, NaN 0), or a text that is, once trimmed, a decimal integer with at most one leading
// sign and in range; none for anything else. It never fails.
records::ReadStatus read_loose_integer_or_none(records::Deserializer& from, std::optional<std::int64_t>& out);

// The paths the model's arguments name, as distinct texts: each entry trimmed, empty ones dropped, a later
// copy of an earlier entry dropped (exact, case-sensitive comparison). Arguments that are no object name none.
//
// The arguments' `paths`, else their `path`, else the result's `paths` then `blocks[].path`.
std::vector<std::string> parse_read_paths(const Json& arguments, const Json& result);
// `path`, then `edits[].path`.
std::vector<std::string> parse_edit_paths(const Json& arguments);
// `path`, then `edits[].path`, then each element of `files` (a text, or an object's `path`), by the rules of
// push_distinct_edit_path (tool_argument_readers.h).
std::vector<std::string> parse_edit_file_paths(const Json& arguments);

}  // namespace quorvex::tools
