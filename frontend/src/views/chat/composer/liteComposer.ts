// How the composer treats a send while Roduzazed Lite is around: whether it
// offers a takeover or interjects into a live Lite job, where a send goes
// (a Lite start, an interjection, briefing mode or a plain chat turn) and
// which keys send an interjection at once.
import type { Platform } from './composerMessage';
import { modifierHeld } from './composerMessage';
import { collapseQuery, findMention } from './roduzazedMention';

/** off: no Lite here; offer: the mention and briefing work; interject: a Lite job of this chat is live. */
export type LiteMode = 'off' | 'offer' | 'interject';

/** Lite is offered in a desktop chat with a folder while no Lite job of the chat is live. */
export function liteModeOf(input: { desktop: boolean; folder: string; liveLiteJobId: string | null }): LiteMode {
  if (input.liveLiteJobId) return 'interject';
  return input.desktop && input.folder.trim() !== '' ? 'offer' : 'off';
}

export type SendRoute =
  | { kind: 'interject' }
  | { kind: 'start'; triggerQuery: string }
  /** A mention with nothing to do: briefing mode starts with an empty draft and nothing is sent. */
  | { kind: 'brief' }
  | { kind: 'turn' };

/** Where a send of `text` goes. In briefing mode the whole text (possibly empty) is the brief. */
export function sendRouteOf(mode: LiteMode, briefing: boolean, text: string): SendRoute {
  if (mode === 'interject') return { kind: 'interject' };
  if (mode === 'off') return { kind: 'turn' };
  if (briefing) return { kind: 'start', triggerQuery: collapseQuery(text) };
  const query = findMention(text)?.triggerQuery;
  if (query === undefined || query === null) return { kind: 'turn' };
  return query === '' ? { kind: 'brief' } : { kind: 'start', triggerQuery: query };
}

export interface SendKeys {
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

/** The options of a send by Enter or by the send button: a held modifier queues a chat follow-up, and interjects now while Lite is live (Alt does too). */
export function sendKeysOptions(keys: SendKeys, platform: Platform, mode: LiteMode): { queue: boolean; now: boolean } {
  const modifier = modifierHeld(keys, platform);
  if (mode === 'interject') return { queue: false, now: keys.altKey || modifier };
  return { queue: modifier, now: false };
}
