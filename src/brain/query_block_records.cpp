#include "brain/query_block_records.h"

#include <cstddef>
#include <string_view>

#include "support/text.h"

namespace quorvex::brain {
namespace {

constexpr std::size_t kPreviewChars = 240;

bool positive(const std::optional<std::int64_t>& line) { return line && *line > 0; }

std::string lines_label(const QueryBlock& block) {
  if (positive(block.start_line) && positive(block.end_line)) {
    return "L" + std::to_string(*block.start_line) + "-" + std::to_string(*block.end_line);
  }
  if (positive(block.start_line)) return "L" + std::to_string(*block.start_line);
  return "L?";
}

// Whitespace runs collapse to one space, ends dropped; at most `limit` code points are kept.
// Bytes that are not well-formed UTF-8 count as one character each and are kept as they are.
std::string collapsed_prefix(std::string_view source, std::size_t limit) {
  std::string out;
  std::size_t kept = 0;
  bool pending_space = false;
  std::size_t pos = 0;
  while (pos < source.size() && kept < limit) {
    char32_t code_point = 0;
    std::size_t length = decode_utf8_at(source, pos, code_point);
    if (length != 0 && is_white_space(code_point)) {
      pending_space = !out.empty();
      pos += length;
      continue;
    }
    if (length == 0) length = 1;
    if (pending_space) {
      out.push_back(' ');
      pending_space = false;
      if (++kept == limit) break;
    }
    out.append(source.substr(pos, length));
    ++kept;
    pos += length;
  }
  return out;
}

std::string_view preview_source(const QueryBlock& block) {
  if (!trim_white_space(block.text).empty()) return block.text;
  if (!trim_white_space(block.signature).empty()) return block.signature;
  return block.name;
}

Json line_or_null(const std::optional<std::int64_t>& line) { return line ? Json(*line) : Json(nullptr); }

}  // namespace

std::string block_role(const std::string& lane) {
  if (lane == "functions" || lane == "classes_or_type_blocks") return "function_block";
  if (lane == "style_blocks") return "style_block";
  return "supporting_block";
}

std::string query_block_id(const QueryBlock& block) {
  std::string path = trimmed(block.path);
  if (!path.empty() && !block.complete_file && positive(block.start_line)) {
    return path + "#" + std::to_string(*block.start_line);
  }
  return path;
}

Json render_query_block(const QueryBlock& block) {
  Json object = Json::object();
  object["id"] = query_block_id(block);
  object["block_role"] = block_role(block.lane);
  object["lane"] = block.lane;
  object["kind"] = block.kind;
  object["name"] = block.name;
  object["path"] = block.path;
  object["lines"] = lines_label(block);
  object["signature_or_header"] = block.signature.empty() ? block.name : block.signature;
  object["preview"] = collapsed_prefix(preview_source(block), kPreviewChars);
  object["text"] = block.text;
  return object;
}

Json render_supporting_block(const QueryBlock& block) {
  Json object = render_query_block(block);
  object["block_role"] = "supporting_block";
  object["edit_contract"] = Json{
      {"strategy", "replace_in_block"},
      {"path", block.path},
      {"start_line", line_or_null(block.start_line)},
      {"end_line", line_or_null(block.end_line)},
      {"instruction", "Use files.make_edits or files.prepend_or_append_to_exact_match_text."},
  };
  object["complete_file"] = block.complete_file;
  object["total_lines"] = line_or_null(block.total_lines);
  object["next_start_line"] = line_or_null(block.next_start_line);
  return object;
}

}  // namespace quorvex::brain
