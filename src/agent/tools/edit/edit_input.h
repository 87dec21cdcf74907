#pragma once
// The arguments the model gives the three file edit tools: a create's `path` and `content`, an
// insert's `path`, `exact_text`, `text`, `prepend_or_append` and `occurrence`, and an edits call's
// `edits` (each a `path`, `exact_text_to_replace`, `replacement_text` and `occurrence`). Their
// descriptions yield the schemas the model is offered.
//
// The arguments are read loosely, as they always were, and never refused (a refusal is the tool's
// own, in its words): a value that is not a text gives an empty text, and arguments that are not an
// object give the empty input. Paths, quotes and replacements are trimmed, every "\r\n" of a quote,
// a replacement, an inserted text and a created file's content read as "\n"; the inserted text and
// the content are kept as given otherwise, so a file's final line break stays. An edit's quote may
// also come as `exact_text` or `find` and its replacement as `replace` (not offered): the first
// spelling that gives a non-blank text counts.

#include <optional>
#include <string>
#include <vector>

#include "agent/tools/edit/exact_text_edit.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

struct FileCreateInput {
  std::string path;     // trimmed
  std::string content;  // as given, line breaks normalised
  bool operator==(const FileCreateInput&) const = default;
};
const records::RecordDescription<FileCreateInput>& describe(records::Tag<FileCreateInput>);

// Where an insert goes: before or after the matched text.
enum class InsertPlace { kPrepend, kAppend };
const records::EnumDescription<InsertPlace>& describe(records::Tag<InsertPlace>);

struct FileInsertInput {
  std::string path;        // trimmed
  std::string exact_text;  // trimmed, line breaks normalised
  std::string text;        // as given, line breaks normalised
  std::optional<InsertPlace> place;  // `prepend_or_append`, trimmed, any letter case; none when neither
  edit::Occurrence occurrence;
  bool operator==(const FileInsertInput&) const = default;
};
const records::RecordDescription<FileInsertInput>& describe(records::Tag<FileInsertInput>);

// One edit of an edits call.
struct FileEdit {
  std::string path;         // trimmed; "" names none
  std::string exact_text;   // trimmed, line breaks normalised
  std::string replacement;  // trimmed, line breaks normalised
  edit::Occurrence occurrence;
  bool operator==(const FileEdit&) const = default;
};
const records::RecordDescription<FileEdit>& describe(records::Tag<FileEdit>);

struct FileEditsInput {
  // The `edits` list as given (an item that is not an object is an empty edit); none when the call
  // gives no list.
  std::optional<std::vector<FileEdit>> edits;
  std::vector<std::string> previous_file_reads_no_longer_needed;  // the list's texts, trimmed, not blank
  // Not offered: the call's own members read as one edit.
  FileEdit own;
  bool operator==(const FileEditsInput&) const = default;
};
const records::RecordDescription<FileEditsInput>& describe(records::Tag<FileEditsInput>);

// The edits to make, in order: those of the list, an item naming no path taking the call's own
// `path`; without a list, the call's own edit when it names a path or a quote.
std::vector<FileEdit> requested_edits(const FileEditsInput& input);

FileCreateInput read_file_create_input(const Json& arguments);
FileInsertInput read_file_insert_input(const Json& arguments);
FileEditsInput read_file_edits_input(const Json& arguments);

// The argument schemas the model is offered.
Json file_create_schema();
Json file_insert_schema();
Json file_edits_schema();

}  // namespace quorvex::tools

namespace quorvex::records {

// An occurrence is offered as a text ("all", or a 1-based match index) and written as one.
template <>
struct Codec<tools::edit::Occurrence> {
  static Json to_value(const tools::edit::Occurrence& occurrence);
  static void write(JsonWriter& writer, const tools::edit::Occurrence& occurrence) {
    writer.json(to_value(occurrence));
  }
};
template <>
struct ValueSchema<tools::edit::Occurrence> {
  static Json schema() { return Json{{"type", "string"}}; }
};

}  // namespace quorvex::records
