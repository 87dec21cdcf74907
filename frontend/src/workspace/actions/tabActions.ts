// File tabs: opening, loading, editing, saving, closing, and the diff tab.
import { failureText, isDesktopShell } from '../../core/bridge';
import { reindexSavedFile } from '../browser/symbolIndexLink';
import { buildChangeRecord, isEmptyDiff } from '../changes/changeRecord';
import { defaultModeFor, fileTypeOfPath, isEditableType, languageIdForPath } from '../fileKinds';
import { isWorkspaceFileText, readWorkspaceFile, readWorkspaceFileBlob, writeWorkspaceFile } from '../fileOps';
import { lineDiffStats } from '../lineDiff';
import { baseName, toWorkspacePath } from '../paths';
import type { FileTab, FileTreeNode, TabMode, WorkspaceState } from '../types';
import type { WorkspaceActionContext } from './context';
import { closeTab, hasOpenWorkspace, isProtectedPath, nowIso, recordInLedger, withoutKey } from './support';

export const READ_FAILED = 'Could not read file.';

export interface TreeRefresh {
  refreshTree(): Promise<FileTreeNode[]>;
}

function newTab(path: string, name: string, mode: TabMode | undefined): FileTab {
  const fileType = fileTypeOfPath(path);
  return {
    path,
    name: name || baseName(path),
    fileType,
    languageId: languageIdForPath(path),
    mode: mode ?? defaultModeFor(fileType),
    content: '',
    originalContent: '',
    isDirty: false,
    isEditable: false,
    isLoading: true,
    loadError: null,
  };
}

function patchTab(tabs: FileTab[], path: string, patch: Partial<FileTab>): FileTab[] {
  const index = tabs.findIndex((tab) => tab.path === path);
  if (index < 0) return tabs;
  const next = [...tabs];
  next[index] = { ...tabs[index], ...patch };
  return next;
}

/** The store after a save: the tab holds the written text, and the change is recorded or, back at the original, dropped. */
function savedState(
  s: WorkspaceState,
  saved: { path: string; content: string; added: boolean; stats: ReturnType<typeof lineDiffStats>; original: string; record: ReturnType<typeof buildChangeRecord>; now: number },
): Partial<WorkspaceState> {
  const { path, content, added, stats, original, record, now } = saved;
  const openTabs = s.openTabs.map((entry) =>
    entry.path === path ? { ...entry, originalContent: content, isDirty: entry.content !== content, diskConflict: null } : entry,
  );
  if (isEmptyDiff(stats)) {
    // Back to the text the file had before its first change: nothing is left to show or undo.
    return {
      openTabs,
      changeMetaByPath: withoutKey(s.changeMetaByPath, path),
      originalContentByPath: withoutKey(s.originalContentByPath, path),
      changeHistory: s.changeHistory.some((entry) => entry.path === path) ? s.changeHistory.filter((entry) => entry.path !== path) : s.changeHistory,
    };
  }
  return {
    openTabs,
    changeMetaByPath: {
      ...s.changeMetaByPath,
      [path]: { status: added ? 'added' : 'modified', lastModifiedBy: 'human', lastModifiedAt: nowIso(now), diffStats: stats, rollbackable: true },
    },
    originalContentByPath: s.originalContentByPath[path] === undefined ? { ...s.originalContentByPath, [path]: original } : s.originalContentByPath,
    // Earlier saves stay in the record, so each can be undone in turn.
    changeHistory: record ? [record, ...s.changeHistory] : s.changeHistory,
  };
}

/** Hands the blob to the browser as a download under the name. */
function downloadBlob(blob: Blob, name: string): void {
  const link = document.createElement('a');
  const address = URL.createObjectURL(blob);
  link.href = address;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(address);
}

/** Reads an opened tab's file into it (editable only when it is text of an editable type), or says why it could not. */
async function loadTab(ctx: WorkspaceActionContext, path: string): Promise<void> {
  try {
    const content = await readWorkspaceFile(ctx.getState(), path);
    // A file that is no UTF-8 text is shown, never written back: saving what the editor shows would change its other bytes.
    const text = await isWorkspaceFileText(ctx.getState(), path);
    ctx.setState((s) => ({
      openTabs: patchTab(s.openTabs, path, {
        content,
        originalContent: content,
        isDirty: false,
        isEditable: isEditableType(fileTypeOfPath(path)) && text,
        isLoading: false,
        loadError: null,
      }),
    }));
  } catch (error) {
    ctx.setState((s) => ({ openTabs: patchTab(s.openTabs, path, { isLoading: false, loadError: failureText(error, READ_FAILED) }) }));
  }
}

/** The path's tab in mode "diff" (opened when there is none), showing the change or, without one, the file against its baseline. */
async function openDiffTab(ctx: WorkspaceActionContext, state: WorkspaceState, path: string, changeDiff: FileTab['changeDiff']): Promise<void> {
  if (state.openTabs.some((tab) => tab.path === path)) {
    ctx.setState((s) => ({ activeTabPath: path, openTabs: patchTab(s.openTabs, path, { mode: 'diff', changeDiff }) }));
    return;
  }
  const content = await readWorkspaceFile(state, path).catch(() => '');
  const text = await isWorkspaceFileText(state, path);
  const tab: FileTab = {
    ...newTab(path, baseName(path), 'diff'),
    content,
    originalContent: content,
    isEditable: isEditableType(fileTypeOfPath(path)) && text,
    isLoading: false,
    changeDiff,
  };
  ctx.setState((s) =>
    s.openTabs.some((entry) => entry.path === path)
      ? { activeTabPath: path, openTabs: patchTab(s.openTabs, path, { mode: 'diff', changeDiff }) }
      : { openTabs: [...s.openTabs, tab], activeTabPath: path },
  );
}

