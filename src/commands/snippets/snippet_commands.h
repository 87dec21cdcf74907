#pragma once
// Synchronous commands over the snippet library: stash, search, read, edit, archive and agent
// visibility. Each opens its own connection to the library, runs one store operation and answers
// its record or error text.

#include "commands/requests/snippet_requests.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

void stash_snippet(shell::InvokeCall& call, const StashSnippetArgs& args);           // vantor_stash_snippet
void search_snippets(shell::InvokeCall& call, const SearchSnippetsArgs& args);           // vantor_search_snippets
void read_snippet(shell::InvokeCall& call, const ReadSnippetArgs& args);           // vantor_read_snippet
void set_snippet_archived(shell::InvokeCall& call, const SetSnippetArchivedArgs& args);       // vantor_set_snippet_archived
void update_snippet_text(shell::InvokeCall& call, const UpdateSnippetTextArgs& args);       // vantor_update_snippet_text
void set_snippet_agent_visible(shell::InvokeCall& call, const SetSnippetAgentVisibleArgs& args);  // vantor_set_snippet_agent_visible

}  // namespace quorvex::commands
