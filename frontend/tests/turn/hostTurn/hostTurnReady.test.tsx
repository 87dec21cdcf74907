import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { HostTurnListener } from '../../../src/turn/hostTurn/HostTurnListener';
import { workspaceStore } from '../../../src/workspace/store';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';

const HEARD = [
  'vantor://host-turn-request',
  'vantor://host-turn-kill',
  'vantor://host-turn-feed',
  'vantor://host-turn-notify',
  'vantor://terminal-boundary',
  'vantor://terminal-completion',
];

let shell: ScriptedShell | null = null;
const before = workspaceStore.get();
const page = testRoot({
  after() {
    workspaceStore.publish(before);
    shell?.uninstall();
    shell = null;
  },
});

/** Each ready the core is told: its folder, and how many of the listeners above heard when it was sent. */
function recordReadies() {
  const readies: { root: unknown; hearing: number }[] = [];
  shell = installScriptedShell({
    vantor_host_turn_ready: (args) => {
      readies.push({ root: (args.request as { workspaceRoot?: unknown }).workspaceRoot, hearing: HEARD.filter((name) => shell!.listenerCount(name) > 0).length });
      return null;
    },
    vantor_list_terminal_sessions: () => [],
  });
  return readies;
}

const openFolder = async (rootPath: string) => {
  await act(async () => {
    workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: { active: true, rootPath } });
    await settle(12);
  });
};

describe('the host-turn listener’s ready', () => {
  it('is told once, after every listener hears, again for each folder opened and once more for a remount', async () => {
    const readies = recordReadies();
    await openFolder('/work/harbour');
    await act(async () => {
      page.root.render(<HostTurnListener />);
      await settle(12);
    });
    await vi.waitFor(() => expect(readies).toEqual([{ root: '/work/harbour', hearing: HEARD.length }]));

    await openFolder('/work/quay');
    await openFolder('/work/quay');
    await openFolder('/work/harbour');
    await vi.waitFor(() => expect(readies.map((ready) => ready.root)).toEqual(['/work/harbour', '/work/quay', '/work/harbour']));

    await act(async () => page.root.render(<></>));
    for (const name of HEARD.slice(0, 4)) expect(shell!.listenerCount(name)).toBe(0);
    await act(async () => {
      page.root.render(<HostTurnListener />);
      await settle(12);
    });
    await vi.waitFor(() => expect(readies.slice(3)).toEqual([{ root: '/work/harbour', hearing: HEARD.length }]));
    await settle(12);
    expect(readies).toHaveLength(4);
    for (const name of HEARD.slice(0, 4)) expect(shell!.listenerCount(name)).toBe(1);
  });
});
