// Open tabs as the tree changes under them.
import { baseName } from './paths';
import { isAtOrUnder } from './sync/tree';
import type { FileTab } from './types';

export interface TabsPatch {
  openTabs: FileTab[];
  activeTabPath: string | null;
}

/** Closes the tabs at or under `path`; when the active tab was one of them the first remaining tab becomes active. */
export function closeTabsUnder(tabs: FileTab[], active: string | null, path: string): TabsPatch {
  const openTabs = tabs.filter((tab) => !isAtOrUnder(tab.path, path));
  if (openTabs.length === tabs.length) return { openTabs: tabs, activeTabPath: active };
  const activeGone = active !== null && isAtOrUnder(active, path);
  return { openTabs, activeTabPath: activeGone ? (openTabs[0]?.path ?? null) : active };
}

function movedPath(path: string, from: string, to: string): string {
  return path === from ? to : `${to}${path.slice(from.length)}`;
}

/** Re-paths the tabs at or under `from`; a tab's name follows its new last segment. */
export function repathTabs(tabs: FileTab[], active: string | null, from: string, to: string): TabsPatch {
  let changed = false;
  const openTabs = tabs.map((tab) => {
    if (!isAtOrUnder(tab.path, from)) return tab;
    changed = true;
    const path = movedPath(tab.path, from, to);
    return { ...tab, path, name: baseName(path) };
  });
  const activeTabPath = active !== null && isAtOrUnder(active, from) ? movedPath(active, from, to) : active;
  return changed || activeTabPath !== active ? { openTabs, activeTabPath } : { openTabs: tabs, activeTabPath: active };
}

/**
 * The tab after its file's text on disk became `content`: a clean tab shows it; a tab with unsaved
 * text keeps that text, still unsaved, and holds the disk's text as its conflict (nothing typed is
 * thrown away by a change made elsewhere).
 */
export function withDiskContent(tab: FileTab, content: string): FileTab {
  if (tab.isDirty && tab.content !== content) {
    return { ...tab, originalContent: content, isDirty: true, diskConflict: content, isLoading: false, loadError: null };
  }
  return { ...tab, content, originalContent: content, isDirty: false, diskConflict: null, isLoading: false, loadError: null };
}

/** The tab of `path` after its file's text on disk became `content` (withDiskContent). */
export function refreshTabContent(tabs: FileTab[], path: string, content: string): FileTab[] {
  const index = tabs.findIndex((tab) => tab.path === path);
  if (index < 0) return tabs;
  const next = [...tabs];
  next[index] = withDiskContent(tabs[index], content);
  return next;
}

/** Re-keys the entries of a path map at or under `from`. */
export function repathKeys<T>(map: Record<string, T>, from: string, to: string): Record<string, T> {
  let changed = false;
  const next: Record<string, T> = {};
  for (const [key, value] of Object.entries(map)) {
    if (isAtOrUnder(key, from)) {
      changed = true;
      next[movedPath(key, from, to)] = value;
    } else {
      next[key] = value;
    }
  }
  return changed ? next : map;
}

export { movedPath };
