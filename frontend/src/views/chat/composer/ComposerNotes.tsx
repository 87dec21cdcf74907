// The notes above the message box: the queued follow-ups (each sent now or
// removed; one whose start was refused says why), the offer of a Roduzazed takeover and the briefing for one.
import { removeQueuedSend, sendQueuedNow, type QueuedSend } from '../../../turn/queuedSends';

export function QueuedRow({ queued }: { queued: QueuedSend }) {
  return (
    <div className={queued.refusal ? 'composer-queued composer-queued-refused' : 'composer-queued'} data-testid="queued-row">
      <span className="composer-queued-label">Queued</span>
      <span className="composer-queued-preview" title={queued.preview}>
        {queued.preview || 'Follow-up ready'}
      </span>
      {queued.refusal && (
        <span className="composer-queued-refusal" data-testid="queued-refusal" title={queued.refusal}>
          Not sent: {queued.refusal}
        </span>
      )}
      <button type="button" title="Send now and interrupt this turn" onClick={() => sendQueuedNow(queued)}>
        Send now
      </button>
      <button type="button" title="Remove queued message" aria-label="Remove queued message" onClick={() => removeQueuedSend(queued)}>
        ✕
      </button>
    </div>
  );
}

const TAKEOVER = 'Takeover with Roduzazed';
const TAKEOVER_LINE = 'Optional: Tell Roduzazed what you want ultimately delivered.';

/** Offered while the draft mentions "@roduzazed": a click starts briefing. */
export function LiteHint({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="composer-lite-hint" data-testid="composer-lite-hint" onClick={onClick}>
      <strong>{TAKEOVER}</strong> <span>{TAKEOVER_LINE}</span>
    </button>
  );
}

export function BriefingNote({ onCancel }: { onCancel: () => void }) {
  return (
    <div className="composer-briefing" data-testid="composer-briefing" role="note">
      <strong>{TAKEOVER}</strong> <span>{TAKEOVER_LINE}</span>
      <button type="button" title="Cancel briefing" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
