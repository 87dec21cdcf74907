#include "agent/turn/rounds/tool_call_salvage.h"

#include <array>
#include <utility>

#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/tools/agent_tool_list.h"
#include "records/json_salvage.h"

namespace quorvex::turn {

namespace {

constexpr std::array<std::string_view, 12> kListValuedKeys = {
    "paths",           "edits",           "scenes",
    "queries",         "options",         "questions",
    "allowed_domains", "excluded_domains", "new_files_to_create",
    "exact_texts_to_replace", "existing_files_to_edit", "codebase_understanding_queries"};

// Whether a call of the canonical name writes files: its arguments, when cut off, were cut off mid-write.
bool is_file_write_action(std::string_view canonical) {
  const tools::ToolDeclaration* declared = tools::find_tool_declaration(canonical);
  return declared != nullptr && declared->salvage_writes_files;
}

// Whether a call of the canonical name writes a whole file, and so is refused without its path and content.
bool needs_whole_content(std::string_view canonical) {
  const tools::ToolDeclaration* declared = tools::find_tool_declaration(canonical);
  return declared != nullptr && declared->salvage_needs_content;
}

// Whether a call of the canonical name may run on arguments the transport cut off: a file write (saved as far
// as it arrived, with a note) or a tool that only reads. Every other tool, and one not declared, may not.
bool runs_when_cut(std::string_view canonical) {
  const tools::ToolDeclaration* declared = tools::find_tool_declaration(canonical);
  return declared != nullptr && (declared->salvage_writes_files || declared->salvage_reads_only);
}

// Whether a field is a text that is not blank; it never fails.
records::ReadStatus read_is_non_blank_text(records::Deserializer& from, bool& out) {
  records::Scalar found;
  RECORDS_TRY(from.scalar(found));
  out = found.kind == records::Scalar::Kind::kString && !trim_white_space(found.text).empty();
  if (found.kind == records::Scalar::Kind::kArray || found.kind == records::Scalar::Kind::kObject) return from.skip();
  return {};
}

// What a whole-file write needs of its arguments: a path and a content, each a text that is not blank.
struct WholeCreate {
  bool path = false;
  bool content = false;
};

const records::RecordDescription<WholeCreate>& describe(records::Tag<WholeCreate>) {
  using R = WholeCreate;
  static const auto description =
      records::RecordDescription<R>("WholeCreate")
          .field("path", &R::path, records::Presence::kDefaulted, read_is_non_blank_text)
          .field("content", &R::content, records::Presence::kDefaulted, read_is_non_blank_text);
  return description;
}

bool is_whole_create(const Json& arguments) {
  const WholeCreate create = records::read_loose_record<WholeCreate>(arguments);
  return create.path && create.content;
}

std::string canonical_or_trimmed(std::string_view trimmed_name) {
  auto canonical = tools::canonical_tool_wire_name(trimmed_name);
  return canonical ? *canonical : std::string(trimmed_name);
}

// Whether the request takes a call of the tool: listed itself, or riding on a listed tool's offer.
bool takes_action(const AvailableActionNames& available, const std::string& canonical) {
  return available.contains(std::string(tools::offering_tool_name(canonical)));
}

std::string with_length(std::string_view text, std::size_t raw_length) {
  return std::string(text) + " (arguments_chars=" + std::to_string(raw_length) + ")";
}

// The arguments as an object or array, or the failure text.
Result<Json> read_arguments(std::string_view trimmed_arguments) {
  if (trimmed_arguments.empty()) return Json::object();
  auto parsed = parse_json(trimmed_arguments);
  if (!parsed.ok()) return Err("JSON parse error: " + parsed.error());
  if (!parsed->is_object() && !parsed->is_array()) {
    return Err(std::string("Tool arguments must be a JSON object or array."));
  }
  return std::move(parsed).value();
}

// An array as itself (taken from `value`); a string holding a JSON array as that array; another non-blank
// string as a one-element array of its trimmed text; anything else none, `value` left as it is.
std::optional<Json> coerce_to_json_list(Json& value) {
  if (value.is_array()) return std::move(value);
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = trim_white_space(value.get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  if (text.front() == '[') {
    auto parsed = parse_json(text);
    if (parsed.ok() && parsed->is_array()) return std::move(parsed).value();
  }
  return Json::array({std::string(text)});
}

// Each element replaced by the elements of its list form when it has one (one level only).
Json flatten_json_list(Json list) {
  Json flat = Json::array();
  for (Json& element : list) {
    if (auto spliced = coerce_to_json_list(element)) {
      for (Json& inner : *spliced) flat.push_back(std::move(inner));
    } else {
      flat.push_back(std::move(element));
    }
  }
  return flat;
}

// The top-level list-valued members of an object ("paths", "edits", ...) brought into flat list form;
// any other value unchanged.
Json normalize_list_arguments(Json arguments) {
  if (!arguments.is_object()) return arguments;
  for (std::string_view key : kListValuedKeys) {
    const auto found = arguments.find(std::string(key));
    if (found == arguments.end()) continue;
    if (auto list = coerce_to_json_list(*found)) *found = flatten_json_list(std::move(*list));
  }
  return arguments;
}

}  // namespace

std::optional<std::string> resolve_available_action(std::string_view name, const AvailableActionNames& available) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name.empty()) return std::nullopt;
  std::string canonical = canonical_or_trimmed(trimmed_name);
  if (!takes_action(available, canonical)) return std::nullopt;
  return canonical;
}

