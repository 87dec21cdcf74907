// The workspace actions on a state of their own, over a scripted folder.
import { createWorkspaceActions } from '../../../src/workspace/actions';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { patchedState } from '../../../src/workspace/store';
import type { WorkspaceState } from '../../../src/workspace/types';
import { ROOT, installScriptedFolder } from '../../support/scriptedFolder';
import { settle } from '../../support/scriptedShell';

export async function openedFolder(files: Record<string, string>) {
  const folder = installScriptedFolder(files);
  let state: WorkspaceState = {
    ...defaultWorkspaceState(),
    desktopWorkspace: { active: true, rootPath: ROOT },
    linkStatus: 'desktop',
    projectName: 'harbor',
    syncStatus: 'ready',
  };
  const ctx = {
    getState: () => state,
    setState: (update: Parameters<typeof patchedState>[1]) => {
      state = patchedState(state, update);
    },
    replaceState: (next: WorkspaceState) => {
      state = next;
    },
  };
  const actions = createWorkspaceActions(ctx);
  await actions.refreshTree();
  return { ...folder, actions, state: () => state, settle: () => settle(12) };
}
