#include "commands/sync/snippet_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/args.h"
#include "commands/call_state.h"
#include "commands/respond.h"
#include "commands/service_context.h"
#include "desk/store_set_aside_event.h"
#include "records/stash_snippet_input.h"
#include "shell/app.h"
#include "snippets/snippet_store.h"
#include "snippets/snippets_db.h"
#include "support/fatal.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

// Opens the library for this call only and runs `operation` on it; the connection closes on return.
// A library set aside on the way is announced to every window.
template <class Operation>
auto with_snippets_db(shell::InvokeCall& call, Operation&& operation)
    -> decltype(operation(std::declval<sqlite::Connection&>())) {
  if (call.app == nullptr) fatal("command call without an application");
  auto folder = call.app->app_data_dir();
  if (!folder.ok()) return Err("Vantor snippets dir unavailable: " + folder.error());
  std::vector<sqlite::SetAsideStore> set_aside;
  auto outcome = snippets::with_sound_snippets_db(*folder, set_aside, std::forward<Operation>(operation));
  desk::emit_stores_set_aside(event_sink(*call.app), set_aside);
  return outcome;
}

}  // namespace

void stash_snippet(shell::InvokeCall& call) {
  auto input = read_arg<records::StashSnippetInput>(call, "input");
  if (reject_on_error(call, input)) return;
  auto creator_arg = read_optional_arg<std::string>(call, "creator");
  if (reject_on_error(call, creator_arg)) return;

  std::string creator = creator_arg->has_value() ? trimmed(**creator_arg) : std::string();
  if (creator.empty()) creator = snippets::kCreatorUser;
  if (creator != snippets::kCreatorUser && creator != snippets::kCreatorAgent) {
    // Refused before the library is opened.
    respond_command_result(call, Result<bool>(Err("invalid snippet creator: " + creator)));
    return;
  }
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::stash_snippet(db, *input, creator);
                         }));
}

void search_snippets(shell::InvokeCall& call) {
  auto query = read_arg<std::string>(call, "query");
  if (reject_on_error(call, query)) return;
  auto limit = read_optional_arg<std::uint32_t>(call, "limit");
  if (reject_on_error(call, limit)) return;
  auto for_agent = read_optional_arg<bool>(call, "forAgent");
  if (reject_on_error(call, for_agent)) return;

  const std::uint32_t wanted = limit->value_or(snippets::kMaxSnippetSearchLimit);
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::search_snippets(db, *query, wanted, for_agent->value_or(false));
                         }));
}

void read_snippet(shell::InvokeCall& call) {
  auto id = read_arg<std::string>(call, "id");
  if (reject_on_error(call, id)) return;
  auto for_agent = read_optional_arg<bool>(call, "forAgent");
  if (reject_on_error(call, for_agent)) return;

  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::read_snippet(db, *id, for_agent->value_or(false));
                         }));
}

void set_snippet_archived(shell::InvokeCall& call) {
  auto id = read_arg<std::string>(call, "id");
  if (reject_on_error(call, id)) return;
  auto archived = read_arg<bool>(call, "archived");
  if (reject_on_error(call, archived)) return;

  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::set_snippet_archived(db, *id, *archived);
                         }));
}

void update_snippet_text(shell::InvokeCall& call) {
  auto id = read_arg<std::string>(call, "id");
  if (reject_on_error(call, id)) return;
  auto content = read_arg<std::string>(call, "content");
  if (reject_on_error(call, content)) return;
  auto note = read_arg<std::string>(call, "note");
  if (reject_on_error(call, note)) return;

  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::update_snippet_text(db, *id, *content, *note);
                         }));
}

void set_snippet_agent_visible(shell::InvokeCall& call) {
  auto id = read_arg<std::string>(call, "id");
  if (reject_on_error(call, id)) return;
  auto visible = read_arg<bool>(call, "agentVisible");
  if (reject_on_error(call, visible)) return;

  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::set_snippet_agent_visible(db, *id, *visible);
                         }));
}

}  // namespace quorvex::commands
