#pragma once
// The id under which the trace store keeps one part of a traced request body: the first 32 hexadecimal
// digits (128 bits) of the SHA-256 of the part's level, a line feed and its body. A message's compact text
// is a part of level 0, so whoever writes a message's text once can name it once.

#include <cstddef>
#include <string>
#include <string_view>

#include "support/sha256.h"

namespace quorvex {

inline constexpr std::size_t kTracePartIdDigits = 32;

std::string trace_part_id(Sha256& hasher, int level, std::string_view body);
std::string trace_part_id(int level, std::string_view body);

// True for text of the form trace_part_id gives: 32 lower-case hexadecimal digits.
bool is_trace_part_id(std::string_view text);

}  // namespace quorvex
