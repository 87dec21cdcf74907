#pragma once
// Reading a JSON object text member by member with the record engine, for messages whose members
// are taken one at a time (a call line of the test host, a page message): each member's value is
// read in place or only spanned, so a member can be kept exactly as it was written.
//
//   std::optional<ObjectTextError> error = read_object_text(text, [&](const std::string& key,
//                                                                     TextDeserializer& value) {
//     if (key == "id") return span_value(value, text, id_text);
//     return value.any(members[key]);  // nesting bounded as everywhere in the engine
//   });
//
// The whole text is checked for form first (at any depth, building nothing), so a text that is not
// JSON never reaches the callback.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/read_status.h"
#include "records/text_deserializer.h"

namespace quorvex::records {

struct ObjectTextError {
  enum class Kind {
    not_json,    // the text is not one JSON value
    not_object,  // it is JSON, but not an object
    member,      // the callback's reading of a member failed
  };
  Kind kind = Kind::not_json;
  std::string text;  // the engine's error text with its position in the whole text (empty for not_object)
};

// Called with each key in text order (a repeated key again) and the reader standing at its value,
// which the callback must read or skip.
using ObjectMemberReader = std::function<ReadStatus(const std::string& key, TextDeserializer& value)>;

// Nothing when every member was read.
std::optional<ObjectTextError> read_object_text(std::string_view text, const ObjectMemberReader& on_member);

// Skips the value the reader stands at and gives its text in `text` (which the reader reads),
// without the white space around it.
ReadStatus span_value(TextDeserializer& value, std::string_view text, std::string& written);

}  // namespace quorvex::records
