// The chat a phone tab has open, kept in the tab's session storage under its
// tunnel, so that a reload of the page opens it again, as the desktop's
// window keeps its chat over a reload; going back to the list forgets it, and
// a desktop chosen again from the picker shows its list.
import type { DesktopProject } from '../tunnel/desktopRecords';
import type { OpenProject } from './openProject';

const KEY_PREFIX = 'quorvex:phone-open-chat:';

export interface KeptChat {
  chatId: string;
  folder: string;
}

const keyOf = (tunnelId: string) => `${KEY_PREFIX}${tunnelId.trim()}`;

export function keepOpenChat(storage: Storage | null, tunnelId: string, open: OpenProject | null): void {
  if (!storage || !tunnelId.trim()) return;
  try {
    if (open) storage.setItem(keyOf(tunnelId), JSON.stringify({ chatId: open.chatId, folder: open.folder }));
    else storage.removeItem(keyOf(tunnelId));
  } catch {
    // A full or refused storage keeps nothing: the reload shows the list.
  }
}

export function keptOpenChat(storage: Storage | null, tunnelId: string): KeptChat | null {
  if (!storage || !tunnelId.trim()) return null;
  try {
    const value: unknown = JSON.parse(storage.getItem(keyOf(tunnelId)) ?? 'null');
    if (!value || typeof value !== 'object') return null;
    const { chatId, folder } = value as Record<string, unknown>;
    return typeof chatId === 'string' && chatId && typeof folder === 'string' ? { chatId, folder } : null;
  } catch {
    return null;
  }
}

/** The desktop's listed chat the kept one names; none when the desktop no longer lists it. */
export function listedChat(kept: KeptChat | null, projects: readonly DesktopProject[]): DesktopProject | null {
  if (!kept) return null;
  return projects.find((project) => project.chatId === kept.chatId && project.path === kept.folder) ?? null;
}

/** Whether the page was loaded by a reload (not opened from the picker or a link). */
export function pageWasReloaded(): boolean {
  try {
    const [entry] = typeof performance === 'undefined' ? [] : performance.getEntriesByType('navigation');
    return (entry as PerformanceNavigationTiming | undefined)?.type === 'reload';
  } catch {
    return false;
  }
}
