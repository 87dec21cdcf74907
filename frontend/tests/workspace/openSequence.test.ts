import { afterEach, describe, expect, it, vi } from 'vitest';

import { symbolIndex } from '../../src/symbols/indexManager';
import { defaultWorkspaceState } from '../../src/workspace/defaults';
import { DESK_NOT_BOUND, NO_PATH_SELECTED, openDesktopFolder, setWorkspaceSwitchHook, type OpenContext } from '../../src/workspace/openSequence';
import { patchedState } from '../../src/workspace/store';
import type { WorkspaceState } from '../../src/workspace/types';
import { coreNode, coreTreeAnswer, type NamedNode } from '../support/coreTree';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';

let shell: ScriptedShell | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
  setWorkspaceSwitchHook(null);
  localStorage.clear();
});

/** A folder "/d" holding "/d/d" and so on `depth` levels down, and one file at the bottom. */
function deepFolder(depth: number, from = 1): NamedNode {
  let node: NamedNode = { name: 'leaf.ts', kind: 'file', path: `${'/d'.repeat(depth)}/leaf.ts` };
  for (let level = depth; level >= from; level -= 1) node = { name: 'd', kind: 'directory', path: '/d'.repeat(level), children: [node] };
  return node;
}

function context(initial: WorkspaceState = defaultWorkspaceState()): OpenContext & { state: () => WorkspaceState } {
  let current = initial;
  return {
    state: () => current,
    getState: () => current,
    replaceState: (next) => {
      current = next;
    },
    setState: (update) => {
      current = patchedState(current, update);
    },
  };
}

