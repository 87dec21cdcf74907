// What the tab, file and change actions share: whether a workspace is open,
// the protected paths, the chat a change belongs to, and the ledger call
// made after a change.
import { windowViewStore } from '../../lanes/windowView';
import { recordChangeAsMutation, canRecordMutations } from '../changes/ledger';
import { isDesktopWorkspaceActive } from '../store';
import { isInternalPath } from '../sync/pathRules';
import type { ChangeRecord, FileTab, FileTreeNode, WorkspaceState } from '../types';

function activeMode(record: WorkspaceState['kestrevoWork']): boolean {
  return Boolean(record) && (record as Record<string, unknown>).active !== false;
}

/** A browser folder, an active hosted workspace or an active desktop folder. */
export function hasOpenWorkspace(state: WorkspaceState): boolean {
  return Boolean(state.localRootHandle) || activeMode(state.kestrevoWork) || activeMode(state.cloudWork) || isDesktopWorkspaceActive(state);
}

/**
 * Paths no file action touches: the brain folder (its skills and memories
 * excepted), the app's own folder, .git and node_modules.
 */
export const isProtectedPath = isInternalPath;

export function rootOf(state: WorkspaceState): string {
  return (state.desktopWorkspace?.rootPath ?? '').trim();
}

/** The chat the window's changes are recorded for (the desk chat). */
export function activeChatId(): string {
  return windowViewStore.get().deskChatId;
}

/** Sends a change record to the ledger without waiting; a failure is only logged. */
export function recordInLedger(state: WorkspaceState, record: ChangeRecord | null, toolName: string): void {
  if (!record || !canRecordMutations(state.localRootHandle, rootOf(state))) return;
  recordChangeAsMutation(record, rootOf(state), activeChatId(), toolName).catch((error) =>
    console.warn('[workspace-brain] Failed to record workspace mutation:', error),
  );
}

export function withoutKey<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const next = { ...map };
  delete next[key];
  return next;
}

/** Tabs without the one of `path`; when it was active the last remaining tab becomes active. */
export function closeTab(tabs: FileTab[], active: string | null, path: string): { openTabs: FileTab[]; activeTabPath: string | null } {
  const openTabs = tabs.filter((tab) => tab.path !== path);
  if (openTabs.length === tabs.length) return { openTabs: tabs, activeTabPath: active };
  return { openTabs, activeTabPath: active === path ? (openTabs[openTabs.length - 1]?.path ?? null) : active };
}

/** The tab of `path` shows `content` as its content and original, not dirty. */
export function showRestored(tabs: FileTab[], path: string, content: string): FileTab[] {
  return tabs.map((tab) => (tab.path === path ? { ...tab, content, originalContent: content, isDirty: false } : tab));
}

export function walkFiles(nodes: FileTreeNode[] | null | undefined, visit: (node: FileTreeNode) => void): void {
  for (const node of nodes ?? []) {
    if (node.kind === 'file') visit(node);
    else walkFiles(node.children, visit);
  }
}

export const nowIso = (now: number = Date.now()) => new Date(now).toISOString();

/** Runs `work` at the next animation frame (at once where frames do not exist). */
export function atNextFrame(work: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => work());
  else setTimeout(work, 0);
}
