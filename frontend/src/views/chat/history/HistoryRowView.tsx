// One chat in the folder's list: its activity light and title (choosing it),
// archive or unarchive, and delete after a question.
import { LIGHT_LABELS, type ActivityLight } from '../sideChats/dockRail';
import type { HistoryRow } from './historyRows';

export function HistoryRowView({
  row,
  light,
  active,
  confirming,
  onSelect,
  onArchive,
  onUnarchive,
  onAskDelete,
  onDelete,
  onCancelDelete,
}: {
  row: HistoryRow;
  light: ActivityLight;
  active: boolean;
  confirming: boolean;
  onSelect: () => void;
  onArchive: () => void;
  onUnarchive: () => void;
  onAskDelete: () => void;
  onDelete: () => void;
  onCancelDelete: () => void;
}) {
  return (
    <li className="history-row" data-thread-id={row.id} data-active={active ? 'true' : 'false'}>
      <button type="button" className="history-row-main" onClick={() => onSelect()}>
        <span className={`activity-light activity-${light}`} role="img" aria-label={LIGHT_LABELS[light]} />
        <span className="history-row-title">{row.title || 'New Chat'}</span>
      </button>
      {row.status === 'archived' ? (
        <button type="button" className="history-row-action" aria-label="Unarchive chat" title="Unarchive chat" onClick={() => onUnarchive()}>
          ↥
        </button>
      ) : (
        <button type="button" className="history-row-action" aria-label="Archive chat" title="Archive chat" onClick={() => onArchive()}>
          ⤓
        </button>
      )}
      <button type="button" className="history-row-action" aria-label="Delete chat" title="Delete chat" onClick={() => onAskDelete()}>
        ×
      </button>
      {confirming && (
        <div className="history-row-confirm" role="alertdialog" aria-label="Delete this chat?" data-testid="history-delete-confirm">
          <span>Delete this chat? This cannot be undone.</span>
          <button type="button" onClick={() => onDelete()}>
            Delete
          </button>
          <button type="button" onClick={() => onCancelDelete()}>
            Cancel
          </button>
        </div>
      )}
    </li>
  );
}
