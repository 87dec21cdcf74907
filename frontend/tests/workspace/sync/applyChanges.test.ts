// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import {
  applyAgentWrites,
  applyAnnouncedChange,
  applyDiskBatch,
  mergeAgentWrite,
  normalizeDiskChange,
} from '../../../src/workspace/sync/applyChanges';
import { isIgnoredPath, isInternalPath, workspacePathOf } from '../../../src/workspace/sync/pathRules';
import { findNode } from '../../../src/workspace/sync/tree';
import type { FileTab, WorkspaceState } from '../../../src/workspace/types';

const ROOT = '/srv/site';

function tab(path: string, content = 'old\n'): FileTab {
  return { path, name: path.split('/').pop()!, fileType: 'code', mode: 'preview', content, originalContent: content, isDirty: false, isEditable: true, isLoading: false };
}

function state(): WorkspaceState {
  return {
    ...defaultWorkspaceState(),
    desktopWorkspace: { active: true, rootPath: ROOT },
    linkStatus: 'desktop',
    fileTree: [
      { name: 'src', kind: 'directory', path: '/src', children: [{ name: 'a.ts', kind: 'file', path: '/src/a.ts' }, { name: 'b.ts', kind: 'file', path: '/src/b.ts' }] },
      { name: 'README.md', kind: 'file', path: '/README.md' },
    ],
    openTabs: [tab('/README.md'), tab('/src/a.ts'), tab('/src/b.ts')],
    activeTabPath: '/src/a.ts',
  };
}

describe('path rules', () => {
  it.each([
    ['/node_modules/x/index.js', true],
    ['/src/.git/HEAD', true],
    ['/app/dist/main.js', true],
    ['/a/.DS_Store', true],
    ['/src/distance.ts', false],
  ])('%j is ignored: %s', (path, ignored) => expect(isIgnoredPath(path)).toBe(ignored));

  it.each([
    ['/.WorkspaceBrain/other/x', true],
    ['/.WorkspaceBrain', true],
    ['/.WorkspaceBrain/skills/a.md', false],
    ['/.WorkspaceBrain/memories', false],
    ['/.vantor/state', true],
    ['/src/a.ts', false],
  ])('%j is internal: %s', (path, internal) => expect(isInternalPath(path)).toBe(internal));

  it.each([
    ['/srv/site', ROOT, '/'],
    ['/srv/site/src/a.ts', ROOT, '/src/a.ts'],
    ['/srv/site/', ROOT + '/', '/'],
    ['src\\\\a.ts', ROOT, '/src/a.ts'],
    ['//src//a.ts', '', '/src/a.ts'],
  ])('%j under %j is %j', (path, root, expected) => expect(workspacePathOf(path, root)).toBe(expected));
});

describe('a batch of disk changes', () => {
  const change = (raw: Record<string, unknown>) => normalizeDiskChange({ rootPath: ROOT, ...raw }, ROOT)!;

  it('renaming a folder moves its node and re-paths its tabs and change meta', () => {
    const before = { ...state(), changeMetaByPath: { '/src/a.ts': { status: 'modified' as const, lastModifiedBy: 'bot' as const, lastModifiedAt: 'x', rollbackable: true } } };
    const patch = applyDiskBatch(before, [change({ action: 'rename', oldPath: '/src', newPath: '/lib' })])!;
    expect(findNode(patch.fileTree!, '/lib/a.ts')).not.toBeNull();
    expect(patch.openTabs!.map((t) => [t.path, t.name])).toEqual([['/README.md', 'README.md'], ['/lib/a.ts', 'a.ts'], ['/lib/b.ts', 'b.ts']]);
    expect(patch.activeTabPath).toBe('/lib/a.ts');
    expect(Object.keys(patch.changeMetaByPath!)).toEqual(['/lib/a.ts']);
  });

  it("deleting the active tab's folder makes the first remaining tab active", () => {
    const patch = applyDiskBatch(state(), [change({ action: 'unlinkDir', path: '/src' })])!;
    expect(patch.openTabs!.map((t) => t.path)).toEqual(['/README.md']);
    expect(patch.activeTabPath).toBe('/README.md');
  });

  it('a new file shows in the tree, a content change opens no change record, another root changes nothing', () => {
    const added = applyDiskBatch(state(), [change({ action: 'add', path: '/new.txt' }), change({ action: 'change', path: '/README.md' })])!;
    expect(findNode(added.fileTree!, '/new.txt')).not.toBeNull();
    expect(added.changeMetaByPath).toBeUndefined();
    expect(applyDiskBatch(state(), [normalizeDiskChange({ rootPath: '/elsewhere', action: 'add', path: '/x' }, ROOT)!])).toBeNull();
    expect(applyDiskBatch(state(), [change({ action: 'add', path: '/src/a.ts' })])).toBeNull();
  });

  it('a change is read by the keys the core writes: one naming its folder under another key is dropped', () => {
    expect(normalizeDiskChange({ root_path: ROOT, action: 'add', path: '/n.md' }, ROOT)).toBeNull();
  });

  it('a root that differs only by case or a trailing slash counts as the open one', () => {
    const patch = applyDiskBatch(state(), [normalizeDiskChange({ rootPath: '/SRV/Site/', action: 'add', path: '/n.md' }, ROOT)!]);
    expect(patch?.fileTree).toBeDefined();
  });

  it.each([
    ['/node_modules/x.js'],
    ['/.git/index'],
    ['/.WorkspaceBrain/threads/x.json'],
  ])('drops a change of %j', (path) => {
    expect(normalizeDiskChange({ rootPath: ROOT, action: 'add', path }, ROOT)).toBeNull();
  });
});

