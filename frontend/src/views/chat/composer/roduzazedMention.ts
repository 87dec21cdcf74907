// The "@roduzazed" mention in a draft: the ghost completion of "@r…", the
// query a Lite takeover starts with, the draft that switches into briefing
// mode, and what Tab, the right arrow and the hint button do with it.

export const MENTION = '@roduzazed';

export interface Mention {
  start: number;
  typed: string;
  complete: boolean;
  /** The missing letters when the mention is partial and nothing follows it. */
  ghost: string;
  /** The query a Lite job would start with, or null. */
  triggerQuery: string | null;
  /** Nothing at all follows the mention. */
  last: boolean;
}

/** White space runs collapsed to one blank, trimmed. */
export const collapseQuery = (value: string) => value.replace(/\s+/g, ' ').trim();

/** The draft's last "@r…" word that begins "@roduzazed" (any case). */
export function findMention(draft: string): Mention | null {
  const matches = Array.from(draft.matchAll(/(^|\s)(@r[a-z]*)/gi));
  for (let i = matches.length - 1; i >= 0; i -= 1) {
    const match = matches[i];
    const word = match[2];
    if (!MENTION.startsWith(word.toLowerCase())) continue;
    const start = (match.index ?? 0) + match[1].length;
    const after = draft.slice(start + word.length);
    const complete = word.length === MENTION.length;
    const last = after === '';
    const ghost = !complete && last ? MENTION.slice(word.length) : '';
    let triggerQuery: string | null = null;
    if (complete) triggerQuery = collapseQuery(`${draft.slice(0, start)} ${after}`);
    else if (after.trim() === '') triggerQuery = collapseQuery(draft.slice(0, start));
    return { start, typed: word, complete, ghost, triggerQuery, last };
  }
  return null;
}

/** A draft beginning with "@roduzazed" and white space: briefing starts, with the rest as the draft. */
export function briefingStart(draft: string): string | null {
  const match = /^\s*@roduzazed\s([\s\S]*)$/i.exec(draft);
  return match ? match[1] : null;
}

/** The draft with the mention completed. */
export function completeMention(draft: string, mention: Mention): string {
  return `${draft.slice(0, mention.start)}${MENTION}${draft.slice(mention.start + mention.typed.length)}`;
}

/** The hint button shows while the mention is complete or is the draft's last word. */
export const showsLiteHint = (mention: Mention | null): boolean => Boolean(mention && (mention.complete || mention.last));

/** The brief a click on the hint button starts with: the draft without the mention. */
export function hintBrief(draft: string): string {
  return findMention(draft)?.triggerQuery ?? draft;
}

export interface CompletionKey {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  /** The caret stands at the end of the draft. */
  caretAtEnd: boolean;
}

/** What accepting the completion does: the completed draft, or briefing with an empty draft when nothing else is left. */
export type Completion = { draft: string; briefing: boolean };

/** Tab (or the right arrow at the end of the draft while a ghost shows) completes the mention; null when the key is not taken. */
export function completionFor(draft: string, mention: Mention | null, key: CompletionKey): Completion | null {
  if (!mention || key.metaKey || key.ctrlKey || key.altKey) return null;
  const offered = mention.ghost !== '' || (mention.complete && draft.slice(mention.start + mention.typed.length).trim() === '');
  if (!offered) return null;
  const accepts = key.key === 'Tab' || (key.key === 'ArrowRight' && key.caretAtEnd && mention.ghost !== '');
  if (!accepts) return null;
  const completed = completeMention(draft, mention);
  const query = findMention(completed)?.triggerQuery;
  return query ? { draft: completed, briefing: false } : { draft: '', briefing: true };
}
