#include "agent/tools/snippets/snippets_tool.h"

#include <algorithm>
#include <utility>

#include "agent/core/result_outcome.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/snippets/snippets_input.h"
#include "records/record_json.h"
#include "records/stash_snippet_input.h"
#include "records/whole_number.h"
#include "snippets/snippet_store.h"
#include "snippets/snippets_db.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kStashToolName = "user_snippets_stash";
constexpr std::int64_t kDefaultSearchLimit = 20;
constexpr std::int64_t kMaxSearchLimit = 50;
constexpr std::size_t kListedContentChars = 800;
constexpr std::size_t kSnippetQueryInLabelChars = 90;

}  // namespace

const records::RecordDescription<SnippetResultBody>& describe(records::Tag<SnippetResultBody>) {
  using R = SnippetResultBody;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("SnippetResultBody")
          .field("snippetKind", &R::snippet_kind, Presence::kDefaulted, read_text_or_empty)
          .field("snippetId", &R::snippet_id, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("query", &R::query, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("hitCount", &R::hit_count, Presence::kDefaulted, records::read_whole_number_or_none)
          .omit_when_absent()
          .field("content", &R::content, Presence::kDefaulted, read_text_or_empty)
          .omit_when_empty()
          .field("error", &R::error, Presence::kDefaulted, read_text_or_none)
          .omit_when_absent();
  return description;
}

const records::RecordDescription<SnippetObservation>& describe(records::Tag<SnippetObservation>) {
  using R = SnippetObservation;
  static const auto description = records::RecordDescription<R>("SnippetObservation")
                                      .required("kind", &R::kind)
                                      .optional("snippetId", &R::snippet_id)
                                      .omit_when_absent()
                                      .optional("query", &R::query)
                                      .omit_when_absent()
                                      .required("mode", &R::mode)
                                      .optional("hitCount", &R::hit_count)
                                      .omit_when_absent();
  return description;
}

namespace {

class SnippetCall {
 public:
  SnippetCall(const std::filesystem::path& folder, std::string_view thread_id, const ToolCall& call)
      : folder_(folder), thread_id_(thread_id), call_(call) {}

  SnippetToolOutcome stash() {
    SnippetStashInput given = read_tool_input_or_empty<SnippetStashInput>(call_.arguments);
    if (given.content.empty()) return fail(kSnippetStash, "", "", "user_snippets_stash requires content.");
    records::StashSnippetInput input;
    input.content = std::move(given.content);
    input.note = std::move(given.note);
    input.conversation_id = thread_id_;
    input.source_role = "assistant";
    input.agent_visible = true;
    auto stored = snippets::with_sound_snippets_db(folder_, set_aside_, [&](sqlite::Connection& db) {
      return snippets::stash_snippet(db, input, snippets::kCreatorAgent);
    });
    if (!stored.ok()) return fail(kSnippetStash, "", "", stored.error());

    const std::string text = "Stashed snippet `" + stored->id + "`.";
    SnippetObservation observation{call_.name, stored->id, std::nullopt, "stash", {}};
    return done(snippet_call_observation(call_, kSnippetStash, stored->id, "", 0, text, std::nullopt), text,
                std::move(observation));
  }

  SnippetToolOutcome search_or_load() {
    const SnippetSearchInput given = read_tool_input_or_empty<SnippetSearchInput>(call_.arguments);
    std::int64_t limit = kDefaultSearchLimit;
    if (given.limit.count) limit = std::clamp<std::int64_t>(*given.limit.count, 1, kMaxSearchLimit);
    return given.id.empty() ? search(given.query, static_cast<std::uint32_t>(limit)) : load(given.id, given.query);
  }

 private:
  SnippetToolOutcome load(const std::string& id, const std::string& query) {
    auto found = snippets::with_sound_snippets_db(
        folder_, set_aside_, [&](sqlite::Connection& db) { return snippets::read_snippet(db, id, true); });
    if (!found.ok()) return fail(kSnippetLoad, id, query, found.error());
    if (!found->has_value()) return fail(kSnippetLoad, id, "", "Snippet not found: " + id);

    const snippets::SnippetRecord& snippet = **found;
    std::vector<std::string> lines{"Snippet `" + snippet.id + "`"};
    if (!trim_white_space(snippet.note).empty()) lines.push_back("Note: " + snippet.note);
    lines.push_back(snippet.content);
    const std::string text = join_lines(lines);
    SnippetObservation observation{call_.name, snippet.id, std::nullopt, "id", 1};
    return done(snippet_call_observation(call_, kSnippetLoad, snippet.id, "", 1, text, std::nullopt), text,
                std::move(observation));
  }

  SnippetToolOutcome search(const std::string& query, std::uint32_t limit) {
    auto found = snippets::with_sound_snippets_db(
        folder_, set_aside_, [&](sqlite::Connection& db) { return snippets::search_snippets(db, query, limit, true); });
    if (!found.ok()) return fail(kSnippetSearch, "", query, found.error());

    std::string text;
    if (found->empty()) {
      text = "No snippets matched \"" + query + "\".";
    } else {
      std::vector<std::string> lines{"Snippet search: \"" + query + "\" — " + std::to_string(found->size()) +
                                     " snippets"};
      for (const snippets::SnippetRecord& snippet : *found) {
        lines.emplace_back();
        lines.push_back("## `" + snippet.id + "`");
        if (!trim_white_space(snippet.note).empty()) lines.push_back("Note: " + snippet.note);
        lines.emplace_back(first_chars(snippet.content, kListedContentChars));
      }
      text = join_lines(lines);
    }
    SnippetObservation observation{call_.name, std::nullopt, query, "search", found->size()};
    return done(snippet_call_observation(call_, kSnippetSearch, "", query, found->size(), text, std::nullopt), text,
                std::move(observation));
  }

  SnippetToolOutcome fail(std::string_view operation, std::string_view id, std::string_view query, std::string error) {
    SnippetToolOutcome outcome;
    outcome.result = snippet_call_observation(call_, operation, id, query, 0, "", error);
    outcome.error = std::move(error);
    outcome.set_aside = std::move(set_aside_);
    return outcome;
  }

  SnippetToolOutcome done(ToolResult result, std::string text, SnippetObservation observation) {
    SnippetToolOutcome outcome;
    outcome.result = std::move(result);
    outcome.result_text = std::move(text);
    outcome.observation = std::move(observation);
    outcome.set_aside = std::move(set_aside_);
    return outcome;
  }

  const std::filesystem::path& folder_;
  std::string thread_id_;
  const ToolCall& call_;
  std::vector<sqlite::SetAsideStore> set_aside_;
};

bool is_stash_call(std::string_view name) {
  const std::string trimmed_name = trimmed(name);
  if (trimmed_name.empty()) return false;
  return canonical_tool_wire_name(trimmed_name).value_or(trimmed_name) == kStashToolName;
}

}  // namespace

SnippetToolOutcome run_snippets_tool(const std::filesystem::path& snippets_folder, std::string_view thread_id,
                                     const ToolCall& call) {
  SnippetCall snippet_call(snippets_folder, thread_id, call);
  return is_stash_call(call.name) ? snippet_call.stash() : snippet_call.search_or_load();
}

ToolResult snippet_call_observation(const ToolCall& call, std::string_view operation, std::string_view snippet_id,
                                    std::string_view query, std::uint64_t hit_count, std::string_view content,
                                    const std::optional<std::string>& error) {
  ToolResult result = tool_result_head(call, "snippet");
  SnippetResultBody body{std::string(operation), std::string(snippet_id), std::string(query),
                         std::nullopt,           std::string(content),    error};
  if (operation == kSnippetSearch || hit_count > 0) body.hit_count = static_cast<std::int64_t>(hit_count);
  result.body = records::to_json_value(body);
  const ResultOutcome outcome{.error = trimmed(body.error.value_or(std::string())), .content = trimmed(body.content)};
  result.answer = make_tool_answer(std::move(body), outcome);
  return result;
}

std::optional<std::string> snippet_summary_label(const SnippetResultBody& result) {
  const std::string operation = trimmed(result.snippet_kind);
  const std::string id = trimmed(result.snippet_id);
  const std::string query = trimmed(result.query);
  if (operation == kSnippetLoad && !id.empty()) return "✓ Loaded snippet: " + id;
  if (operation == kSnippetStash && !id.empty()) return "✓ Stashed snippet: " + id;
  if (operation != kSnippetSearch || query.empty()) return std::nullopt;

  std::string count;
  if (const std::optional<std::int64_t> whole = result.hit_count) {
    count = *whole == 1 ? " — 1 snippet" : " — " + std::to_string(*whole) + " snippets";
  }
  return "✓ Searched snippets: \"" + truncate_chars(query, kSnippetQueryInLabelChars) + "\"" + count;
}

}  // namespace quorvex::tools
