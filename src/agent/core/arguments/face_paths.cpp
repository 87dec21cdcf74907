#include "agent/core/arguments/face_paths.h"

#include <algorithm>
#include <utility>

#include "records/codec.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/core/arguments/tool_argument_readers.h"

namespace quorvex::tools {

namespace {

// An object's "path" text.
struct PathMember {
  std::optional<std::string> path;
};

const records::RecordDescription<PathMember>& describe(records::Tag<PathMember>) {
  static const auto description = records::RecordDescription<PathMember>("PathMember")
                                       .field("path", &PathMember::path, records::Presence::kDefaulted,
                                              records::read_text_when_text);
  return description;
}

// The path texts of a list's elements: its texts (when `texts` is set) and the "path" texts of its
// objects (when `objects` is set); other elements and a value that is no list name nothing.
class PathElementsVisitor final : public records::CompoundVisitor {
 public:
  PathElementsVisitor(std::vector<std::string>& out, bool texts, bool objects)
      : out_(out), texts_(texts), objects_(objects) {}
  records::ReadStatus visit_map(records::MapAccess&) override { return {}; }
  records::ReadStatus visit_seq(records::SeqAccess& seq) override {
    for (;;) {
      records::Deserializer* element = nullptr;
      bool has_element = false;
      RECORDS_TRY(seq.next_element(element, has_element));
      if (!has_element) return {};
      records::Scalar found;
      RECORDS_TRY(element->scalar(found));
      if (found.kind == records::Scalar::Kind::kString) {
        if (texts_) out_.push_back(std::move(found.text));
      } else if (found.kind == records::Scalar::Kind::kObject && objects_) {
        PathMember member;
        RECORDS_TRY(records::Codec<PathMember>::read(*element, member));
        if (member.path) out_.push_back(std::move(*member.path));
      } else if (found.kind == records::Scalar::Kind::kArray || found.kind == records::Scalar::Kind::kObject) {
        RECORDS_TRY(element->skip());
      }
    }
  }

 private:
  std::vector<std::string>& out_;
  bool texts_;
  bool objects_;
};

records::ReadStatus read_path_elements(records::Deserializer& from, std::vector<std::string>& out, bool texts,
                                       bool objects) {
  out.clear();
  records::Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == records::Scalar::Kind::kObject) return from.skip();
  if (found.kind != records::Scalar::Kind::kArray) return {};
  PathElementsVisitor visitor(out, texts, objects);
  return from.compound(records::Deserializer::Accept::kSeq, "a sequence", visitor);
}

records::ReadStatus read_edit_paths(records::Deserializer& from, std::vector<std::string>& out) {
  return read_path_elements(from, out, false, true);
}

records::ReadStatus read_file_paths(records::Deserializer& from, std::vector<std::string>& out) {
  return read_path_elements(from, out, true, true);
}

records::ReadStatus read_listed_paths(records::Deserializer& from, std::vector<std::string>& out) {
  return read_path_elements(from, out, true, false);
}

// An object read as the one nested source; another value gives none.
records::ReadStatus read_nested_source(records::Deserializer& from, std::vector<FacePathSource>& out) {
  out.clear();
  records::Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == records::Scalar::Kind::kArray) return from.skip();
  if (found.kind != records::Scalar::Kind::kObject) return {};
  FacePathSource nested;
  RECORDS_TRY(records::Codec<FacePathSource>::read(from, nested));
  out.push_back(std::move(nested));
  return {};
}

records::ReadStatus read_nested_sources(records::Deserializer& from, std::vector<FacePathSource>& out) {
  return records::read_records_of_list<FacePathSource>(from, out);
}

bool is_name_byte(char c) {
  return c == '.' || c == '/' || c == '_' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}

bool is_cut_off_prefix(std::string_view prefix, std::string_view path) {
  return !prefix.empty() && prefix.size() < path.size() && path.starts_with(prefix) &&
         is_name_byte(path[prefix.size()]);
}

bool is_bare_file_name(std::string_view name, std::string_view path) {
  if (name.find('/') != std::string_view::npos) return false;
  const std::size_t slash = path.rfind('/');
  return slash != std::string_view::npos && path.substr(slash + 1) == name;
}

}  // namespace

const records::RecordDescription<FacePathSource>& describe(records::Tag<FacePathSource>) {
  using R = FacePathSource;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("FacePathSource")
          .field("path", &R::path, Presence::kDefaulted, records::read_text_when_text)
          .field("edits", &R::edit_paths, Presence::kDefaulted, read_edit_paths)
          .field("files", &R::file_paths, Presence::kDefaulted, read_file_paths)
          .field("paths", &R::listed_paths, Presence::kDefaulted, read_listed_paths)
          .field("arguments", &R::arguments, Presence::kDefaulted, read_nested_source)
          .field("payloads", &R::payloads, Presence::kDefaulted, read_nested_sources)
          .field("actions", &R::actions, Presence::kDefaulted, read_nested_sources);
  return description;
}

void gather_face_paths(const FacePathSource& source, std::vector<std::string>& paths) {
  if (source.path) push_distinct_edit_path(paths, *source.path);
  for (const auto* listed : {&source.edit_paths, &source.file_paths, &source.listed_paths}) {
    for (const std::string& path : *listed) push_distinct_edit_path(paths, path);
  }
  for (const auto* nested : {&source.arguments, &source.payloads, &source.actions}) {
    for (const FacePathSource& element : *nested) gather_face_paths(element, paths);
  }
}

bool is_covered_by_path(std::string_view listed, std::string_view path) {
  if (listed.empty() || path.empty() || listed == path) return false;
  return is_cut_off_prefix(listed, path) || is_bare_file_name(listed, path);
}

void merge_face_paths(std::vector<std::string>& paths, const std::vector<std::string>& candidates) {
  for (const std::string& raw : candidates) {
    const std::string_view candidate = trim_white_space(raw);
    if (candidate.empty()) continue;
    const bool superseded = std::ranges::any_of(paths, [&](const std::string& listed) {
      return listed == candidate || is_cut_off_prefix(candidate, listed) ||
             is_bare_file_name(candidate, listed);
    });
    if (superseded) continue;
    std::erase_if(paths, [&](const std::string& listed) { return is_covered_by_path(listed, candidate); });
    paths.emplace_back(candidate);
  }
}

std::vector<std::string> collect_face_paths(const FacePathSource& arguments) {
  std::vector<std::string> gathered;
  gather_face_paths(arguments, gathered);
  std::vector<std::string> paths;
  merge_face_paths(paths, gathered);
  return paths;
}

}  // namespace quorvex::tools