describe('the open sequence', () => {
  it('opens the folder the desk bound and fills the store', async () => {
    shell = installScriptedShell({
      ...desktopCore(),
      vantor_desk_open_folder: () => ({ deskChatId: 'c1', folder: '/srv/www/site' }),
      vantor_build_file_tree: () => coreTreeAnswer([{ name: 'a', kind: 'file', path: '/a' }], [{ path: '/a', size: 12, lineCount: 1 }]),
    });
    const ctx = context({ ...defaultWorkspaceState(), theme: 'paper', chatChips: { c0: ['/x'] } });
    await expect(openDesktopFolder(ctx, '  /srv/www/site/  ')).resolves.toEqual({ folder: '/srv/www/site', deskChatId: 'c1' });
    const state = ctx.state();
    expect(state).toMatchObject({
      projectName: 'site',
      desktopWorkspace: { active: true, rootPath: '/srv/www/site' },
      linkStatus: 'desktop',
      platform: 'linux',
      fileTree: [{ name: 'a', kind: 'file', path: '/a' }],
      largestFiles: [{ path: '/a', size: 12, lineCount: 1 }],
      rootFileCount: 1,
      syncStatus: 'ready',
      indexSource: 'native',
      indexStatus: 'indexing',
      theme: 'paper',
      chatChips: {},
    });
    await settle();
    expect(ctx.state().indexStatus).toBe('ready');
    const names = shell.calls.map((c) => c.cmd);
    expect(names.slice(0, 2)).toEqual(['vantor_desk_open_folder', 'vantor_remember_workspace']);
    expect(shell.calls.find((c) => c.cmd === 'vantor_set_ai_file_policy')?.args.workspaceRootPath).toBe('/srv/www/site');
  });

  it.each([
    ['an empty path', '  ', NO_PATH_SELECTED],
  ])('refuses %s', async (_name, path, message) => {
    shell = installScriptedShell(desktopCore());
    await expect(openDesktopFolder(context(), path)).rejects.toThrow(message);
  });

  // The core names the desk chat `deskChatId` only: an answer without it bound none, and one with another
  // spelling is refused where it is read (outside a production build).
  it.each([
    ['no chat', { folder: '/srv/a' }, DESK_NOT_BOUND],
    ['a chat under a key the core does not write', { desk_chat_id: 'c1', folder: '/srv/a' }, 'has a key its record does not name: desk_chat_id'],
  ])('fails when the desk bound %s, and leaves the state alone', async (_name, answer, message) => {
    shell = installScriptedShell({ ...desktopCore(), vantor_desk_open_folder: () => answer });
    const ctx = context();
    const before = ctx.state();
    await expect(openDesktopFolder(ctx, '/srv/a')).rejects.toThrow(message);
    expect(ctx.state()).toBe(before);
  });

  // The tree answer is the core's record of it: one with a key the core does not write (the spellings the
  // page once took besides its own) is refused where it is read, naming the key, and the state stays.
  it.each<[string, (answer: Record<string, unknown>) => unknown, string]>([
    ['its largest files under another spelling', ({ largestFiles, ...rest }) => ({ ...rest, largest_files: largestFiles }), 'largest_files'],
    ['its root count under another spelling', ({ rootFileCount, ...rest }) => ({ ...rest, root_file_count: rootFileCount }), 'root_file_count'],
    [
      'a node deep in the tree with a key its record lacks',
      (answer) => ({ ...answer, tree: [{ ...coreNode(deepFolder(30)), children: [{ ...coreNode(deepFolder(29, 2)), line_count: 3 }] }] }),
      'tree[0].children[0].line_count',
    ],
  ])('fails when the tree answer holds %s, and leaves the state alone', async (_name, drift, key) => {
    shell = installScriptedShell({ ...desktopCore(), vantor_build_file_tree: () => drift(coreTreeAnswer([deepFolder(3)]) as never) });
    const ctx = context();
    const before = ctx.state();
    await expect(openDesktopFolder(ctx, '/srv/a')).rejects.toThrow(`has a key its record does not name: ${key}`);
    expect(ctx.state()).toBe(before);
  });

  // Folders as deep as a large repository's, and far deeper: the answer is read whole and the store holds the
  // core's nodes as they came; opening another folder then shows that folder's tree.
  it('holds a deep tree as the core answered it, and the next folder\'s after it', async () => {
    const answers = [coreTreeAnswer([deepFolder(60)]), coreTreeAnswer([deepFolder(3000)]), coreTreeAnswer([{ name: 'b.md', kind: 'file', path: '/b.md' }])];
    let next = 0;
    shell = installScriptedShell({ ...desktopCore(), vantor_build_file_tree: () => answers[next++] });
    const ctx = context();
    for (const [folder, depth] of [['/srv/a', 60], ['/srv/deep', 3000]] as const) {
      await openDesktopFolder(ctx, folder);
      let node = ctx.state().fileTree[0];
      for (let level = 1; level <= depth; level += 1) node = node.children![0];
      expect(node).toMatchObject({ kind: 'file', path: `${'/d'.repeat(depth)}/leaf.ts`, lineCount: null, status: 'unmodified' });
      expect(ctx.state().fileTree).toBe(answers[next - 1].tree);
      expect(ctx.state().rootFileCount).toBe(1);
    }
    await openDesktopFolder(ctx, '/srv/b');
    expect(ctx.state()).toMatchObject({ projectName: 'b', fileTree: [{ name: 'b.md', path: '/b.md', children: null }], rootFileCount: 1 });
  });

  it('goes on when the platform, title and index calls fail', async () => {
    const core: Record<string, (args: Record<string, unknown>) => unknown> = { ...desktopCore() };
    delete core.vantor_desktop_platform;
    delete core.vantor_set_window_title;
    core.vantor_index_workspace_blocks = () => Promise.reject('index broke');
    shell = installScriptedShell(core);
    const ctx = context();
    await openDesktopFolder(ctx, '/opt/x');
    await settle();
    expect(ctx.state()).toMatchObject({ platform: null, projectName: 'x', indexStatus: 'idle' });
  });

  it("a late index result of an earlier folder does not touch the later folder's index fields", async () => {
    let finishFirst: () => void = () => {};
    shell = installScriptedShell({
      ...desktopCore(),
      vantor_index_workspace_blocks: () => {
        if (shell!.calls.filter((c) => c.cmd === 'vantor_index_workspace_blocks').length === 1) {
          return new Promise<null>((resolve) => (finishFirst = () => resolve(null)));
        }
        return new Promise(() => {});
      },
    });
    const ctx = context();
    await openDesktopFolder(ctx, '/srv/a');
    await openDesktopFolder(ctx, '/srv/b');
    finishFirst();
    await settle();
    expect(ctx.state()).toMatchObject({ projectName: 'b', indexStatus: 'indexing' });
  });

  it("empties the page's symbol index and shows its reports as the core's", async () => {
    shell = installScriptedShell({ ...desktopCore(), vantor_index_workspace_blocks: () => new Promise(() => {}) });
    vi.spyOn(console, 'info').mockImplementation(() => {});
    symbolIndex.hydrateFromSnapshot({ symbols: [{ filePath: '/old.ts', name: 'old', type: 'function' }] });
    const ctx = context();
    await openDesktopFolder(ctx, '/srv/a');
    expect(symbolIndex.declarationsOf('/old.ts')).toEqual([]);
    expect(symbolIndex.statusReport().status).toBe('idle');

    symbolIndex.hydrateFromSnapshot({ symbols: [] });
    expect(ctx.state()).toMatchObject({ indexSource: 'native', indexStatus: 'ready', indexProgress: { current: 0, total: 0 } });
    symbolIndex.reset();
    symbolIndex.setStatusListener(null);
    vi.restoreAllMocks();
  });

  it('awaits the switch hook with the next and the current root', async () => {
    shell = installScriptedShell(desktopCore());
    const seen: unknown[] = [];
    setWorkspaceSwitchHook((change) => {
      seen.push(change);
    });
    const ctx = context();
    await openDesktopFolder(ctx, '/srv/a');
    await openDesktopFolder(ctx, '/srv/b');
    expect(seen).toEqual([
      { nextRoot: '/srv/a', currentRoot: '' },
      { nextRoot: '/srv/b', currentRoot: '/srv/a' },
    ]);
  });
});
