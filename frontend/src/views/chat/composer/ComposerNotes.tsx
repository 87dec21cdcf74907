// The notes above the message box: the queued follow-up (send it now or
// remove it) and the briefing for a Roduzazed takeover.
import { dropQueuedSend, takeAndSendQueued, type QueuedSend } from '../../../turn/queuedSends';

export function QueuedRow({ chatId, queued }: { chatId: string; queued: QueuedSend }) {
  return (
    <div className="composer-queued" data-testid="queued-row">
      <span className="composer-queued-label">Queued</span>
      <span className="composer-queued-preview" title={queued.preview}>
        {queued.preview || 'Follow-up ready'}
      </span>
      <button type="button" title="Send now and interrupt this turn" onClick={() => takeAndSendQueued(chatId)}>
        Send now
      </button>
      <button type="button" title="Remove queued message" aria-label="Remove queued message" onClick={() => dropQueuedSend(chatId)}>
        ✕
      </button>
    </div>
  );
}

export function BriefingNote({ onCancel }: { onCancel: () => void }) {
  return (
    <div className="composer-briefing" role="note">
      <strong>Takeover with Roduzazed</strong> <span>Optional: Tell Roduzazed what you want ultimately delivered.</span>
      <button type="button" title="Cancel briefing" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
