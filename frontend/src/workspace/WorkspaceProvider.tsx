// Mounted once near the root: seeds the workspace store, owns its actions and
// restores or opens the window's desktop folder.
import { createContext, useContext, useEffect, useMemo, type ReactNode } from 'react';

import { currentWindowLabel, invokeCore, isDesktopShell, listenWindow } from '../core/bridge';
import { readOpenWorkspaceEvent } from '../core/pageRecords.generated';
import { createWorkspaceActions, type WorkspaceActionContext, type WorkspaceActions } from './actions';
import { defaultWorkspaceState } from './defaults';
import { keepTabsOf, readKeptTabs, reopenKeptTabs } from './keptTabs';
import { openDesktopFolder } from './openSequence';
import { patchedState, workspaceStore, type WorkspaceUpdate } from './store';
import type { WorkspaceState } from './types';

const ActionsContext = createContext<WorkspaceActions | null>(null);

export const OUTSIDE_PROVIDER = 'useWorkspaceActions must be used within WorkspaceProvider';

export function useWorkspaceActions(): WorkspaceActions {
  const actions = useContext(ActionsContext);
  if (!actions) throw new Error(OUTSIDE_PROVIDER);
  return actions;
}

/** The folder of a workspace state answer: its `rootPath`, as the core writes it. */
function rootOf(payload: unknown): string {
  if (!payload || typeof payload !== 'object') return '';
  const root = (payload as { rootPath?: unknown }).rootPath;
  return typeof root === 'string' ? root.trim() : '';
}

/** The provider's state: seeded into the store, kept synchronously, published on every change. */
function createProviderContext(): WorkspaceActionContext {
  workspaceStore.seed(defaultWorkspaceState());
  let current: WorkspaceState = workspaceStore.get();
  const commit = (next: WorkspaceState) => {
    current = next;
    workspaceStore.publish(next);
  };
  return {
    getState: () => current,
    setState: (update: WorkspaceUpdate) => {
      const next = patchedState(current, update);
      if (next !== current) commit(next);
    },
    replaceState: commit,
    subscribe: workspaceStore.subscribe,
  };
}

export function WorkspaceProvider({ children }: { children: ReactNode }) {
  const { ctx, actions } = useMemo(() => {
    const context = createProviderContext();
    return { ctx: context, actions: createWorkspaceActions(context) };
  }, []);

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let live = true;
    let unlisten: (() => void) | null = null;
    const label = currentWindowLabel();
    // Every window hears the event; it names the window that works on the folder now (a window the
    // core opened for a peer's job names itself, and the other windows keep their folders).
    const onOpenWorkspace = (event: { payload: unknown }) => {
      const opened = readOpenWorkspaceEvent(event.payload);
      const root = opened?.rootPath.trim() ?? '';
      if (!live || !root) return;
      if (opened?.windowLabel && label && opened.windowLabel !== label) return;
      ctx.setState({ isCloning: true, syncStatus: 'indexing', indexSource: 'native', indexStatus: 'idle', indexProgress: { current: 0, total: 0 } });
      openDesktopFolder(ctx, root)
        .catch((error) => {
          console.warn('[desktop] menu open workspace failed:', error);
          ctx.setState({ syncStatus: 'idle' });
        })
        .finally(() => ctx.setState({ isCloning: false }));
    };
    // Restores the folder of a window the core opened for a workspace, or of a reloaded page, with the
    // file tabs the page had open (a reload, or a page whose web process crashed).
    const restore = () =>
      invokeCore('vantor_get_workspace_state').then(
        (answer) => {
          const root = rootOf(answer);
          if (!live || answer?.active !== true || !root) return;
          const kept = readKeptTabs(root);
          openDesktopFolder(ctx, root).then(
            ({ folder }) => {
              if (live) reopenKeptTabs({ ...actions, getState: ctx.getState, subscribe: ctx.subscribe }, folder, kept);
            },
            (error) => console.warn('[desktop] workspace restore failed:', error),
          );
        },
        (error) => console.warn('[desktop] workspace state read failed:', error),
      );
    void listenWindow('vantor://open-workspace', onOpenWorkspace).then((stop) => {
      if (!live) {
        stop();
        return;
      }
      unlisten = stop;
      void restore();
    });
    const stopKeepingTabs = ctx.subscribe(() => keepTabsOf(ctx.getState()));
    return () => {
      live = false;
      unlisten?.();
      stopKeepingTabs();
    };
  }, [ctx, actions]);

  return <ActionsContext.Provider value={actions}>{children}</ActionsContext.Provider>;
}
