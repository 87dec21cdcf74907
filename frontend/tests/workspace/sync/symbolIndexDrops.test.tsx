// Files the core reports deleted or moved leave the page's symbol index.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { symbolIndex } from '../../../src/symbols/indexManager';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { mountWorkspaceSync } from '../../support/workspaceSyncPage';

const FS_CHANGE = 'vantor://desktop-fs-change';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after() {
    shell?.uninstall();
    shell = null;
  },
});

afterEach(() => {
  symbolIndex.reset();
  vi.restoreAllMocks();
});

async function openWindow(): Promise<ScriptedShell> {
  const scripted = installScriptedShell(desktopCore());
  shell = scripted;
  const actions = await mountWorkspaceSync(page);
  await act(async () => {
    actions.setWorkspaceState({ desktopWorkspace: { active: true, rootPath: '/srv/app' } });
    await settle();
  });
  return scripted;
}

const frames = (count: number) =>
  act(async () => {
    for (let i = 0; i < count; i += 1) await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
  });

describe('the symbol index in a desktop window', () => {
  it('drops deleted files and both paths of a moved one, and keeps changed ones', async () => {
    const scripted = await openWindow();
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const files = ['/src/gone.ts', '/src/old.ts', '/src/new.ts', '/src/edited.ts'];
    symbolIndex.hydrateFromSnapshot({ symbols: files.map((filePath) => ({ filePath, name: 'x', type: 'variable' })) });

    act(() => {
      scripted.emit(FS_CHANGE, { rootPath: '/srv/app', action: 'unlink', path: '/src/gone.ts', source: 'desktop' });
      scripted.emit(FS_CHANGE, { rootPath: '/srv/app', action: 'rename', oldPath: '/src/old.ts', newPath: '/src/new.ts', path: '/src/new.ts', source: 'desktop' });
      scripted.emit(FS_CHANGE, { rootPath: '/srv/app', action: 'change', path: '/src/edited.ts', source: 'desktop' });
    });
    await frames(3);

    expect(files.map((path) => symbolIndex.hashOf(path))).toEqual([null, null, null, 'cli-snapshot']);
  });

  it("hears only changes of the shape the core writes, change after change", async () => {
    const scripted = await openWindow();
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const files = ['/src/a.ts', '/src/b.ts'];
    symbolIndex.hydrateFromSnapshot({ symbols: files.map((filePath) => ({ filePath, name: 'x', type: 'variable' })) });
    const hashes = () => files.map((path) => symbolIndex.hashOf(path));
    const unlinkA = { rootPath: '/srv/app', action: 'unlink', path: '/src/a.ts', source: 'desktop' };
    // A member the core always writes left out, or one of another type: each is heard as no change, and one
    // left out is told outside a production build.
    const { source: _source, ...withoutSource } = unlinkA;
    const { action: _action, ...withoutAction } = unlinkA;
    for (const [payload, lacks] of [[withoutSource, 'source'], [withoutAction, 'action']] as const) {
      expect(() => scripted.emit(FS_CHANGE, payload)).toThrow(`The core's DesktopFsChange lacks a key its record requires: the payload lacks ${lacks}`);
      await frames(2);
      expect(hashes()).toEqual(['cli-snapshot', 'cli-snapshot']);
    }
    for (const payload of [{ ...unlinkA, oldPath: 7 }, { ...unlinkA, source: 1 }]) {
      act(() => scripted.emit(FS_CHANGE, payload));
      await frames(2);
      expect(hashes()).toEqual(['cli-snapshot', 'cli-snapshot']);
    }
    act(() => scripted.emit(FS_CHANGE, unlinkA));
    await frames(2);
    expect(hashes()).toEqual([null, 'cli-snapshot']);
    act(() => scripted.emit(FS_CHANGE, { ...unlinkA, path: '/src/b.ts', oldPath: null, newPath: null }));
    await frames(2);
    expect(hashes()).toEqual([null, null]);
  });
});
