#pragma once
// Reading a record out of a model's reply text. Models asked for JSON only do not always obey: the
// JSON may be fenced as code, preceded by a <think> block, wrapped in prose, or sent as a JSON
// string that holds the JSON. read_structured_reply tries a fixed series of readings and stops at
// the first that yields the record:
//
//   1. clean the text (extract_structured_json);
//   2. read the record from the cleaned text in the text form;
//   3. when the cleaned text is one JSON string S: read the record from S (trimmed) in the text
//      form; failing that, when parse_first_json_value(S) finds a value, read the record from that
//      value and return the outcome, record or error;
//   4. when parse_first_json_value(cleaned text) finds a value, read the record from it and return
//      the outcome;
//   5. otherwise return the error of step 2.

#include <optional>
#include <string>
#include <string_view>

#include "records/record_json.h"
#include "support/result.h"
#include "support/text.h"

namespace quorvex::records {

// Trims white space and a leading run of invisible marks (U+200B, U+200C, U+200D, U+2060, U+FEFF);
// unwraps a code fence (``` or ~~~, with an optional json or JSON tag) that opens the text, cutting
// at the last closing fence; then, when a <think> ... </think> block (any letter case) is followed
// by non-blank text, keeps only that text. Never fails.
std::string extract_structured_json(std::string_view reply);

// Parses one JSON value starting at the first "{" or "[" of the text and ignores what follows it.
// None when there is no such character or the value there is not valid JSON (no later bracket is
// tried).
std::optional<Json> parse_first_json_value(std::string_view text);

template <class T>
Result<T> read_structured_reply(std::string_view candidate) {
  const std::string cleaned = extract_structured_json(candidate);
  Result<T> direct = read_from_text<T>(cleaned);
  if (direct.ok()) return direct;

  if (Result<Json> whole = parse_json_value(cleaned); whole.ok() && whole->is_string()) {
    const std::string& inner = whole->template get_ref<const std::string&>();
    Result<T> from_inner = read_from_text<T>(trim_white_space(inner));
    if (from_inner.ok()) return from_inner;
    if (std::optional<Json> first = parse_first_json_value(inner)) return read_from_value<T>(*first);
  }
  if (std::optional<Json> first = parse_first_json_value(cleaned)) return read_from_value<T>(*first);
  return direct;
}

}  // namespace quorvex::records
