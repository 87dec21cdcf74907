// Texts and small rules of the snippets views.
import type { Snippet } from './snippetCommands';

export const TITLE_LIMIT = 56;
export const PREVIEW_LIMIT = 96;
export const HEADING_LIMIT = 48;

/** A text longer than the limit, cut to the limit and ending in "…". */
export function cutText(text: string, limit: number): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  return flat.length > limit ? `${flat.slice(0, limit - 1).trimEnd()}…` : flat;
}

export const rowTitle = (snippet: Snippet) => (snippet.note.trim() ? snippet.note.trim() : cutText(snippet.content, TITLE_LIMIT));
export const rowPreview = (snippet: Snippet) => cutText(snippet.content, PREVIEW_LIMIT);
export const detailHeading = (snippet: Snippet) => (snippet.note.trim() ? snippet.note.trim() : cutText(snippet.content, HEADING_LIMIT));

/** The selected snippet: the entry with the selected id, else the first entry. */
export function selectedSnippet(list: readonly Snippet[], selectedId: string | null): Snippet | null {
  return list.find((s) => s.id === selectedId) ?? list[0] ?? null;
}

/** A new snippet first, dropping an entry with the same id. */
export function withNewSnippet(list: readonly Snippet[], snippet: Snippet): Snippet[] {
  return [snippet, ...list.filter((s) => s.id !== snippet.id)];
}

export function searchDelay(query: string): number {
  return query === '' ? 0 : 120;
}

export function emptyListTexts(query: string): { text: string; hint: string | null } {
  return query.trim()
    ? { text: 'No snippets match that search.', hint: null }
    : { text: 'Nothing stashed yet.', hint: 'Highlight text in chat for Copy / Save to Snippets, or right-click the selection.' };
}

export type PanelLayer = 'create' | 'confirm' | 'detail-edit' | 'detail' | 'edit' | 'fold';

/** What Escape closes, innermost first. */
export function escapeTarget(state: { creating: boolean; confirmOpen: boolean; editing: boolean; detailOpen: boolean }): PanelLayer {
  if (state.creating) return 'create';
  if (state.confirmOpen) return 'confirm';
  if (state.editing && state.detailOpen) return 'detail-edit';
  if (state.detailOpen) return 'detail';
  if (state.editing) return 'edit';
  return 'fold';
}

/** Where the selection toolbar goes: centred over the selection, 12 px from the sides, 38 px above or 8 px below. */
export function toolbarPlacement(box: { left: number; top: number; width: number; bottom: number }, viewportWidth: number): { left: number; top: number } {
  const width = 236;
  const left = Math.min(Math.max(12, box.left + box.width / 2 - width / 2), Math.max(12, viewportWidth - width - 12));
  const above = box.top - 38;
  return { left, top: above < 8 ? box.bottom + 8 : above };
}
