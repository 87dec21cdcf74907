// The writes a desktop window hears of, from the core and from the page itself, reach its change record.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { getWorkspaceSnapshot } from '../../../src/workspace/store';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { mountWorkspaceSync } from '../../support/workspaceSyncPage';

const FS_CHANGE = 'vantor://desktop-fs-change';
const ROOT = '/srv/app';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after() {
    shell?.uninstall();
    shell = null;
  },
});

afterEach(() => {
  delete (window as any).__vantorUndoPaths;
});

const disk = new Map<string, string>();

async function openWindow() {
  disk.clear();
  const scripted = installScriptedShell({
    ...desktopCore(),
    vantor_read_file: (args) => disk.get(String(args.path)) ?? '',
    vantor_record_workspace_mutation: () => null,
  });
  shell = scripted;
  const actions = await mountWorkspaceSync(page);
  await act(async () => {
    actions.setWorkspaceState({ desktopWorkspace: { active: true, rootPath: ROOT } });
    await settle();
  });
  return { scripted, actions };
}

const frames = (count: number) =>
  act(async () => {
    for (let i = 0; i < count; i += 1) await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
    await settle();
  });

const announce = (type: string, detail: Record<string, unknown>) => act(() => void window.dispatchEvent(new CustomEvent(type, { detail })));

const ledgerCalls = (scripted: ScriptedShell) => scripted.calls.filter((call) => call.cmd === 'vantor_record_workspace_mutation');

describe('writes a desktop window hears of', () => {
  it("records the agent's write the core reports as the agent's change, leaving the ledger to the core", async () => {
    const { scripted } = await openWindow();
    act(() => scripted.emit(FS_CHANGE, { rootPath: ROOT, action: 'change', path: 'src/a.ts', source: 'agent', beforeContent: 'old\n', content: 'new\n' }));
    await frames(3);
    const state = getWorkspaceSnapshot();
    expect(state.changeMetaByPath['/src/a.ts']).toMatchObject({ status: 'modified', lastModifiedBy: 'bot' });
    expect(state.changeHistory).toMatchObject([{ path: '/src/a.ts', source: 'bot', beforeContent: 'old\n', afterContent: 'new\n' }]);
    expect(ledgerCalls(scripted)).toEqual([]);
  });

  it("puts a write of the page's own commands into the ledger as the user's", async () => {
    const { scripted } = await openWindow();
    await announce('vantor:tree-changed', { action: 'change', path: '/notes.md', source: 'browser-command', originalContent: 'one\n', content: 'two\n' });
    await frames(3);
    expect(getWorkspaceSnapshot().changeMetaByPath['/notes.md']).toMatchObject({ status: 'modified', lastModifiedBy: 'human' });
    expect(ledgerCalls(scripted).map((call) => (call.args.args as { mutation: { toolName: string; files: unknown[] } }).mutation)).toMatchObject([
      { toolName: 'workspace_human', files: [{ path: '/notes.md', operation: 'modify', beforeContent: 'one\n', afterContent: 'two\n' }] },
    ]);
  });

  it('keeps the first text a file held before the writes of one frame as its original', async () => {
    await openWindow();
    await announce('vantor:before-write', { path: `${ROOT}/src/b.ts`, originalContent: 'first\n' });
    await announce('vantor:before-write', { path: `${ROOT}/src/b.ts`, originalContent: 'second\n' });
    await frames(2);
    expect(getWorkspaceSnapshot().originalContentByPath['/src/b.ts']).toBe('first\n');
  });

  it("reads an open file again when the agent's write came without its text", async () => {
    const { scripted, actions } = await openWindow();
    disk.set('/src/c.ts', 'before\n');
    await act(async () => {
      actions.openFileTab({ kind: 'file', path: '/src/c.ts', name: 'c.ts' });
      await settle(12);
    });
    disk.set('/src/c.ts', 'after\n');
    act(() => scripted.emit(FS_CHANGE, { rootPath: ROOT, action: 'change', path: '/src/c.ts', source: 'agent', diffStats: { added: 1, removed: 1 } }));
    await frames(3);
    expect(getWorkspaceSnapshot().openTabs.find((tab) => tab.path === '/src/c.ts')?.content).toBe('after\n');
    expect(getWorkspaceSnapshot().changeMetaByPath['/src/c.ts']).toMatchObject({ status: 'modified', lastModifiedBy: 'bot', rollbackable: false });
  });

  const treeBuilds = (scripted: ScriptedShell) => scripted.calls.filter((call) => call.cmd === 'vantor_build_file_tree').length;

  it.each([
    ["a change in the app's own folder", '/.vantor/state.json', 'desktop', false, 1],
    ['a change in a folder the tree leaves out', '/node_modules/pkg/index.js', 'desktop', false, 0],
    ['the echo of an undo', '/src/undone.ts', undefined, true, 1],
  ])('takes %s as no change of the record, reloading the tree %i time(s)', async (_case, path, source, undoEcho, reloads) => {
    const { scripted } = await openWindow();
    await frames(1);
    const before = treeBuilds(scripted);
    if (undoEcho) (window as any).__vantorUndoPaths = new Map([[path, Date.now()]]);
    await announce('vantor:tree-changed', { action: 'change', path, ...(source ? { source } : {}), content: 'x\n', originalContent: 'y\n' });
    await frames(2);
    expect(treeBuilds(scripted) - before).toBe(reloads);
    expect(getWorkspaceSnapshot().changeMetaByPath).toEqual({});
    expect(getWorkspaceSnapshot().changeHistory).toEqual([]);
  });
});
