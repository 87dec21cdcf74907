// Merging a streamed fragment into the text so far. Most providers send deltas (appended as they
// are); some send growing snapshots of the whole text instead ("Hel", then "Hello"). A fragment
// that begins with the whole text so far is taken as a snapshot and adds only its remainder, and a
// fragment that repeats a long text exactly adds nothing. Nothing else is trimmed: a delta that
// merely starts with the text's last characters ("l" after "Hel") is real text.

/** Below this length a fragment that begins with, or equals, the whole text is taken as a delta. */
const SNAPSHOT_MIN_PREFIX = 2;
const SNAPSHOT_MIN_REPEAT = 8;

/** The part of `fragment` that is new after `text`. */
export function overlapAddition(text: string, fragment: string): string {
  if (!fragment) return '';
  if (!text) return fragment;
  if (fragment === text) return text.length >= SNAPSHOT_MIN_REPEAT ? '' : fragment;
  if (fragment.length > text.length && text.length >= SNAPSHOT_MIN_PREFIX && fragment.startsWith(text)) {
    return fragment.slice(text.length);
  }
  return fragment;
}

export function mergeOverlap(text: string, fragment: string): { text: string; added: string } {
  const added = overlapAddition(text, fragment);
  return { text: text + added, added };
}
