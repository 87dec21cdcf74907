// What stands above the message box: the question cards (not while Lite runs the chat), the approval bar,
// outside the desktop the credential requests, the dictation status, the queued follow-ups, and the
// Lite briefing note or the hint that offers one.
import { Suspense } from 'react';

import { lazyPart } from '../../../core/lazyPart';
import { useQueuedSends } from '../../../turn/queuedSends';
import { ApprovalBar, QuestionStrip } from '../gates/GateViews';
import { BriefingNote, LiteHint, QueuedRow } from './ComposerNotes';
import type { ComposerSurface } from './composerSurface';
import { SpeechStatusRow } from './SpeechStatusRow';

// The agent's credential requests exist only outside the desktop; their cards are fetched there.
const CredentialCards = lazyPart(() => import('./CredentialCards').then((module) => ({ default: module.CredentialCards })));

export function ComposerAbove({
  chatId,
  surface,
  desktop,
  interjecting,
  briefing,
  onCancelBriefing,
  onStartBriefing,
}: {
  chatId: string;
  surface: ComposerSurface;
  desktop: boolean;
  interjecting: boolean;
  briefing: boolean;
  onCancelBriefing: () => void;
  /** Starts a Lite briefing from the hint; null where no hint shows. */
  onStartBriefing: (() => void) | null;
}) {
  const queue = useQueuedSends(chatId);
  return (
    <>
      {!interjecting && <QuestionStrip chatId={chatId} />}
      <ApprovalBar chatId={chatId} compact={surface === 'side'} />
      {!desktop && (
        <Suspense fallback={null}>
          <CredentialCards chatId={chatId} isDesk={surface === 'desk'} />
        </Suspense>
      )}
      <SpeechStatusRow />
      {queue.map((entry) => (
        <QueuedRow key={entry.id} queued={entry} />
      ))}
      {briefing && <BriefingNote onCancel={onCancelBriefing} />}
      {onStartBriefing && <LiteHint onClick={onStartBriefing} />}
    </>
  );
}
