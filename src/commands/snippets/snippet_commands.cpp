#include "commands/snippets/snippet_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "brain/store_set_aside_event.h"
#include "records/stash_snippet_input.h"
#include "shell/app.h"
#include "snippets/snippet_store.h"
#include "snippets/snippets_db.h"
#include "support/diag.h"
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
  if (!folder.ok()) return Err("Quorvex snippets dir unavailable: " + folder.error());
  if (Status adopted = snippets::adopt_legacy_snippets_db(*folder, app_paths(*call.app).data); !adopted.ok()) {
    diag::line(diag::kDesktop, adopted.error());
  }
  std::vector<sqlite::SetAsideStore> set_aside;
  auto outcome = snippets::with_sound_snippets_db(*folder, set_aside, std::forward<Operation>(operation));
  brain::emit_stores_set_aside(event_sink(*call.app), set_aside);
  return outcome;
}

}  // namespace

void stash_snippet(shell::InvokeCall& call, const StashSnippetArgs& args) {
  std::string creator = args.creator ? trimmed(*args.creator) : std::string();
  if (creator.empty()) creator = snippets::kCreatorUser;
  if (creator != snippets::kCreatorUser && creator != snippets::kCreatorAgent) {
    // Refused before the library is opened.
    respond_command_result(call, Result<bool>(Err("invalid snippet creator: " + creator)));
    return;
  }
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::stash_snippet(db, args.input, creator);
                         }));
}

void search_snippets(shell::InvokeCall& call, const SearchSnippetsArgs& args) {
  const std::uint32_t wanted = args.limit.value_or(snippets::kMaxSnippetSearchLimit);
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::search_snippets(db, args.query, wanted, args.for_agent.value_or(false));
                         }));
}

void read_snippet(shell::InvokeCall& call, const ReadSnippetArgs& args) {
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::read_snippet(db, args.id, args.for_agent.value_or(false));
                         }));
}

void set_snippet_archived(shell::InvokeCall& call, const SetSnippetArchivedArgs& args) {
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::set_snippet_archived(db, args.id, args.archived);
                         }));
}

void update_snippet_text(shell::InvokeCall& call, const UpdateSnippetTextArgs& args) {
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::update_snippet_text(db, args.id, args.content, args.note);
                         }));
}

void set_snippet_agent_visible(shell::InvokeCall& call, const SetSnippetAgentVisibleArgs& args) {
  respond_command_result(call, with_snippets_db(call, [&](sqlite::Connection& db) {
                           return snippets::set_snippet_agent_visible(db, args.id, args.agent_visible);
                         }));
}

}  // namespace quorvex::commands
