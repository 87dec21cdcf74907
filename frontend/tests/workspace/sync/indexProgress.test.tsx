// The index counts the core reports after every file it indexes reach the store once a frame.
import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { getWorkspaceSnapshot, subscribeWorkspace } from '../../../src/workspace/store';
import type { WorkspaceActions } from '../../../src/workspace/actions';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { mountWorkspaceSync } from '../../support/workspaceSyncPage';

const PROGRESS = 'vantor://workspace-index-progress';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after() {
    shell?.uninstall();
    shell = null;
  },
});

/** A window with a folder open whose index is being built. */
async function openWindow(): Promise<{ actions: WorkspaceActions; shell: ScriptedShell }> {
  const scripted = installScriptedShell(desktopCore());
  shell = scripted;
  const actions = await mountWorkspaceSync(page);
  await act(async () => {
    actions.setWorkspaceState({ desktopWorkspace: { active: true, rootPath: '/srv/big' }, indexStatus: 'indexing' });
    await settle();
  });
  expect(scripted.listenerCount(PROGRESS)).toBe(1);
  return { actions: actions, shell: scripted };
}

const nextFrame = () => act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(null))));

function reportEveryFile(scripted: ScriptedShell, total: number) {
  for (let current = 0; current <= total; current += 1) scripted.emit(PROGRESS, { current, total });
}

describe('index progress', () => {
  it('takes the latest of the counts that came within a frame, once', async () => {
    const { shell: scripted } = await openWindow();
    let published = 0;
    const stop = subscribeWorkspace(() => {
      published += 1;
    });
    act(() => reportEveryFile(scripted, 5000));
    await nextFrame();
    stop();
    expect(published).toBe(1);
    expect(getWorkspaceSnapshot()).toMatchObject({ indexStatus: 'indexing', indexProgress: { current: 5000, total: 5000 } });
  });

  it('leaves the status alone when the index answered after the counts and before the frame', async () => {
    const { actions, shell: scripted } = await openWindow();
    act(() => {
      reportEveryFile(scripted, 40);
      actions.setWorkspaceState({ indexStatus: 'ready', indexProgress: { current: 0, total: 0 } });
    });
    await nextFrame();
    expect(getWorkspaceSnapshot()).toMatchObject({ indexStatus: 'ready', indexProgress: { current: 0, total: 0 } });
  });
});
