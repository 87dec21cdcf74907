#pragma once
// The JSON objects that describe one block of a workspace query answer to the model, and the id by
// which the answer refers to a block.

#include <cstdint>
#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex::brain {

// One block of a workspace query answer: a function, a style rule, a class or type, or a chunk of
// a whole file. Lines are counted from 1; a value of 0 or below counts as unknown for ids and labels.
struct QueryBlock {
  std::optional<std::int64_t> start_line;
  std::optional<std::int64_t> end_line;
  std::optional<std::int64_t> total_lines;
  std::optional<std::int64_t> next_start_line;
  std::string path;
  std::string lane;  // "functions", "style_blocks", "classes_or_type_blocks", "full_file_chunks", ...
  std::string kind;
  std::string name;
  std::string signature;  // may be empty
  std::string text;
  bool complete_file = false;
};

// "function_block", "style_block" or "supporting_block" by the block's lane.
std::string block_role(const std::string& lane);

// The trimmed path, followed by "#" and the start line for a partial block with a known start.
std::string query_block_id(const QueryBlock& block);

// The block object: id, block_role, lane, kind, name, path, lines, signature_or_header, preview, text.
Json render_query_block(const QueryBlock& block);

// The block object as a supporting block, with the edit contract and the file's line counts.
Json render_supporting_block(const QueryBlock& block);

}  // namespace quorvex::brain
