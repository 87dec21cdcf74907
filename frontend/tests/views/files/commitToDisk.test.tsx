import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { FileTree } from '../../../src/views/files/tree/FileTree';
import { useWorkspaceActions, WorkspaceProvider } from '../../../src/workspace/WorkspaceProvider';
import type { WorkspaceActions } from '../../../src/workspace/actions';
import type { WorkspacePatch } from '../../../src/workspace/types';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after: () => {
    shell?.uninstall();
    shell = null;
  },
});

const changed: WorkspacePatch = {
  projectName: 'app',
  syncStatus: 'ready',
  fileTree: [{ name: 'a.ts', kind: 'file', path: '/a.ts' }],
  changeMetaByPath: { '/a.ts': { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: '2026-01-01T00:00:00Z', rollbackable: true } },
};

async function mountTree(patch: WorkspacePatch, yolo: boolean) {
  let actions: WorkspaceActions | null = null;
  function Capture() {
    actions = useWorkspaceActions();
    return null;
  }
  await act(async () =>
    page.root.render(
      <WorkspaceProvider>
        <Capture />
        <FileTree yolo={yolo} />
      </WorkspaceProvider>,
    ),
  );
  act(() => actions!.setWorkspaceState(patch));
  await settle();
}

const commitButton = () => Array.from(page.container.querySelectorAll('button')).find((b) => b.textContent === 'Commit to Disk') ?? null;

describe('the tree header\'s "Commit to Disk"', () => {
  it.each([
    ['a browser folder with changes', true, { ...changed, localRootHandle: {} }, false, false],
    ['a browser folder with changes in YOLO mode', false, { ...changed, localRootHandle: {} }, true, false],
    ['a browser folder while committing', true, { ...changed, localRootHandle: {}, syncStatus: 'committing' as const }, false, false],
    ['a browser folder without changes', false, { ...changed, localRootHandle: {}, changeMetaByPath: {} }, false, false],
    ['a desktop folder with changes', false, { ...changed, desktopWorkspace: { active: true, rootPath: '/w/app' }, linkStatus: 'desktop' as const }, false, true],
  ])('for %s: shown %s', async (_, shown, patch, yolo, desktop) => {
    if (desktop) shell = installScriptedShell({ vantor_get_preferred_editor: () => null, vantor_get_workspace_state: () => ({ active: false, rootPath: '' }) });
    await mountTree(patch, yolo);
    expect(commitButton() !== null).toBe(shown);
    if (shown) expect(commitButton()!.disabled).toBe(patch.syncStatus === 'committing');
  });
});
