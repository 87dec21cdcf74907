#include "agent/tools/edit/edit_input.h"

#include <initializer_list>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/edit/exact_text_edit_records.h"
#include "records/json_schema.h"
#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

constexpr const char* kEditPathDescription =
    "Workspace path from the tool result lane. Omit when only one file is seated — architecture targets it.";

// The input read as its record; arguments that are not an object give the empty input (no field
// ever fails, as every one is read loosely).
template <class T>
T read_loosely(const Json& arguments) {
  Result<T> read = read_tool_input<T>(arguments);
  return read.ok() ? std::move(read).value() : T{};
}

records::ReadStatus read_text_as_given(records::Deserializer& from, std::string& out) {
  if (records::ReadStatus status = read_text_or_empty(from, out); !status.ok()) return status;
  out = normalize_crlf(out);
  return {};
}

records::ReadStatus read_trimmed_quote(records::Deserializer& from, std::string& out) {
  if (records::ReadStatus status = read_trimmed_text_or_empty(from, out); !status.ok()) return status;
  out = normalize_crlf(out);
  return {};
}

records::ReadStatus read_place(records::Deserializer& from, std::optional<InsertPlace>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (!value.is_string()) return {};
  const std::string word = ascii_lower(trim_white_space(value.get_ref<const std::string&>()));
  if (word == "prepend") out = InsertPlace::kPrepend;
  if (word == "append") out = InsertPlace::kAppend;
  return {};
}

// The texts of a list, trimmed, blank ones left out; anything else reads as none.
records::ReadStatus read_trimmed_texts_of_list(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.clear();
  if (!value.is_array()) return {};
  for (const Json& item : value) {
    if (!item.is_string()) continue;
    std::string text(trim_white_space(item.get_ref<const std::string&>()));
    if (!text.empty()) out.push_back(std::move(text));
  }
  return {};
}

// The first of the members that is a text with something besides white space, trimmed and with its
// line breaks normalised; "" when none is.
std::string first_text_member(const Json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    std::string text = string_member(object, key);
    if (!text.empty()) return normalize_crlf(text);
  }
  return {};
}

// One edit from a JSON value: an object's members, its quote and replacement also under the
// spellings not offered; anything else is the empty edit.
FileEdit read_file_edit(const Json& value) {
  if (!value.is_object()) return {};
  FileEdit edit = read_loosely<FileEdit>(value);
  if (edit.exact_text.empty()) edit.exact_text = first_text_member(value, {"exact_text", "find"});
  if (edit.replacement.empty()) edit.replacement = first_text_member(value, {"replace"});
  return edit;
}

records::ReadStatus read_edit_list(records::Deserializer& from, std::optional<std::vector<FileEdit>>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (!value.is_array()) return {};
  out.emplace();
  for (const Json& item : value) out->push_back(read_file_edit(item));
  return {};
}

}  // namespace

const records::RecordDescription<FileCreateInput>& describe(records::Tag<FileCreateInput>) {
  using R = FileCreateInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("FileCreateInput")
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_required()
          .explained("Exact workspace-relative file path, e.g. src/components/ComparePanel.jsx.")
          .field("content", &R::content, Presence::kDefaulted, read_text_as_given)
          .offered_required()
          .explained("Full content of the new file.");
  return description;
}

const records::EnumDescription<InsertPlace>& describe(records::Tag<InsertPlace>) {
  static const records::EnumDescription<InsertPlace> description(
      "InsertPlace", {{InsertPlace::kPrepend, "prepend"}, {InsertPlace::kAppend, "append"}});
  return description;
}

const records::RecordDescription<FileInsertInput>& describe(records::Tag<FileInsertInput>) {
  using R = FileInsertInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("FileInsertInput")
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .explained(kEditPathDescription)
          .field("exact_text", &R::exact_text, Presence::kDefaulted, read_trimmed_quote)
          .offered_required()
          .explained("Exact substring already in that file.")
          .field("text", &R::text, Presence::kDefaulted, read_text_as_given)
          .offered_required()
          .explained("Text to insert immediately before or after the matched span.")
          .field("prepend_or_append", &R::place, Presence::kDefaulted, read_place)
          .offered_required()
          .explained("prepend = insert before exact_text. append = insert after exact_text.")
          .field("occurrence", &R::occurrence, Presence::kDefaulted, edit::read_occurrence)
          .explained("Omit when the span is unique. 1-based match index when several matches exist.");
  return description;
}

const records::RecordDescription<FileEdit>& describe(records::Tag<FileEdit>) {
  using R = FileEdit;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("FileEdit")
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .explained(kEditPathDescription)
          .field("exact_text_to_replace", &R::exact_text, Presence::kDefaulted, read_trimmed_quote)
          .offered_required()
          .explained("Use the smallest unique span to change.")
          .field("replacement_text", &R::replacement, Presence::kDefaulted, read_trimmed_quote)
          .offered_required()
          .explained("Replacement text. Use \"\" to delete the matched span.")
          .field("occurrence", &R::occurrence, Presence::kDefaulted, edit::read_occurrence)
          .explained(
              "Omit when the span is unique. 1-based match index when several matches exist. all = every match.");
  return description;
}

const records::RecordDescription<FileEditsInput>& describe(records::Tag<FileEditsInput>) {
  using R = FileEditsInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("FileEditsInput")
          .field("edits", &R::edits, Presence::kDefaulted, read_edit_list)
          .offered_required()
          .explained("Edit triples, applied in order. Same keys on every item.")
          .field("previous_file_reads_no_longer_needed", &R::previous_file_reads_no_longer_needed,
                 Presence::kDefaulted, read_trimmed_texts_of_list)
          .explained(
              "Optional. Prior workspace_read_files paths that this edit makes unnecessary. Architecture drops "
              "those FILE seats on the rewake. Omit or [] to keep them.");
  return description;
}

FileCreateInput read_file_create_input(const Json& arguments) { return read_loosely<FileCreateInput>(arguments); }

FileInsertInput read_file_insert_input(const Json& arguments) { return read_loosely<FileInsertInput>(arguments); }

FileEditsInput read_file_edits_input(const Json& arguments) {
  FileEditsInput input = read_loosely<FileEditsInput>(arguments);
  input.own = read_file_edit(arguments);
  return input;
}

std::vector<FileEdit> requested_edits(const FileEditsInput& input) {
  if (!input.edits) {
    if (input.own.path.empty() && input.own.exact_text.empty()) return {};
    return {input.own};
  }
  std::vector<FileEdit> edits = *input.edits;
  for (FileEdit& edit : edits) {
    if (edit.path.empty()) edit.path = input.own.path;
  }
  return edits;
}

Json file_create_schema() { return records::json_schema(describe(records::Tag<FileCreateInput>{})); }
Json file_insert_schema() { return records::json_schema(describe(records::Tag<FileInsertInput>{})); }
Json file_edits_schema() { return records::json_schema(describe(records::Tag<FileEditsInput>{})); }

}  // namespace quorvex::tools

namespace quorvex::records {

Json Codec<tools::edit::Occurrence>::to_value(const tools::edit::Occurrence& occurrence) {
  using Kind = tools::edit::Occurrence::Kind;
  switch (occurrence.kind) {
    case Kind::All:
      return "all";
    case Kind::Nth:
      return std::to_string(occurrence.n);
    case Kind::None:
      break;
  }
  return nullptr;
}

}  // namespace quorvex::records
