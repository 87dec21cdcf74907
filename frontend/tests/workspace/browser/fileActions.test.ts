import { describe, expect, it } from 'vitest';

import { symbolIndex } from '../../../src/symbols/indexManager';
import { findNode } from '../../../src/workspace/sync/tree';
import { folderTexts } from '../../support/memoryDirectory';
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
});
