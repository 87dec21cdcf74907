// Deleting an entry of the folder: a deleted file is recorded so that undo
// brings it back, and the tabs at or under it close.
import { buildChangeRecord, isEmptyDiff } from '../changes/changeRecord';
import { normalizeEntryPath } from '../changes/pathNames';
import { deleteWorkspaceFile, readWorkspaceFile } from '../fileOps';
import { closeTabsUnder } from '../tabs';
import { findNode, isAtOrUnder } from '../sync/tree';
import type { WorkspaceActionContext } from './context';
import { hasOpenWorkspace, isProtectedPath, nowIso, recordInLedger, walkFiles, withoutKey } from './support';

export function createEntryDelete(ctx: WorkspaceActionContext, reload: (what: string) => Promise<unknown>) {
  return async function deleteEntry(rawPath: string, recursive = false, options: { refresh?: boolean } = {}): Promise<void> {
    const state = ctx.getState();
    const path = normalizeEntryPath(rawPath);
    if (!hasOpenWorkspace(state) || isProtectedPath(path)) return;
    const node = findNode(state.fileTree, path);
    const folder = recursive || node?.kind === 'directory';
    const affected: string[] = [];
    if (folder) walkFiles(node?.children, (file) => affected.push(file.path));
    else affected.push(path);

    let text: string | null = null;
    if (!folder) text = await readWorkspaceFile(state, path).catch(() => null);
    await deleteWorkspaceFile(state, path);
    const record = text === null ? null : buildChangeRecord(path, 'delete', 'human', text, '', Date.now());
    recordInLedger(ctx.getState(), record, 'workspace_delete_file');

    const now = Date.now();
    ctx.setState((s) => {
      let metas = s.changeMetaByPath;
      for (const entry of affected) {
        const stats = (record && entry === path ? record.diffStats : null) ?? s.changeMetaByPath[entry]?.diffStats ?? null;
        if (isEmptyDiff(stats)) metas = withoutKey(metas, entry);
        else metas = { ...metas, [entry]: { status: 'deleted', lastModifiedBy: 'human', lastModifiedAt: nowIso(now), diffStats: stats, rollbackable: true } };
      }
      const tabs = closeTabsUnder(s.openTabs, s.activeTabPath, path);
      const activeGone = s.activeTabPath !== null && isAtOrUnder(s.activeTabPath, path);
      return {
        changeMetaByPath: metas,
        changeHistory: record ? [record, ...s.changeHistory] : s.changeHistory,
        openTabs: tabs.openTabs,
        activeTabPath: activeGone ? (tabs.openTabs[tabs.openTabs.length - 1]?.path ?? null) : tabs.activeTabPath,
      };
    });
    if (options.refresh !== false) await reload('delete');
  };
}
