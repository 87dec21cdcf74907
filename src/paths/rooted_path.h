#pragma once
// A path below a workspace folder in the rooted form the stores and hooks key files by ("/src/a.ts",
// "/" for the folder itself). It is made once: from a path already confined below its folder, whose
// relative part is clean, so nothing is normalised again; or, where a text comes in from outside (a
// window's record, a stored row), from that text in the ledger's form. Whatever takes one below the
// door uses its text as it stands.

#include <string>
#include <string_view>
#include <utility>

#include "paths/path_jail.h"
#include "records/codec.h"

namespace quorvex::paths {

class RootedPath {
 public:
  // The folder itself ("/").
  RootedPath() = default;
  // The confined path's relative part in rooted form.
  static RootedPath of(const ConfinedPath& confined) { return RootedPath(confined.rooted()); }
  // A text from outside in rooted form, each non-overlapping pair of slashes after the first made
  // one (rooted_path_form_merging_slash_pairs).
  static RootedPath from_text(std::string_view text);

  const std::string& text() const { return text_; }
  bool operator==(const RootedPath&) const = default;

 private:
  explicit RootedPath(std::string text) : text_(std::move(text)) {}
  std::string text_ = "/";
};

}  // namespace quorvex::paths

namespace quorvex::records {

// Written as its text; a text read is taken in the ledger's form (RootedPath::from_text).
template <>
struct Codec<paths::RootedPath> {
  static ReadStatus read(Deserializer& from, paths::RootedPath& out) {
    std::string text;
    RECORDS_TRY(Codec<std::string>::read(from, text));
    out = paths::RootedPath::from_text(text);
    return {};
  }
  static void write(JsonWriter& writer, const paths::RootedPath& path) { writer.string(path.text()); }
  static Json to_value(const paths::RootedPath& path) { return path.text(); }
};
template <>
struct ValueSchema<paths::RootedPath> {
  static Json schema() { return Json{{"type", "string"}}; }
};

}  // namespace quorvex::records
