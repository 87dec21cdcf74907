#include "records/page_typescript.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quorvex::records {
namespace {

// A single-quoted TypeScript string: quotes and backslashes escaped, control bytes as \x escapes.
std::string typescript_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// A key as a property name: bare when it is an identifier, else quoted.
std::string property_name(std::string_view key) {
  bool identifier = !key.empty() && !(key.front() >= '0' && key.front() <= '9');
  for (const char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) {
      identifier = false;
    }
  }
  return identifier ? std::string(key) : typescript_quoted(key);
}

bool is_required(const Json& schema, const std::string& key) {
  const auto required = schema.find("required");
  if (required == schema.end() || !required->is_array()) return false;
  for (const Json& each : *required) {
    if (each.is_string() && each.get_ref<const std::string&>() == key) return true;
  }
  return false;
}

std::string member_line(const std::string& key, const std::string& type, Presence presence) {
  switch (presence) {
    case Presence::kRequired:
      return "readonly " + property_name(key) + ": " + type + ";";
    case Presence::kOptional:
      return "readonly " + property_name(key) + "?: " + type + " | null;";
    case Presence::kDefaulted:
      break;
  }
  return "readonly " + property_name(key) + "?: " + type + ";";
}

// The members of an interface keyed by command name, each the object type of its arguments.
std::string arguments_by_command(const std::vector<PageCommand>& commands, NamedSchemas& named) {
  std::string out;
  for (const PageCommand& command : commands) {
    if (command.args.empty()) {
      out += "  readonly " + property_name(command.name) + ": Readonly<Record<string, never>>;\n";
      continue;
    }
    out += "  readonly " + property_name(command.name) + ": {\n";
    for (const PageField& arg : command.args) {
      out += "    " + member_line(arg.key, typescript_type_of(arg.schema, &named), arg.presence) + "\n";
    }
    out += "  };\n";
  }
  return out;
}

// A type inside a union or an array keeps its own parts together.
// Whether the type is one object type: its opening brace is closed by its last character.
bool one_object_type(const std::string& type) {
  if (type.front() != '{') return false;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < type.size(); ++i) {
    if (type[i] == '{') ++depth;
    if (type[i] == '}' && --depth == 0) return i + 1 == type.size();
  }
  return false;
}

// The type as an array's element or a union's member: a type of more than one word (a union, even of
// object types, or a readonly array) in parentheses.
std::string grouped(std::string type) {
  return type.find(' ') == std::string::npos || one_object_type(type) ? type : "(" + type + ")";
}

}  // namespace

std::string typescript_type_of(const Json& schema, NamedSchemas* named) {
  if (!schema.is_object()) return "unknown";
  if (const auto anchor = schema.find("$anchor"); anchor != schema.end() && anchor->is_string()) {
    const std::string& name = anchor->get_ref<const std::string&>();
    if (named != nullptr && !named->contains(name)) {
      Json body = schema;
      body.erase("$anchor");
      named->emplace(name, std::move(body));
    }
    return name;
  }
  if (const auto reference = schema.find("$ref"); reference != schema.end() && reference->is_string()) {
    const std::string& target = reference->get_ref<const std::string&>();
    return target.size() > 1 && target.front() == '#' ? target.substr(1) : "unknown";
  }
  if (const auto words = schema.find("enum"); words != schema.end() && words->is_array() && !words->empty()) {
    std::string type;
    for (const Json& word : *words) {
      if (!type.empty()) type += " | ";
      type += word.is_string() ? typescript_quoted(word.get_ref<const std::string&>()) : "unknown";
    }
    return type;
  }
  if (const auto shapes = schema.find("anyOf"); shapes != schema.end() && shapes->is_array() && !shapes->empty()) {
    std::string type;
    for (const Json& shape : *shapes) {
      if (!type.empty()) type += " | ";
      type += grouped(typescript_type_of(shape, named));
    }
    return type;
  }
  const auto type = schema.find("type");
  if (type == schema.end() || !type->is_string()) return "unknown";
  const std::string& name = type->get_ref<const std::string&>();
  if (name == "string") return "string";
  if (name == "boolean") return "boolean";
  if (name == "null") return "null";
  if (name == "integer" || name == "number") return "number";
  if (name == "array") {
    const auto items = schema.find("items");
    return "readonly " + grouped(items == schema.end() ? "unknown" : typescript_type_of(*items, named)) + "[]";
  }
  if (name == "object") {
    const auto properties = schema.find("properties");
    if (properties == schema.end() || !properties->is_object()) {
      // A map: its values' type when its schema tells them.
      const auto values = schema.find("additionalProperties");
      const bool typed = values != schema.end() && values->is_object();
      return "Readonly<Record<string, " + (typed ? typescript_type_of(*values, named) : std::string("unknown")) + ">>";
    }
    std::string out = "{";
    for (const auto& [key, property] : properties->items()) {
      out += " " + member_line(key, typescript_type_of(property, named),
                               is_required(schema, key) ? Presence::kRequired : Presence::kOptional);
    }
    return out + " }";
  }
  return "unknown";
}

