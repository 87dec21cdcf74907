#pragma once
// The TypeScript the page reads the core's records through, written from the records' descriptions: for each
// record an interface of the keys the core writes, the record's schema (json_schema.h) and a reader that takes
// a payload in only when it has that shape (frontend/src/core/pageRecords.ts reads the schema). A key the
// page reads and the core never writes is then a type error in the page.
//
//   PageTypeScript module;
//   module.add<EditApprovalAsk>("EditApprovalAsk", "the body of a \"host_turn_file_edit_approval\" request");
//   module.text()   the module, in the order the records were added
//
// A field is `readonly key: T` when it is required, `readonly key?: T | null` when it is optional (absent or
// null is none) and `readonly key?: T` when it is defaulted; a record inside another is written out in place,
// but for a record that holds itself (a tree's node), which is an interface of its name, declared once before
// the first record or command that refers to it, its members in the byte order of their keys.
// A command's arguments are an object type of its argument keys, an optional argument `key?: T | null`.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/json_schema.h"
#include "support/json.h"

namespace quorvex::records {

// The schemas of the named types a type refers to (a record that holds itself), by name.
using NamedSchemas = std::map<std::string, Json>;

// The TypeScript type of a value of the schema: string, boolean, number (integers too), a union of the
// words of an enumeration, readonly arrays, an object type of the properties (its required ones not
// optional), a record of unknown values for a map, unknown for any value. A schema anchored under a name
// ("$anchor") and a reference to one ("$ref": "#<Name>") are the type of that name; the anchored
// schemas met are kept in `named` when it is given, for their declarations.
std::string typescript_type_of(const Json& schema, NamedSchemas* named = nullptr);

// One field of a record as the page reads it.
struct PageField {
  std::string key;
  Json schema;
  Presence presence = Presence::kRequired;
};

// One command the page calls: its name, the arguments it reads (in reading order) and, where it is described,
// the schema of what it answers.
struct PageCommand {
  std::string name;
  std::vector<PageField> args;
  std::optional<Json> answer;
  bool answer_or_null = false;
};

// The closed schema of one object of the keys of `T` and then of `More`: their properties, and the required
// keys of each in turn.
template <DescribedRecord T, DescribedRecord... More>
Json joined_schema() {
  Json schema = json_schema(describe(Tag<T>{}));
  const auto join = [&schema](const Json& more) {
    for (const auto& [key, property] : more.at("properties").items()) schema["properties"][key] = property;
    if (const auto required = more.find("required"); required != more.end()) {
      for (const Json& key : *required) schema["required"].push_back(key);
    }
  };
  (join(json_schema(describe(Tag<More>{}))), ...);
  return schema;
}

class PageTypeScript {
 public:
  // The module's head: what generated it, and the import of the reader.
  explicit PageTypeScript(std::string generated_by);

  // A record that is the whole payload: its reader refuses, in a page that is not a production build, a
  // payload with a key the record does not name.
  template <DescribedRecord T>
  void add(std::string_view name, std::string_view what) {
    add_described<T>(name, what, Keys::kClosed);
  }

  // A record that is the head of a larger body (the rest is another record's, or the turn's ids): its reader
  // leaves keys it does not name alone.
  template <DescribedRecord T>
  void add_head(std::string_view name, std::string_view what) {
    add_described<T>(name, what, Keys::kOpen);
  }

  // A whole payload of `T`'s keys and then those `More` adds on the way to the page (the address a sender
  // puts on an item it passes on): one record of all their keys, closed.
  template <DescribedRecord T, DescribedRecord... More>
  void add_joined(std::string_view name, std::string_view what) {
    std::vector<PageField> fields = page_fields<T>();
    (append(fields, page_fields<More>()), ...);
    add_record(name, what, joined_schema<T, More...>(), fields);
  }

  // The payload of `event` ("vantor://desktop-brain-notify"), one of the records already added under
  // `records` (each told apart by a word field, records/word.h): the union of their types, and a reader
  // that takes a payload of any of their shapes and, outside a production build, tells one of none of them
  // by the event's name (by the union's name for a member of a larger payload, whose `event` is "").
  void add_union(std::string_view name, std::string_view event, std::string_view what,
                 const std::vector<std::string>& records);

  enum class Keys { kClosed, kOpen };

  void add_record(std::string_view name, std::string_view what, const Json& schema,
                  const std::vector<PageField>& fields);

  // The commands' arguments and answers as two interfaces keyed by command name (PageCommandArgs,
  // PageCommandAnswers; an answer not described is unknown) and PageCommand, the union of the names.
  void add_commands(const std::vector<PageCommand>& commands);

  // What a remote party sends: one interface `name` keyed by command name, each the keys the core reads of
  // that command's payload, and `names`, the union of the command names.
  void add_requests(std::string_view name, std::string_view names, std::string_view what,
                    const std::vector<PageCommand>& commands);

  std::string text() const { return text_; }

  // The fields of `T` as the page reads (or writes) them.
  template <DescribedRecord T>
  static std::vector<PageField> page_fields() {
    std::vector<PageField> fields;
    // Each field as its own type is written, whatever a schema offers it as.
    for (const auto& field : describe(Tag<T>{}).fields()) {
      fields.push_back(PageField{field.key, field.offered.of_own_type({}).value_schema(), field.presence});
    }
    return fields;
  }

 private:
  // Declares, as interfaces, the named types met that are not yet declared (and those they refer to).
  void declare_named(NamedSchemas& named);

  static void append(std::vector<PageField>& fields, std::vector<PageField> more) {
    for (PageField& field : more) fields.push_back(std::move(field));
  }

  template <DescribedRecord T>
  void add_described(std::string_view name, std::string_view what, Keys keys) {
    Json schema = json_schema(describe(Tag<T>{}));
    if (keys == Keys::kOpen) schema["additionalProperties"] = true;
    add_record(name, what, schema, page_fields<T>());
  }

  std::string text_;
  std::set<std::string> declared_;
};

}  // namespace quorvex::records
