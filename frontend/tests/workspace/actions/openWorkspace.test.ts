// Opening a folder through the chooser: what the store says while the chooser
// is open, after a cancel and after a choice.
import { afterEach, describe, expect, it } from 'vitest';

import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { workspaceActionsOn } from '../../support/workspaceActionsOn';

let shell: ScriptedShell | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

describe('the folder chooser', () => {
  it.each([
    ['cancelled', null, 'idle'],
    ['answered with a folder', '/srv/harbor', 'ready'],
  ])('indexes nothing while it is open, then is %s', async (_case, picked, after) => {
    let answer: (value: string | null) => void = () => undefined;
    shell = installScriptedShell({
      ...desktopCore(),
      vantor_pick_folder_path: () => new Promise<string | null>((resolve) => (answer = resolve)),
    });
    const { actions, state } = workspaceActionsOn(defaultWorkspaceState());
    const opening = actions.openWorkspace();
    await settle();
    expect(shell.calls.map((call) => call.cmd)).toContain('vantor_pick_folder_path');
    expect(state().syncStatus).toBe('idle');
    expect(state().indexStatus).toBe('idle');
    answer(picked);
    await opening;
    expect(state().syncStatus).toBe(after);
    expect(state().isCloning).toBe(false);
  });
});
