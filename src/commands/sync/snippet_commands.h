#pragma once
// Synchronous commands over the snippet library: stash, search, read, edit, archive and agent
// visibility. Each reads its arguments in order (the first bad one answers the call), opens its
// own connection to the library, runs one store operation and answers its record or error text.

#include "shell/invoke_call.h"

namespace quorvex::commands {

void stash_snippet(shell::InvokeCall& call);              // vantor_stash_snippet
void search_snippets(shell::InvokeCall& call);            // vantor_search_snippets
void read_snippet(shell::InvokeCall& call);               // vantor_read_snippet
void set_snippet_archived(shell::InvokeCall& call);       // vantor_set_snippet_archived
void update_snippet_text(shell::InvokeCall& call);        // vantor_update_snippet_text
void set_snippet_agent_visible(shell::InvokeCall& call);  // vantor_set_snippet_agent_visible

}  // namespace quorvex::commands
