// The snippets store of the core, as the window calls it. Deleting a snippet
// in the window archives it.
import { invokeCore, type CommandAnswer } from '../core/bridge';

export interface Snippet {
  id: string;
  content: string;
  note: string;
  agentVisible: boolean;
}

export const SEARCH_LIMIT = 50;

/** A snippet as the core keeps it. */
type StoredSnippet = CommandAnswer<'vantor_stash_snippet'>;

/** A snippet as the core answers it, by the keys the core writes. */
const snippetOf = (stored: StoredSnippet): Snippet => ({
  id: stored.id,
  content: stored.content,
  note: stored.note,
  agentVisible: stored.agentVisible,
});

export interface StashInput {
  content: string;
  note: string;
  conversationId: string | null;
  messageId?: string | null;
  sourceRole: 'user' | 'assistant';
  agentVisible: boolean;
}

export async function stashSnippet(input: StashInput): Promise<Snippet> {
  const answer = await invokeCore('vantor_stash_snippet', {
    input: {
      content: input.content,
      note: input.note,
      conversationId: input.conversationId,
      messageId: input.messageId ?? null,
      sourceRole: input.sourceRole,
      agentVisible: input.agentVisible,
    },
  });
  return snippetOf(answer);
}

export async function searchSnippets(query: string, limit = SEARCH_LIMIT): Promise<Snippet[]> {
  return (await invokeCore('vantor_search_snippets', { query, limit })).map(snippetOf);
}

export const archiveSnippet = (id: string) => invokeCore('vantor_set_snippet_archived', { id, archived: true });

export const updateSnippetText = (id: string, content: string, note: string) =>
  invokeCore('vantor_update_snippet_text', { id, content, note });

export async function setSnippetAgentVisible(id: string, agentVisible: boolean): Promise<Snippet> {
  return snippetOf(await invokeCore('vantor_set_snippet_agent_visible', { id, agentVisible }));
}

// In-page signals of the snippets views.
export const SNIPPETS_REVISION = 'vantor:snippets-revision';
export const EXPAND_SNIPPETS = 'vantor:expand-snippets';
export const OPEN_SNIPPETS_PANEL = 'vantor:open-snippets-panel';

export function signalSnippetsRevision(): void {
  window.dispatchEvent(new CustomEvent(SNIPPETS_REVISION));
}

/** Asks the snippets panel to open in its list view. */
export function requestOpenSnippets(): void {
  window.dispatchEvent(new CustomEvent(EXPAND_SNIPPETS));
  window.dispatchEvent(new CustomEvent(OPEN_SNIPPETS_PANEL));
}
