// The workspace actions on a state of their own, over a scripted folder.
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { ROOT, installScriptedFolder } from '../../support/scriptedFolder';
import { settle } from '../../support/scriptedShell';
import { workspaceActionsOn } from '../../support/workspaceActionsOn';

export async function openedFolder(files: Record<string, string>) {
  const folder = installScriptedFolder(files);
  const { actions, state } = workspaceActionsOn({
    ...defaultWorkspaceState(),
    desktopWorkspace: { active: true, rootPath: ROOT },
    linkStatus: 'desktop',
    projectName: 'harbor',
    syncStatus: 'ready',
  });
  await actions.refreshTree();
  return { ...folder, actions, state, settle: () => settle(12) };
}
