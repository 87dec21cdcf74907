// The workspace store: what this window knows of the workspace it shows. One
// module-level snapshot; `WorkspaceProvider` seeds it, owns the actions that
// change it and publishes every change. Views read slices through
// `useWorkspaceSelector` or the named selectors below.
import { countHealthTick } from '../core/sessionHealth';
import { createStore, useStoreSelector } from '../core/store';
import { isDesktopShell } from '../core/bridge';
import { defaultWorkspaceState } from './defaults';
import type { FileTab, WorkspacePatch, WorkspaceState } from './types';

export const workspaceStore = createStore<WorkspaceState>(defaultWorkspaceState(), {
  onPublish: () => countHealthTick('workspaceNotify'),
});

/** The current snapshot, for code outside the view tree. */
export function getWorkspaceSnapshot(): WorkspaceState {
  return workspaceStore.get();
}

export function subscribeWorkspace(listener: () => void): () => void {
  return workspaceStore.subscribe(listener);
}

export type WorkspaceUpdate = WorkspacePatch | ((state: WorkspaceState) => WorkspacePatch | null | undefined);

/**
 * The state an update leads to: the patch's keys laid over the current state,
 * or the current object itself when the patch is empty, not an object, or
 * changes no value.
 */
export function patchedState(current: WorkspaceState, update: WorkspaceUpdate): WorkspaceState {
  const patch = typeof update === 'function' ? update(current) : update;
  if (!patch || typeof patch !== 'object' || Array.isArray(patch)) return current;
  const keys = Object.keys(patch) as (keyof WorkspaceState)[];
  if (keys.length === 0) return current;
  if (keys.every((key) => Object.is(patch[key], current[key]))) return current;
  return { ...current, ...patch };
}

export function isDesktopWorkspaceActive(state: WorkspaceState): boolean {
  return isDesktopShell() && Boolean(state.desktopWorkspace?.active);
}

export function useWorkspaceSelector<S>(selector: (state: WorkspaceState) => S, deps: readonly unknown[] = []): S {
  return useStoreSelector(workspaceStore, selector, deps);
}

export const useActiveTab = (): FileTab | null =>
  useWorkspaceSelector((s) => s.openTabs.find((tab) => tab.path === s.activeTabPath) ?? null);

export const useOpenTabs = () => useWorkspaceSelector((s) => ({ openTabs: s.openTabs, activeTabPath: s.activeTabPath }));

export const useIndexStatus = () =>
  useWorkspaceSelector((s) => ({
    syncStatus: s.syncStatus,
    indexStatus: s.indexStatus,
    indexProgress: s.indexProgress,
    indexSource: s.indexSource,
  }));

export const useWorkspaceLink = () =>
  useWorkspaceSelector((s) => ({
    linkStatus: s.linkStatus,
    pendingTunnelId: s.pendingTunnelId,
    pendingTunnelSource: s.pendingTunnelSource,
    tunnelConnectionError: s.tunnelConnectionError,
    tunnelHealth: s.tunnelHealth,
    kestrevoWork: s.kestrevoWork,
    desktopWorkspace: s.desktopWorkspace,
    projectName: s.projectName,
    cloudWork: s.cloudWork,
  }));

export const useWorkspaceChanges = () =>
  useWorkspaceSelector((s) => ({
    opfsRootHandle: s.opfsRootHandle,
    syncStatus: s.syncStatus,
    linkStatus: s.linkStatus,
    kestrevoWork: s.kestrevoWork,
    desktopWorkspace: s.desktopWorkspace,
    changeMetaByPath: s.changeMetaByPath,
    changeHistory: s.changeHistory,
    originalContentByPath: s.originalContentByPath,
  }));

export const useWorkspaceIdentity = () =>
  useWorkspaceSelector((s) => ({
    opfsRootHandle: s.opfsRootHandle,
    kestrevoWork: s.kestrevoWork,
    cloudWork: s.cloudWork,
    linkStatus: s.linkStatus,
    projectName: s.projectName,
    desktopWorkspace: s.desktopWorkspace,
    remoteWorkspaceRootPath: s.remoteWorkspaceRootPath,
  }));

export const useComposerWorkspace = () =>
  useWorkspaceSelector((s) => ({
    browserSessionCredentials: s.browserSessionCredentials,
    chatChips: s.chatChips,
    kestrevoWork: s.kestrevoWork,
    linkStatus: s.linkStatus,
    pendingTunnelSource: s.pendingTunnelSource,
    projectName: s.projectName,
    remoteChatId: s.remoteChatId,
    fileTreeLength: s.fileTree.length,
  }));

export const useThemeId = () => useWorkspaceSelector((s) => s.theme);