describe('a change announced by the window or the agent', () => {
  it('records a human edit with its line counts and shows the new text in its tab', () => {
    const patch = applyAnnouncedChange(state(), { action: 'change', path: '/src/a.ts', content: 'old\nnew\n', beforeContent: 'old\n', source: 'human' }, 1000)!;
    expect(patch.changeMetaByPath!['/src/a.ts']).toMatchObject({ status: 'modified', lastModifiedBy: 'human', diffStats: { added: 1, removed: 0 }, rollbackable: true });
    expect(patch.originalContentByPath!['/src/a.ts']).toBe('old\n');
    expect(patch.changeHistory![0]).toMatchObject({ path: '/src/a.ts', operation: 'modify', source: 'human', beforeContent: 'old\n', afterContent: 'old\nnew\n' });
    expect(patch.openTabs!.find((t) => t.path === '/src/a.ts')).toMatchObject({ content: 'old\nnew\n', originalContent: 'old\nnew\n', isDirty: false });
  });

  it('a write back to the original text removes the path from the change record', () => {
    const first = { ...state(), ...applyAnnouncedChange(state(), { action: 'change', path: '/src/a.ts', content: 'x\n', beforeContent: 'old\n', source: 'human' }, 1)! };
    const patch = applyAnnouncedChange(first, { action: 'change', path: '/src/a.ts', content: 'old\n', source: 'human' }, 2)!;
    expect(patch.changeMetaByPath).toEqual({});
    expect(patch.originalContentByPath).toEqual({});
    expect(patch.changeHistory).toEqual([]);
  });

  it('a binary file copied in, changed and removed is a binary change with its sizes, not lines', () => {
    // A PNG's bytes as read (a NUL among them), announced as the browser copy's commands announce them.
    const image = '\u0089PNG\r\n\u001a\n\u0000\u0000\u0000\rIHDR\ufffd\ufffd\nmore\nlines\n';
    const added = applyAnnouncedChange(state(), { action: 'add', path: '/logo.png', content: image, originalContent: '', source: 'browser-command', binarySizes: { before: null, after: 138555 } }, 1)!;
    expect(added.changeMetaByPath!['/logo.png']).toMatchObject({ status: 'added', diffStats: { added: 0, removed: 0, binary: { before: null, after: 138555 } } });
    expect(added.changeHistory![0].diffStats).toEqual({ added: 0, removed: 0, binary: { before: null, after: 138555 } });
    const changed = applyAnnouncedChange({ ...state(), ...added }, { action: 'change', path: '/logo.png', content: `${image}x`, source: 'browser-command', binarySizes: { before: 138555, after: 138556 } }, 2)!;
    expect(changed.changeMetaByPath!['/logo.png'].diffStats).toEqual({ added: 0, removed: 0, binary: { before: 138555, after: 138556 } });
    const old = { ...state(), originalContentByPath: { '/old.png': image } };
    const removed = applyAnnouncedChange(old, { action: 'unlink', path: '/old.png', originalContent: image, source: 'browser-command', binarySizes: { before: 138555, after: null } }, 3)!;
    expect(removed.changeMetaByPath!['/old.png']).toMatchObject({ status: 'deleted', diffStats: { added: 0, removed: 0, binary: { before: 138555, after: null } } });
    // A text file's change still counts its lines, whatever sizes come with it.
    const text = applyAnnouncedChange(state(), { action: 'change', path: '/src/a.ts', content: 'old\nnew\n', beforeContent: 'old\n', source: 'human', binarySizes: { before: 4, after: 8 } }, 4)!;
    expect(text.changeMetaByPath!['/src/a.ts'].diffStats).toEqual({ added: 1, removed: 0 });
  });

  it('a change without source or known text only updates the tree', () => {
    const patch = applyAnnouncedChange(state(), { action: 'add', path: '/notes.md' }, 1)!;
    expect(findNode(patch.fileTree!, '/notes.md')).not.toBeNull();
    expect(patch.changeMetaByPath).toBeUndefined();
  });
});

