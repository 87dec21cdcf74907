#pragma once
// Element-wise forms of a list: each element becomes exactly one text or JSON value, in order (nothing
// dropped, merged or reordered). Joining and embedding are the callers'.

#include <string>
#include <vector>

#include "brain/file_check_entry.h"
#include "support/json.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::tools {

// An image attached to a user message: its address and its label.
struct AttachedImage {
  std::string url;
  std::string label;
};

// "- " + text.
std::vector<std::string> bullet_lines(const std::vector<std::string>& texts);
// Each text trimmed and cut to 90 characters ("…" as the 90th when longer), between double quotes.
std::vector<std::string> quoted_clipped_texts(const std::vector<std::string>& texts);
// Each path as given, with " (In CURRENT VERSIONS above)" behind it when its normal form is not empty and
// equals the normal form of one of `current_versions`.
std::vector<std::string> mark_current_version_paths(const std::vector<std::string>& paths,
                                                    const std::vector<std::string>& current_versions);
// Each text as a JSON string literal (quotes and escapes).
std::vector<std::string> json_string_literals(const std::vector<std::string>& texts);
// The text of each console call argument (a DevTools remote object): its "description" text, else its
// "value" text, else its "value" as compact JSON, else the whole object as compact JSON.
std::vector<std::string> console_arg_texts(const std::vector<Json>& arguments);
// render_json_value_text of each value.
std::vector<std::string> json_values_as_text(const std::vector<Json>& values);
// "[" + label + "]".
std::vector<std::string> bracketed_image_labels(const std::vector<AttachedImage>& images);
// The JSON form of each file check result.
std::vector<Json> file_check_results_json(const std::vector<brain::FileCheckEntry>& entries);
// The JSON form of each declared toolchain record.
std::vector<Json> toolchain_records_json(const std::vector<terminal::ToolchainRecord>& records);

}  // namespace quorvex::tools
