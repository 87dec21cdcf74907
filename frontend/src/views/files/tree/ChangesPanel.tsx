// The changes panel over the tree: the change record per path, with undo,
// "Mark reviewed" and "Revert".
import { useState } from 'react';

import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { AgentIcon, ChevronIcon, CloseIcon, PersonIcon, UndoIcon } from '../icons';
import { changeTimeLabel, operationLetter, type ChangeGroup } from './changeGroups';

const DIFFABLE = new Set(['add', 'added', 'modify', 'modified']);

export function ChangesPanel({ groups, canMarkReviewed, onClose }: { groups: ChangeGroup[]; canMarkReviewed: boolean; onClose: () => void }) {
  const { dismissChanges, revertLastMessage, undoLatestChangeForPath, viewDiff } = useWorkspaceActions();
  const [expanded, setExpanded] = useState<string | null>(groups[0]?.path ?? null);
  const log = (what: string) => (error: unknown) => console.warn(`[workspace] ${what} failed:`, error);

  return (
    <section className="changes-panel" aria-label="Changelog">
      <header className="changes-panel-header">
        <span className="changes-panel-title">Changelog ({groups.length})</span>
        {canMarkReviewed && (
          <button
            type="button"
            className="chrome-button"
            title="Mark these changes as reviewed. Files stay on disk."
            onClick={() => {
              dismissChanges();
              onClose();
            }}
          >
            Mark reviewed
          </button>
        )}
        <button
          type="button"
          className="chrome-button"
          title="Revert every listed file change. Files on disk are restored to their pre-change baseline; added files are removed."
          onClick={() => revertLastMessage().catch(log('revert'))}
        >
          Revert
        </button>
        <button type="button" className="tree-icon-button" title="Close changes panel" aria-label="Close changes panel" onClick={onClose}>
          <CloseIcon />
        </button>
      </header>
      <ul className="changes-list">
        {groups.map((group) => {
          const open = expanded === group.path;
          return (
            <li key={group.path} className="changes-group" data-path={group.path}>
              <div className="changes-group-row">
                <button
                  type="button"
                  className="tree-icon-button"
                  title={open ? 'Collapse file changes' : 'Show file changes'}
                  aria-label={open ? `Collapse the changes of ${group.path}` : `Show the changes of ${group.path}`}
                  aria-expanded={open}
                  onClick={() => setExpanded(open ? null : group.path)}
                >
                  <ChevronIcon open={open} />
                </button>
                {group.source === 'human' ? <PersonIcon /> : <AgentIcon />}
                <span className="changes-letter">{operationLetter(group.operation)}</span>
                {DIFFABLE.has(group.operation) ? (
                  <button type="button" className="changes-path" onClick={() => viewDiff(group.path).catch(log('diff'))}>
                    {group.path}
                  </button>
                ) : (
                  <span className="changes-path">{group.path}</span>
                )}
                {group.ops.length > 1 && <span className="changes-count">({group.ops.length})</span>}
                {!open && (
                  <span className="changes-stats">
                    <span className="stat-added">+{group.diffStats.added}</span> <span className="stat-removed">-{group.diffStats.removed}</span>
                  </span>
                )}
                {group.canUndo && (
                  <button
                    type="button"
                    className="tree-icon-button changes-undo"
                    title={`Undo latest change to ${group.path}`}
                    aria-label={`Undo latest change to ${group.path}`}
                    onClick={() => undoLatestChangeForPath(group.path).catch(log('undo'))}
                  >
                    <UndoIcon />
                  </button>
                )}
              </div>
              {open && (
                <ul className="changes-ops">
                  {group.ops.map((op) => (
                    <li key={op.id}>
                      <span className="changes-letter">{operationLetter(op.operation)}</span>
                      <span className="changes-time">{changeTimeLabel(op.createdAt)}</span>
                      <span className="stat-added">+{op.diffStats?.added ?? 0}</span> <span className="stat-removed">-{op.diffStats?.removed ?? 0}</span>
                    </li>
                  ))}
                </ul>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