describe('agent writes', () => {
  it('merges writes of one frame keeping the first text before and the latest content', () => {
    const merged = mergeAgentWrite(
      { action: 'change', path: '/a', beforeContent: 'v0', content: 'v1', source: 'bot' },
      { action: 'change', path: '/a', beforeContent: 'v1', content: 'v2', source: 'bot' },
    );
    expect(merged).toMatchObject({ beforeContent: 'v0', content: 'v2' });
  });

  it('a write with its text marks the file modified by the bot; a thin write asks to re-read the tab', () => {
    const outcome = applyAgentWrites(
      state(),
      [
        { action: 'change', path: '/src/a.ts', beforeContent: 'old\n', content: 'old\nmore\n', source: 'bot' },
        { action: 'change', path: '/src/b.ts', source: 'bot' },
      ],
      5,
    );
    const patch = outcome.patch!;
    expect(patch.changeMetaByPath!['/src/a.ts']).toMatchObject({ status: 'modified', lastModifiedBy: 'bot', diffStats: { added: 1, removed: 0 }, rollbackable: true });
    expect(patch.changeMetaByPath!['/src/b.ts']).toMatchObject({ rollbackable: false, diffStats: { added: 1, removed: 0 } });
    expect(patch.openTabs!.find((t) => t.path === '/src/a.ts')!.content).toBe('old\nmore\n');
    expect(patch.changeHistory!.map((r) => r.path)).toEqual(['/src/a.ts']);
    expect(outcome.reread).toEqual(['/src/b.ts']);
  });

  it("an agent write of a file whose tab holds unsaved text keeps that text, unsaved, with the disk's text as its conflict", () => {
    const typing = { ...state() };
    typing.openTabs = typing.openTabs.map((each) => (each.path === '/src/a.ts' ? { ...each, content: 'old\nmy line\n', isDirty: true } : each));
    const outcome = applyAgentWrites(typing, [{ action: 'change', path: '/src/a.ts', beforeContent: 'old\n', content: 'agent\n', source: 'bot' }], 5);
    const edited = outcome.patch!.openTabs!.find((t) => t.path === '/src/a.ts')!;
    expect(edited).toMatchObject({ content: 'old\nmy line\n', isDirty: true, diskConflict: 'agent\n', originalContent: 'agent\n' });
    // A clean tab shows the agent's text.
    const clean = applyAgentWrites(state(), [{ action: 'change', path: '/src/a.ts', beforeContent: 'old\n', content: 'agent\n', source: 'bot' }], 5);
    expect(clean.patch!.openTabs!.find((t) => t.path === '/src/a.ts')).toMatchObject({ content: 'agent\n', isDirty: false, diskConflict: null });
  });

  const method = 'class Shop:\n    def total(self):\n        return 1\n';
  const withMethod = 'class Shop:\n    def count(self):\n        return 2\n\n    def total(self):\n        return 1\n';
  const newFile = Array.from({ length: 14 }, (_, i) => `line ${i + 1}`).join('\n') + '\n';
  it.each<[string, { beforeContent: string; content: string; diffStats: { added: number; removed: number } }, { added: number; removed: number }]>([
    ['an inserted method counts its own lines, whatever the announced counts', { beforeContent: method, content: withMethod, diffStats: { added: 5, removed: 2 } }, { added: 3, removed: 0 }],
    ['a new file counts its lines and removes none', { beforeContent: '', content: newFile, diffStats: { added: 14, removed: 1 } }, { added: 14, removed: 0 }],
  ])('%s', (_name, write, counts) => {
    const outcome = applyAgentWrites(state(), [{ action: 'change', path: '/src/a.ts', source: 'bot', ...write }], 5);
    expect(outcome.patch!.changeMetaByPath!['/src/a.ts'].diffStats).toEqual(counts);
    expect(outcome.patch!.changeHistory![0].diffStats).toEqual(counts);
    const announced = applyAnnouncedChange(state(), { action: 'change', path: '/src/a.ts', source: 'bot', ...write }, 5)!;
    expect(announced.changeMetaByPath!['/src/a.ts'].diffStats).toEqual(counts);
    expect(announced.changeHistory![0].diffStats).toEqual(counts);
  });

  it('a write whose content equals the text before leaves no change record', () => {
    const outcome = applyAgentWrites(state(), [{ action: 'change', path: '/src/a.ts', beforeContent: 'same', content: 'same', source: 'bot' }], 5);
    expect(outcome.patch?.changeMetaByPath ?? {}).toEqual({});
  });
});
