#pragma once
// Reading a typed reply record out of a whole one-shot reply document. The answer may come as the
// first tool call's arguments, as the message content, or as the message's "parsed" member; each
// candidate is tried in that order with the use's reader.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::llm {

inline constexpr std::string_view kNoStructuredResponse = "provider returned no structured response";

template <class T>
struct ParsedStructuredOutput {
  T reply;
  std::string raw_text;  // the candidate the reply was read from
};

template <class T>
using StructuredTextReader = std::function<Result<T>(std::string_view)>;

// The candidate texts of a reply document, in the order they are tried.
std::vector<std::string> structured_output_candidates(const Json& reply);

// "invalid structured output: <error> (<bytes> bytes)".
std::string invalid_structured_output_error(std::string_view error, std::size_t candidate_bytes);

// The first candidate the reader accepts, with its text; kNoStructuredResponse without any
// candidate; the invalid-structured-output text of the last candidate when all fail.
template <class T>
Result<ParsedStructuredOutput<T>> parse_structured_output(const Json& reply, const StructuredTextReader<T>& read) {
  const std::vector<std::string> candidates = structured_output_candidates(reply);
  if (candidates.empty()) return Err(std::string(kNoStructuredResponse));
  std::string last_error;
  for (const std::string& candidate : candidates) {
    Result<T> record = read(candidate);
    if (record.ok()) return ParsedStructuredOutput<T>{std::move(record).value(), candidate};
    last_error = record.error();
  }
  return Err(invalid_structured_output_error(last_error, candidates.back().size()));
}

}  // namespace quorvex::llm
