#pragma once
// Reading a tool's arguments as its input record (a record with the record engine's description),
// and the loose field readers tools use where their arguments were always taken as they came.

#include <map>
#include <optional>
#include <string>
#include <utility>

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

}  // namespace quorvex::tools
