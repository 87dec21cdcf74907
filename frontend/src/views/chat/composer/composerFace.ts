// What the composer's controls say and allow, from its state: the send
// button's title and whether it stops the turn or is disabled, the box's
// placeholder, the mic's title, whether a send now would queue, and whether
// the "@roduzazed" hint shows.
import type { ComposerSurface } from './composerSurface';
import { micTitleOf, placeholderOf, sendTitleOf } from './composerTitles';
import { sendRouteOf, type LiteMode } from './liteComposer';
import { showsLiteHint, type Mention } from './roduzazedMention';

export interface ComposerFaceInput {
  desktop: boolean;
  surface: ComposerSurface;
  folder: string;
  draft: string;
  queued: unknown;
  inSendNow: boolean;
  generating: boolean;
  hasContent: boolean;
  canSend: boolean;
  briefing: boolean;
  liteMode: LiteMode;
  anyProvider: boolean;
  mention: Mention | null;
  recorder: Parameters<typeof micTitleOf>[0] & { captureActive: boolean };
}

export function composerFace(input: ComposerFaceInput) {
  const { desktop, surface, folder, draft, queued, inSendNow, generating, hasContent, canSend, briefing, liteMode, mention, recorder } = input;
  const interjecting = liteMode === 'interject';
  // A queued follow-up is sent at once by the button only within its window; after that the
  // button stops the turn, and says so.
  const sendsQueuedNow = desktop && Boolean(queued) && !draft.trim() && inSendNow;
  return {
    sendTitle: sendTitleOf({ generating, sendsQueuedNow, hasContent, canSend, briefing, interject: interjecting }),
    showsStop: generating && !hasContent && !sendsQueuedNow && !interjecting,
    sendDisabled: !((generating && !interjecting) || (hasContent && canSend)),
    placeholder: placeholderOf({ briefing, canSend, surface, folder, anyProvider: input.anyProvider, interject: interjecting }),
    micTitle: micTitleOf(recorder),
    wouldQueue: generating && hasContent && canSend && !recorder.captureActive && !mention?.ghost && sendRouteOf(liteMode, briefing, draft).kind === 'turn',
    showsHint: showsLiteHint(mention),
  };
}
