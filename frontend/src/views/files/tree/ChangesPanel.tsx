// The changes panel over the tree: the change record per path, with undo,
// "Mark reviewed" and "Revert".
import { useState } from 'react';

import { ChangedSinceError } from '../../../workspace/changes/changedSince';
import { useWorkspaceSelector } from '../../../workspace/store';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { DiffCounts } from '../DiffCounts';
import { AgentIcon, ChevronIcon, CloseIcon, PersonIcon, UndoIcon } from '../icons';
import { changeTimeLabel, operationLetter, opTexts, type ChangeGroup } from './changeGroups';

const DIFFABLE = new Set(['add', 'added', 'modify', 'modified']);

export function ChangesPanel({ groups, canMarkReviewed, onClose }: { groups: ChangeGroup[]; canMarkReviewed: boolean; onClose: () => void }) {
  const { dismissChanges, revertLastMessage, undoLatestChangeForPath, viewChangeDiff, viewDiff } = useWorkspaceActions();
  const originals = useWorkspaceSelector((s) => s.originalContentByPath, []);
  const [expanded, setExpanded] = useState<string | null>(groups[0]?.path ?? null);
  // An undo or revert refused over a later edit says so here; other failures are logged.
  const [notice, setNotice] = useState<string | null>(null);
  const log = (what: string) => (error: unknown) => {
    if (error instanceof ChangedSinceError) setNotice(error.message);
    else console.warn(`[workspace] ${what} failed:`, error);
  };
  const act = (what: string, run: () => Promise<void>) => {
    setNotice(null);
    run().catch(log(what));
  };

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
          onClick={() => act('revert', revertLastMessage)}
        >
          Revert
        </button>
        <button type="button" className="tree-icon-button" title="Close changes panel" aria-label="Close changes panel" onClick={onClose}>
          <CloseIcon />
        </button>
      </header>
      {notice && (
        <p className="changes-notice" role="alert">
          {notice}
        </p>
      )}
      <ul className="changes-list">
        {groups.map((group) => (
          <ChangeGroupItem
            key={group.path}
            group={group}
            open={expanded === group.path}
            original={originals[group.path]}
            onToggle={() => setExpanded(expanded === group.path ? null : group.path)}
            onDiff={() => viewDiff(group.path).catch(log('diff'))}
            onUndo={() => act('undo', () => undoLatestChangeForPath(group.path))}
            onOpDiff={(before, after) => viewChangeDiff(group.path, before, after).catch(log('diff'))}
          />
        ))}
      </ul>
    </section>
  );
}

/** One path's changes: its row (with its diff and undo), and while open the list of its changes, each shown as a diff when its texts are known. */
function ChangeGroupItem({
  group,
  open,
  original,
  onToggle,
  onDiff,
  onUndo,
  onOpDiff,
}: {
  group: ChangeGroup;
  open: boolean;
  original: Parameters<typeof opTexts>[2];
  onToggle: () => void;
  onDiff: () => void;
  onUndo: () => void;
  onOpDiff: (before: string, after: string) => void;
}) {
  return (
    <li className="changes-group" data-path={group.path}>
      <div className="changes-group-row">
        <button
          type="button"
          className="tree-icon-button"
          title={open ? 'Collapse file changes' : 'Show file changes'}
          aria-label={open ? `Collapse the changes of ${group.path}` : `Show the changes of ${group.path}`}
          aria-expanded={open}
          onClick={onToggle}
        >
          <ChevronIcon open={open} />
        </button>
        {group.source === 'human' ? <PersonIcon /> : <AgentIcon />}
        <span className="changes-letter">{operationLetter(group.operation)}</span>
        {DIFFABLE.has(group.operation) ? (
          <button type="button" className="changes-path" onClick={onDiff}>
            {group.path}
          </button>
        ) : (
          <span className="changes-path">{group.path}</span>
        )}
        {group.ops.length > 1 && <span className="changes-count">({group.ops.length})</span>}
        {!open && (
          <span className="changes-stats">
            <DiffCounts stats={group.diffStats} />
          </span>
        )}
        {group.canUndo && (
          <button type="button" className="tree-icon-button changes-undo" title={`Undo latest change to ${group.path}`} aria-label={`Undo latest change to ${group.path}`} onClick={onUndo}>
            <UndoIcon />
          </button>
        )}
      </div>
      {open && (
        <ul className="changes-ops">
          {group.ops.map((op, index) => {
            const texts = opTexts(group, index, original);
            const line = (
              <>
                <span className="changes-letter">{operationLetter(op.operation)}</span>
                <span className="changes-time">{changeTimeLabel(op.createdAt)}</span>
                <DiffCounts stats={op.diffStats} />
              </>
            );
            return (
              <li key={op.id}>
                {texts ? (
                  <button type="button" className="changes-op" title={`Show this change to ${group.path}`} onClick={() => onOpDiff(texts.before, texts.after)}>
                    {line}
                  </button>
                ) : (
                  line
                )}
              </li>
            );
          })}
        </ul>
      )}
    </li>
  );
}
