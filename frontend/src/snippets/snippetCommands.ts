// The snippets store of the core, as the window calls it. Deleting a snippet
// in the window archives it.
import { invokeCore } from '../core/bridge';

export interface Snippet {
  id: string;
  content: string;
  note: string;
  agentVisible: boolean;
}

export const SEARCH_LIMIT = 50;

/** A snippet as the core answers it; absent visibility counts as visible. */
export function readSnippet(value: unknown): Snippet | null {
  const raw = (value ?? {}) as Record<string, unknown>;
  const id = typeof raw.id === 'string' ? raw.id : '';
  if (!id) return null;
  return {
    id,
    content: typeof raw.content === 'string' ? raw.content : '',
    note: typeof raw.note === 'string' ? raw.note : '',
    agentVisible: raw.agentVisible !== false,
  };
}

function readList(answer: unknown): Snippet[] {
  const list = Array.isArray(answer) ? answer : ((answer ?? {}) as { snippets?: unknown }).snippets;
  return (Array.isArray(list) ? list : []).map(readSnippet).filter((s): s is Snippet => s !== null);
}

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
  const snippet = readSnippet(answer);
  if (!snippet) throw new Error('The snippet was not stored.');
  return snippet;
}

export async function searchSnippets(query: string, limit = SEARCH_LIMIT): Promise<Snippet[]> {
  return readList(await invokeCore('vantor_search_snippets', { query, limit }));
}

export const archiveSnippet = (id: string) => invokeCore('vantor_set_snippet_archived', { id, archived: true });

export const updateSnippetText = (id: string, content: string, note: string) =>
  invokeCore('vantor_update_snippet_text', { id, content, note });

export async function setSnippetAgentVisible(id: string, agentVisible: boolean): Promise<Snippet | null> {
  return readSnippet(await invokeCore('vantor_set_snippet_agent_visible', { id, agentVisible }));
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
