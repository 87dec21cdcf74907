import { describe, expect, it } from 'vitest';

import { symbolIndex } from '../../../src/symbols/indexManager';
import { findNode } from '../../../src/workspace/sync/tree';
import { folderTexts, type MemoryDirectory } from '../../support/memoryDirectory';
import { openedBrowserFolder } from './harness';

describe('the window’s file actions in a browser folder', () => {
  it('save, create, rename and delete work on the copy and leave the user’s folder alone', async () => {
    const page = await openedBrowserFolder({ 'src/a.ts': 'one\n', 'docs/b.md': 'b\n' });
    const { actions } = page;

    await actions.openFileTab(findNode(page.state().fileTree, '/src/a.ts')!);
    await expect.poll(() => page.state().openTabs[0]?.isLoading).toBe(false);
    actions.updateTabContent('/src/a.ts', 'one\ntwo\n');
    await actions.saveActiveTab();
    expect(symbolIndex.reindexSavedFile).toHaveBeenCalledWith('/src/a.ts', 'one\ntwo\n');
    expect(page.state().changeMetaByPath['/src/a.ts']).toMatchObject({ status: 'modified', diffStats: { added: 1, removed: 0 } });

    expect(await actions.createFile('/src', 'c.ts')).toBe('/src/c.ts');
    await actions.renameEntry('/docs', 'guides');
    await actions.deleteEntry('/src/c.ts');

    // The copy's brain folder keeps the change record; the rest is the workspace.
    const copied = Object.entries(await folderTexts(page.copy)).filter(([path]) => !path.startsWith('.WorkspaceBrain/'));
    expect(Object.fromEntries(copied)).toEqual({ 'src/a.ts': 'one\ntwo\n', 'guides/b.md': 'b\n' });
    expect(findNode(page.state().fileTree, '/guides/b.md')).not.toBeNull();
    expect(await folderTexts(page.local)).toEqual({ 'src/a.ts': 'one\n', 'docs/b.md': 'b\n' });
  });

  it('duplicate and download keep a binary file\'s bytes', async () => {
    const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0xff, 0xfe, 0x80];
    const page = await openedBrowserFolder({ 'a.txt': 'a\n' });
    const copy = page.copy as MemoryDirectory;
    (await copy.getFileHandle('logo.png', { create: true })).bytes = Uint8Array.from(png);
    const duplicate = await page.actions.duplicateFile('/logo.png');
    const file = await (await copy.getFileHandle(duplicate!.slice(1))).getFile();
    expect(Array.from(new Uint8Array(await file.arrayBuffer()))).toEqual(png);
    let downloaded: Blob | null = null;
    const created = URL.createObjectURL;
    URL.createObjectURL = (blob: Blob) => {
      downloaded = blob;
      return 'blob:test';
    };
    URL.revokeObjectURL = () => {};
    try {
      await page.actions.downloadFile('/logo.png');
    } finally {
      URL.createObjectURL = created;
    }
    expect(Array.from(new Uint8Array(await downloaded!.arrayBuffer()))).toEqual(png);
  });

  it('opens a file that is not UTF-8 text without letting the editor write it back', async () => {
    const latin1 = [0x63, 0x61, 0x66, 0xe9, 0x0a];
    const page = await openedBrowserFolder({ 'b.txt': 'b\n' });
    const copy = page.copy as MemoryDirectory;
    (await copy.getFileHandle('menu.txt', { create: true })).bytes = Uint8Array.from(latin1);
    await page.actions.refreshTree?.();
    await page.actions.openFileTab({ name: 'menu.txt', kind: 'file', path: '/menu.txt' });
    await expect.poll(() => page.state().openTabs.find((tab) => tab.path === '/menu.txt')?.isLoading).toBe(false);
    expect(page.state().openTabs.find((tab) => tab.path === '/menu.txt')?.isEditable).toBe(false);
    page.actions.updateTabContent('/menu.txt', 'tea\n');
    await page.actions.saveActiveTab();
    const file = await (await copy.getFileHandle('menu.txt')).getFile();
    expect(Array.from(new Uint8Array(await file.arrayBuffer()))).toEqual(latin1);
    await page.actions.openFileTab({ name: 'b.txt', kind: 'file', path: '/b.txt' });
    await expect.poll(() => page.state().openTabs.find((tab) => tab.path === '/b.txt')?.isEditable).toBe(true);
  });
});