ToolCallExpansion salvage_tool_call(const std::vector<llm::ProviderToolCall>& transport_calls,
                                    const AvailableActionNames& available) {
  ToolCallExpansion expansion;
  for (std::size_t position = 0; position < transport_calls.size(); ++position) {
    const llm::ProviderToolCall& call = transport_calls[position];
    std::string id = trimmed(call.id);
    if (id.empty()) id = "call_synth_" + std::to_string(position);
    const std::string transport_name = trimmed(call.function.name);
    auto note = [&](std::string action_name, std::string_view reason, std::string detail) {
      expansion.notes.push_back({id, transport_name, std::move(action_name), std::string(reason), std::move(detail)});
    };
    auto expand = [&](std::string name, Json arguments, bool truncated_mid_write, bool cut_not_run = false) {
      expansion.calls.push_back({id, std::move(name), id, std::move(arguments), truncated_mid_write, cut_not_run});
    };
    if (transport_name.empty()) {
      note("", kEmptyTransportName, "provider tool_call had an empty function name");
      continue;
    }
    const std::string& raw_arguments = call.function.arguments;
    const std::string canonical = canonical_or_trimmed(transport_name);
    auto arguments = read_arguments(trim_white_space(raw_arguments));
    if (!arguments.ok()) {
      const std::string& failure = arguments.error();
      if (available.empty() || !takes_action(available, canonical)) {
        note(transport_name, kArgumentsJsonParse, with_length(failure, raw_arguments.size()));
        continue;
      }
      auto salvaged = records::extract_json_objects(raw_arguments);
      if (!salvaged) {
        note(transport_name, kArgumentsJsonParse, with_length(failure, raw_arguments.size()));
        continue;
      }
      if (needs_whole_content(canonical) && !is_whole_create(salvaged->object)) {
        note(canonical, kCreateMissingContent,
             with_length("salvaged direct create lacked non-empty content; " + failure, raw_arguments.size()));
        continue;
      }
      if (records::ends_inside_json_value(raw_arguments) && !runs_when_cut(canonical)) {
        note(canonical, kArgumentsCutNotRun,
             with_length("arguments cut off before they were complete; the call is refused, not run; " + failure,
                         raw_arguments.size()));
        // The card shows the call as far as it arrived, from its start.
        auto leading = records::salvage_json_object(trim_white_space(raw_arguments));
        expand(canonical, normalize_list_arguments(leading ? std::move(leading->object) : std::move(salvaged->object)),
               false, true);
        continue;
      }
      note(canonical, salvaged->string_closed ? kArgumentsStringClosed : kArgumentsPrefixSalvaged,
           with_length("kept arg fields from truncated/broken JSON; " + failure, raw_arguments.size()));
      expand(canonical, normalize_list_arguments(std::move(salvaged->object)),
             salvaged->string_closed && is_file_write_action(canonical));
      continue;
    }
    if (available.empty()) {
      note(canonical, kActionCatalogEmpty, "host ctx.available_action_names was empty");
      continue;
    }
    // The whole-file check reads "path" and "content", which the list form leaves as they are.
    Json normal = normalize_list_arguments(std::move(arguments).value());
    if (!takes_action(available, canonical)) {
      // The browser tools come and go with the working tab: a call to one this request did not offer goes on
      // to the dispatcher, which answers it with a refusal the model can act on.
      if (tools::is_browser_tool(canonical)) {
        expand(canonical, std::move(normal), false);
        continue;
      }
      note(canonical, kActionNotAvailable, "action `" + canonical + "` not in host available_action_names");
      continue;
    }
    if (needs_whole_content(canonical) && !is_whole_create(normal)) {
      note(canonical, kCreateMissingContent,
           "action `" + canonical + "` requires non-empty path + content; refuse hollow create expand");
      continue;
    }
    expand(canonical, std::move(normal), false);
  }
  return expansion;
}

}  // namespace quorvex::turn