PageTypeScript::PageTypeScript(std::string generated_by) {
  text_ = "// Generated by " + std::move(generated_by) + " from the core's records; do not edit.\n";
  text_ += "// What the page reads of the core: for each record the keys the core writes, its schema, and a reader\n";
  text_ += "// that takes a payload in only when it has that shape (null otherwise); outside a production build a\n";
  text_ += "// payload with a key a closed record does not name throws, and so do an object that lacks a key its\n";
  text_ += "// record requires and the payload of a union that has none of its shapes.\n";
  text_ += "\nimport { readRecord, type PageSchema } from './pageRecords';\n";
}

void PageTypeScript::declare_named(NamedSchemas& named) {
  while (true) {
    const auto next = std::find_if(named.begin(), named.end(),
                                   [this](const auto& entry) { return !declared_.contains(entry.first); });
    if (next == named.end()) return;
    const std::string name = next->first;
    const Json schema = next->second;
    declared_.insert(name);
    std::string members;
    if (const auto properties = schema.find("properties"); properties != schema.end() && properties->is_object()) {
      for (const auto& [key, property] : properties->items()) {
        members += "  " + member_line(key, typescript_type_of(property, &named),
                                      is_required(schema, key) ? Presence::kRequired : Presence::kOptional) + "\n";
      }
    }
    text_ += "\n/** The core's " + name + " record, which holds records of its own kind inside. */\n";
    text_ += "export interface " + name + " {\n" + members + "}\n";
  }
}

void PageTypeScript::add_record(std::string_view name, std::string_view what, const Json& schema,
                                const std::vector<PageField>& fields) {
  const std::string type(name);
  NamedSchemas named;
  std::string members;
  for (const PageField& field : fields) {
    members += "  " + member_line(field.key, typescript_type_of(field.schema, &named), field.presence) + "\n";
  }
  declare_named(named);
  text_ += "\n/** " + std::string(what) + " */\n";
  text_ += "export interface " + type + " {\n";
  text_ += members;
  text_ += "}\n\n";
  text_ += "export const " + type + "Schema = " + schema.dump(-1, ' ', true) + " as const;\n\n";
  text_ += "export const read" + type + " = (value: unknown): " + type + " | null =>\n";
  text_ += "  readRecord<" + type + ">(value, " + type + "Schema, " + typescript_quoted(type) + ");\n";
}

void PageTypeScript::add_union(std::string_view name, std::string_view event, std::string_view what,
                               const std::vector<std::string>& records) {
  const std::string type(name);
  std::string members;
  std::string schemas;
  for (const std::string& record : records) {
    members += (members.empty() ? "" : " | ") + record;
    schemas += (schemas.empty() ? "" : ", ") + record + "Schema";
  }
  text_ += "\n/** " + std::string(what) + " */\n";
  text_ += "export type " + type + " = " + members + ";\n\n";
  text_ += "export const " + type + "Schema = { anyOf: [" + schemas + "] } as const;\n\n";
  text_ += "export const read" + type + " = (value: unknown): " + type + " | null =>\n";
  text_ += "  readRecord<" + type + ">(value, " + type + "Schema, " + typescript_quoted(type) +
           (event.empty() ? std::string() : ", " + typescript_quoted(event)) + ");\n";
}

void PageTypeScript::add_commands(const std::vector<PageCommand>& commands) {
  NamedSchemas named;
  std::string args = "\n/** What each command reads: its arguments, as the core reads them. */\n";
  args += "export interface PageCommandArgs {\n";
  args += arguments_by_command(commands, named);
  args += "}\n";
  args += "\n/** What each command answers, as the core writes it; unknown where its answer is not described. */\n";
  args += "export interface PageCommandAnswers {\n";
  for (const PageCommand& command : commands) {
    std::string type = command.answer ? typescript_type_of(*command.answer, &named) : "unknown";
    if (command.answer && command.answer_or_null) type = grouped(type) + " | null";
    args += "  readonly " + property_name(command.name) + ": " + type + ";\n";
  }
  args += "}\n";
  declare_named(named);
  text_ += args;
  text_ += "\n/** The schema of what each command answers, where its answer is described (checked outside a production build). */\n";
  text_ += "export const PageCommandAnswerSchemas: { readonly [K in PageCommand]?: PageSchema } = {\n";
  for (const PageCommand& command : commands) {
    if (command.answer) text_ += "  " + property_name(command.name) + ": " + command.answer->dump(-1, ' ', true) + ",\n";
  }
  text_ += "};\n";
  text_ += "\n/** The name of a command the core answers. */\n";
  text_ += "export type PageCommand = keyof PageCommandArgs;\n";
}

void PageTypeScript::add_requests(std::string_view name, std::string_view names, std::string_view what,
                                  const std::vector<PageCommand>& commands) {
  NamedSchemas named;
  std::string out = "\n/** " + std::string(what) + " */\n";
  out += "export interface " + std::string(name) + " {\n";
  out += arguments_by_command(commands, named);
  out += "}\n";
  declare_named(named);
  text_ += out;
  text_ += "\n/** The name of a command of " + std::string(name) + ". */\n";
  text_ += "export type " + std::string(names) + " = keyof " + std::string(name) + ";\n";
}

}  // namespace quorvex::records
