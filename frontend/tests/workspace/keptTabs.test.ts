import { afterEach, describe, expect, it } from 'vitest';

import { defaultWorkspaceState } from '../../src/workspace/defaults';
import { keepTabsOf, readKeptTabs, reopenKeptTabs, resetKeptTabsForTests, type TabOpener } from '../../src/workspace/keptTabs';
import type { FileTab, WorkspaceState } from '../../src/workspace/types';

afterEach(() => {
  window.sessionStorage.clear();
  resetKeptTabsForTests();
});

const tab = (path: string, extra: Partial<FileTab> = {}): FileTab => ({
  path,
  name: path.split('/').pop()!,
  fileType: 'code',
  mode: 'preview',
  content: 'x',
  originalContent: 'x',
  isDirty: false,
  isEditable: true,
  isLoading: false,
  ...extra,
});

const stateOf = (root: string, openTabs: FileTab[], active: string | null): WorkspaceState => ({
  ...defaultWorkspaceState(),
  desktopWorkspace: { active: true, rootPath: root },
  openTabs,
  activeTabPath: active,
});

describe('the open tabs kept for a reload', () => {
  it('keeps each folder its tabs, the active one and unsaved text; a diff comes back as the file', () => {
    keepTabsOf(stateOf('/w/shop', [tab('/a.ts'), tab('/b.ts', { mode: 'edit', content: 'typed', isDirty: true }), tab('/c.ts', { mode: 'diff' })], '/b.ts'));
    keepTabsOf(stateOf('/w/other', [tab('/z.ts')], '/z.ts'));
    expect(readKeptTabs('/w/shop')).toEqual({
      tabs: [
        { path: '/a.ts', name: 'a.ts', mode: 'preview' },
        { path: '/b.ts', name: 'b.ts', mode: 'edit', text: 'typed' },
        { path: '/c.ts', name: 'c.ts', mode: 'preview' },
      ],
      active: '/b.ts',
    });
    expect(readKeptTabs('/w/other').tabs.map((entry) => entry.path)).toEqual(['/z.ts']);
  });

  it.each([
    ['nothing kept', null],
    ['unreadable', '{not json'],
    ['not a list', '{"tabs":3}'],
  ])('reads %s as no tabs', (_name, raw) => {
    if (raw !== null) window.sessionStorage.setItem('vantor.openTabs./w/shop', raw);
    expect(readKeptTabs('/w/shop')).toEqual({ tabs: [], active: null });
  });

  it('opens the kept tabs again and puts the unsaved text back once the file has loaded', () => {
    let state = stateOf('/w/shop', [], null);
    const listeners = new Set<() => void>();
    const set = (next: WorkspaceState) => {
      state = next;
      for (const listener of [...listeners]) listener();
    };
    const opener: TabOpener = {
      getState: () => state,
      subscribe: (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      openFileTab: (node, options) => set({ ...state, openTabs: [...state.openTabs, tab(node.path, { mode: options.mode ?? 'preview', isLoading: true })], activeTabPath: node.path }),
      updateTabContent: (path, content) => set({ ...state, openTabs: state.openTabs.map((entry) => (entry.path === path ? { ...entry, content, isDirty: true } : entry)) }),
      setActiveTab: (path) => set({ ...state, activeTabPath: path }),
    };
    reopenKeptTabs(opener, '/w/shop', { tabs: [{ path: '/a.ts', name: 'a.ts', mode: 'preview' }, { path: '/b.ts', name: 'b.ts', mode: 'edit', text: 'typed' }], active: '/a.ts' });
    expect(state.openTabs.map((entry) => [entry.path, entry.mode])).toEqual([['/a.ts', 'preview'], ['/b.ts', 'edit']]);
    expect(state.activeTabPath).toBe('/a.ts');
    expect(state.openTabs[1].content).toBe('x');
    set({ ...state, openTabs: state.openTabs.map((entry) => ({ ...entry, isLoading: false })) });
    expect(state.openTabs[1].content).toBe('typed');
    expect(listeners.size).toBe(0);
  });
});
