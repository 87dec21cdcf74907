// The diff view of a tab: the captured baseline against the file as it is
// on disk now, through the line matcher.
import { useEffect, useMemo, useState } from 'react';

import { invokeCore } from '../../../core/bridge';
import { useWorkspaceSelector } from '../../../workspace/store';
import {
  BASELINE_NOT_TEXT,
  CURRENT_NOT_TEXT,
  CURRENT_UNREADABLE,
  ROOT_REQUIRED,
  contentAsText,
  diffCounts,
  headerText,
  matchLines,
  splitLines,
  type DiffEntry,
} from './lineMatcher';

type Loaded = { state: 'loading' } | { state: 'error'; message: string } | { state: 'ready'; entries: DiffEntry[]; isNew: boolean };

/** The file against its baseline, or, given `change`, that one change's text before against its text after. */
export function DiffView({ path, name, change }: { path: string; name: string; change?: { before: string; after: string } | null }) {
  const { root, baseline, hasBaseline, added } = useWorkspaceSelector(
    (s) => ({
      root: (s.desktopWorkspace?.rootPath ?? '').trim(),
      baseline: s.originalContentByPath[path] as unknown,
      hasBaseline: Object.prototype.hasOwnProperty.call(s.originalContentByPath, path),
      added: s.changeMetaByPath[path]?.status === 'added',
    }),
    [path],
  );
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });

  useEffect(() => {
    let current = true;
    setLoaded({ state: 'loading' });
    const run = async (): Promise<Loaded> => {
      if (change) {
        const entries = matchLines(change.before === '' ? [] : splitLines(change.before), change.after === '' ? [] : splitLines(change.after));
        return { state: 'ready', isNew: change.before === '', entries };
      }
      const before = contentAsText(baseline);
      if (before === null) return { state: 'error', message: BASELINE_NOT_TEXT };
      if (!root) return { state: 'error', message: ROOT_REQUIRED };
      let answer: unknown;
      try {
        answer = await invokeCore('vantor_read_file', { path, workspaceRootPath: root });
      } catch {
        return { state: 'error', message: CURRENT_UNREADABLE };
      }
      const now = contentAsText(answer);
      if (now === null) return { state: 'error', message: CURRENT_NOT_TEXT };
      const newLines = splitLines(now);
      if (added || !hasBaseline) {
        return { state: 'ready', isNew: true, entries: newLines.map((text, index) => ({ kind: 'added', newLine: index + 1, text })) };
      }
      return { state: 'ready', isNew: false, entries: matchLines(splitLines(before), newLines) };
    };
    run().then((result) => current && setLoaded(result));
    return () => {
      current = false;
    };
  }, [path, root, baseline, hasBaseline, added, change]);

  const counts = useMemo(() => (loaded.state === 'ready' ? diffCounts(loaded.entries) : null), [loaded]);
  const title = name || path.split('/').pop() || 'Untitled';

  if (loaded.state === 'loading') return <p className="tab-message">Loading diff...</p>;
  if (loaded.state === 'error') {
    return (
      <div className="diff-view">
        <p className="tab-message-title">Diff unavailable</p>
        <p className="tab-message">{loaded.message}</p>
      </div>
    );
  }
  const unchanged = counts && counts.added === 0 && counts.removed === 0;
  return (
    <div className="diff-view" data-testid="diff-view">
      <div className="diff-head">
        <span className="diff-name">{title}</span>
        {loaded.isNew && <span className="diff-new">New file</span>}
        <span className="stat-added">+{counts?.added ?? 0}</span>
        <span className="stat-removed">-{counts?.removed ?? 0}</span>
      </div>
      {unchanged ? (
        <div className="tab-message">
          <p className="tab-message-title">No changes</p>
          <p>The current file matches the captured baseline.</p>
        </div>
      ) : (
        <pre className="diff-body">
          {loaded.entries.map((entry, index) => {
            if (entry.kind === 'header') {
              return (
                <div key={index} className="diff-line diff-header">
                  {headerText(entry)}
                </div>
              );
            }
            const oldNumber = entry.kind === 'added' ? '' : entry.oldLine;
            const newNumber = entry.kind === 'removed' ? '' : entry.newLine;
            const sign = entry.kind === 'added' ? '+' : entry.kind === 'removed' ? '-' : ' ';
            return (
              <div key={index} className={`diff-line diff-${entry.kind}`}>
                <span className="diff-number">{oldNumber}</span>
                <span className="diff-number">{newNumber}</span>
                <span className="diff-sign">{sign}</span>
                <span className="diff-text">{entry.text}</span>
              </div>
            );
          })}
        </pre>
      )}
    </div>
  );
}
