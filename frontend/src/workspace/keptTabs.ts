// The open file tabs of the window's folder, kept in the page's session storage (which the window's
// web view keeps while the app runs, across a reload and a page whose web process crashed, and drops
// when the app quits): each tab's path and mode, the active tab, and the text of a tab with unsaved
// changes. The page's first open of a folder takes them back; a later open of a folder starts afresh.
import { sameRoot } from './paths';
import type { FileTab, TabMode, WorkspaceState } from './types';

const KEY_PREFIX = 'vantor.openTabs.';

export interface KeptTab {
  path: string;
  name: string;
  mode: TabMode;
  /** The unsaved text of the tab, when it has any. */
  text?: string;
}

export interface KeptTabs {
  tabs: KeptTab[];
  active: string | null;
}

const MODES: readonly TabMode[] = ['preview', 'edit', 'diff', 'rendered'];

function keptOf(tabs: readonly FileTab[], active: string | null): KeptTabs {
  return {
    tabs: tabs.map((tab) => ({
      path: tab.path,
      name: tab.name,
      // A diff shows a change of the moment: after a reload the tab shows the file.
      mode: tab.mode === 'diff' ? 'preview' : tab.mode,
      ...(tab.isDirty && !tab.isLoading ? { text: tab.content } : {}),
    })),
    active,
  };
}

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

/** The tabs kept for the folder; none when nothing (or nothing readable) is kept. */
export function readKeptTabs(root: string): KeptTabs {
  const none: KeptTabs = { tabs: [], active: null };
  if (!root) return none;
  let raw: unknown;
  try {
    raw = JSON.parse(session()?.getItem(KEY_PREFIX + root) ?? 'null');
  } catch {
    return none;
  }
  if (!raw || typeof raw !== 'object' || !Array.isArray((raw as KeptTabs).tabs)) return none;
  const tabs = (raw as KeptTabs).tabs.filter(
    (tab): tab is KeptTab => Boolean(tab) && typeof tab.path === 'string' && tab.path !== '' && typeof tab.name === 'string' && MODES.includes(tab.mode),
  );
  const active = typeof (raw as KeptTabs).active === 'string' ? (raw as KeptTabs).active : null;
  return { tabs, active: tabs.some((tab) => tab.path === active) ? active : (tabs[0]?.path ?? null) };
}

/** What the writer last wrote for each folder, so an unchanged list is not written again. */
const written = new Map<string, string>();

/** Writes the open tabs of the state's desktop folder when they changed. */
export function keepTabsOf(state: WorkspaceState): void {
  const workspace = state.desktopWorkspace;
  const root = workspace?.active ? (workspace.rootPath ?? '').trim() : '';
  if (!root) return;
  const value = JSON.stringify(keptOf(state.openTabs, state.activeTabPath));
  if (written.get(root) === value) return;
  written.set(root, value);
  try {
    session()?.setItem(KEY_PREFIX + root, value);
  } catch {
    // A storage that refuses (full, say) keeps the tabs for this page only.
  }
}

export interface TabOpener {
  getState(): WorkspaceState;
  subscribe(listener: () => void): () => void;
  openFileTab(node: { kind: 'file'; path: string; name: string }, options: { mode?: TabMode }): void;
  updateTabContent(path: string, content: string): void;
  setActiveTab(path: string | null): void;
}

/** Opens the kept tabs again in the folder now open, the active one last; unsaved text goes back once each file has loaded. */
export function reopenKeptTabs(opener: TabOpener, root: string, kept: KeptTabs): void {
  const open = opener.getState().desktopWorkspace;
  if (kept.tabs.length === 0 || !open?.active || !sameRoot(open.rootPath, root)) return;
  for (const tab of kept.tabs) opener.openFileTab({ kind: 'file', path: tab.path, name: tab.name }, { mode: tab.mode });
  opener.setActiveTab(kept.active);
  const waiting = new Map(kept.tabs.filter((tab) => tab.text !== undefined).map((tab) => [tab.path, tab.text!]));
  if (waiting.size === 0) return;
  const apply = () => {
    for (const [path, text] of Array.from(waiting)) {
      const tab = opener.getState().openTabs.find((entry) => entry.path === path);
      if (tab && tab.isLoading) continue;
      waiting.delete(path);
      if (tab && !tab.loadError) opener.updateTabContent(path, text);
    }
    if (waiting.size === 0) stop();
  };
  const stop = opener.subscribe(apply);
  apply();
}

export function resetKeptTabsForTests(): void {
  written.clear();
}
