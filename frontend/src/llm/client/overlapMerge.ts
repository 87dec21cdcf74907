// Merging a streamed fragment into the text so far. Every fragment is appended as it is, repeats of
// earlier text included ("1" then "1" is "11", two equal code lines stay two), as the provider
// sent it. The one exception is a cumulative resend: once the text has RESEND_MIN_CHARS characters,
// a fragment that begins with the whole of it (a provider that sends the text again, or grows it as
// snapshots) adds only what follows. The core's stream client merges by the same rule.

/**
 * A streamed delta is a token or a few: one that repeats all of a text this long at its start is
 * a resend, while a shorter text really can repeat itself ("ha" then "ha").
 */
export const RESEND_MIN_CHARS = 64;

/** Characters (code points), not UTF-16 units. */
const characterCount = (text: string) => Array.from(text).length;

/** The part of `fragment` that is new after `text`. */
export function overlapAddition(text: string, fragment: string): string {
  // A text has at least as many UTF-16 units as characters: the count is needed only for a resend.
  if (text.length >= RESEND_MIN_CHARS && fragment.startsWith(text) && characterCount(text) >= RESEND_MIN_CHARS) {
    return fragment.slice(text.length);
  }
  return fragment;
}

export function mergeOverlap(text: string, fragment: string): { text: string; added: string } {
  const added = overlapAddition(text, fragment);
  return { text: text + added, added };
}