/** Counts the openings at a line, so that opening the same line again shows it again. */
let reveals = 0;

export function createTabActions(ctx: WorkspaceActionContext, tree: TreeRefresh) {
  const actions = {
    /** Opens (or shows) the file's tab; with `line`, at that line (from 1), shown and marked. */
    openFileTab(node: Pick<FileTreeNode, 'kind' | 'path' | 'name'> | null | undefined, options: { mode?: TabMode; line?: number | null } = {}) {
      const state = ctx.getState();
      if (!node || node.kind !== 'file' || !hasOpenWorkspace(state)) return;
      const path = toWorkspacePath(node.path);
      if (state.changeMetaByPath[path]?.status === 'deleted') return;
      const line = typeof options.line === 'number' && Number.isFinite(options.line) && options.line >= 1 ? Math.floor(options.line) : null;
      const reveal: Partial<FileTab> = line ? { revealLine: line, revealAt: ++reveals } : {};
      if (state.openTabs.some((tab) => tab.path === path)) {
        ctx.setState((s) => ({
          activeTabPath: path,
          ...(options.mode || line ? { openTabs: patchTab(s.openTabs, path, { ...(options.mode ? { mode: options.mode } : {}), ...reveal }) } : {}),
        }));
        return;
      }
      ctx.setState((s) => ({ openTabs: [...s.openTabs, { ...newTab(path, node.name, options.mode), ...reveal }], activeTabPath: path }));
      void loadTab(ctx, path);
    },

    closeFileTab(path: string) {
      ctx.setState((s) => closeTab(s.openTabs, s.activeTabPath, path));
    },

    setActiveTab(path: string | null) {
      ctx.setState({ activeTabPath: path });
    },

    updateTabContent(path: string, content: string) {
      ctx.setState((s) => {
        const tab = s.openTabs.find((entry) => entry.path === path);
        if (!tab || tab.content === content) return null;
        const isDirty = content !== tab.originalContent;
        // Back to the disk's text: a conflict with it is settled.
        return { openTabs: patchTab(s.openTabs, path, isDirty ? { content, isDirty } : { content, isDirty, diskConflict: null }) };
      });
    },

    setTabMode(path: string, mode: TabMode) {
      ctx.setState((s) => {
        const tab = s.openTabs.find((entry) => entry.path === path);
        return !tab || (tab.mode === mode && !tab.changeDiff) ? null : { openTabs: patchTab(s.openTabs, path, { mode, changeDiff: null }) };
      });
    },

    async viewDiff(rawPath: string): Promise<void> {
      const state = ctx.getState();
      const path = toWorkspacePath(rawPath);
      if (!hasOpenWorkspace(state) || isProtectedPath(path)) return;
      await openDiffTab(ctx, state, path, null);
    },

    /** Shows one change of the path: its text before against its text after. */
    async viewChangeDiff(rawPath: string, before: string, after: string): Promise<void> {
      const state = ctx.getState();
      const path = toWorkspacePath(rawPath);
      if (!hasOpenWorkspace(state) || isProtectedPath(path)) return;
      await openDiffTab(ctx, state, path, { before, after });
    },

    /** Writes the active tab and records the change; the tree is reloaded after. */
    async saveActiveTab(): Promise<void> {
      const state = ctx.getState();
      if (!hasOpenWorkspace(state)) return;
      const tab = state.openTabs.find((entry) => entry.path === state.activeTabPath);
      if (!tab || !tab.isEditable || isProtectedPath(tab.path)) return;
      const { path, content } = tab;
      await writeWorkspaceFile(state, path, content);

      const now = Date.now();
      const after = ctx.getState();
      const meta = after.changeMetaByPath[path];
      // A file the window created keeps the empty text as its original: its first save adds it.
      const added = meta?.status === 'added' || (!meta && after.originalContentByPath[path] === '' && tab.originalContent === '');
      const original = after.originalContentByPath[path] ?? tab.originalContent ?? '';
      const stats = lineDiffStats(original, content);
      const record = buildChangeRecord(path, added ? 'add' : 'modify', 'human', tab.originalContent, content, now);
      recordInLedger(after, record, 'workspace_save_file');

      ctx.setState((s) => savedState(s, { path, content, added, stats, original, record, now }));
      tree.refreshTree().catch((error) => console.warn('[workspace] Failed to refresh tree after save:', error));
      // In the desktop the core's watcher reports the write to its index instead.
      if (!isDesktopShell()) reindexSavedFile(path, content);
    },

    async downloadFile(path: string): Promise<boolean> {
      downloadBlob(await readWorkspaceFileBlob(ctx.getState(), toWorkspacePath(path)), baseName(path) || 'download');
      return true;
    },
  };
  return actions;
}
