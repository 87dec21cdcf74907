// Whether the Roduzazed sidebar is open: one flag for the page, shared by the panel and its
// header button. The user's closing is remembered for the browser session; the panel opens by
// itself once per page load unless the user closed it, and whenever a running or held job shows up.
// The opening of the page load is decided at the flag's first read, from the session's dismissal
// alone, so the first frame already draws the panel where it stays: nothing below it moves once
// the page is painted (only a job that starts running or is held opens a closed panel later).
import { useEffect, useSyncExternalStore } from 'react';

import { createStore } from '../core/store';
import { roduzazedJobStore, type RoduzazedJobStore } from './jobStore';
import { isActiveJob } from './jobRecord';

export const SIDEBAR_DISMISSED_KEY = 'vantor.roduzazed-sidebar.user-dismissed';

function readSession(key: string): string | null {
  try {
    return window.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeSession(key: string, value: string | null): void {
  try {
    if (value === null) window.sessionStorage.removeItem(key);
    else window.sessionStorage.setItem(key, value);
  } catch {
    // Storage denied: the dismissal lasts as long as the page.
  }
}

const isDismissed = () => readSession(SIDEBAR_DISMISSED_KEY) === '1';

const openFlag = createStore(false);
/** The automatic first opening of this page load is done (or was declined). */
let firstOpeningDone = false;
/** How many full or design jobs were running or held when last looked at. */
let activeSeen = 0;

/** The page load's automatic opening: at the first look, open unless the user closed it this session. */
function applyFirstOpening(): void {
  if (firstOpeningDone) return;
  firstOpeningDone = true;
  // Nobody has read the flag yet, so nobody is told.
  if (!isDismissed()) openFlag.seed(true);
}

export function isRoduzazedSidebarOpen(): boolean {
  applyFirstOpening();
  return openFlag.get();
}
export const subscribeRoduzazedSidebar = (listener: () => void) => openFlag.subscribe(listener);

/** Told when the user (or a run action of theirs) opens the sidebar; not on the automatic openings. */
const userOpenListeners = new Set<() => void>();
export function onRoduzazedSidebarOpenedByUser(listener: () => void): () => void {
  userOpenListeners.add(listener);
  return () => userOpenListeners.delete(listener);
}

/** Opens the sidebar and forgets the user's earlier closing. */
export function openRoduzazedSidebar(): void {
  writeSession(SIDEBAR_DISMISSED_KEY, null);
  openFlag.publish(true);
  for (const listener of [...userOpenListeners]) listener();
}

/** Flips the sidebar; closing it is remembered for the browser session, opening forgets that. */
export function toggleRoduzazedSidebar(): void {
  if (isRoduzazedSidebarOpen()) {
    writeSession(SIDEBAR_DISMISSED_KEY, '1');
    openFlag.publish(false);
  } else {
    openRoduzazedSidebar();
  }
}

/**
 * Applies the automatic opening rules given how many full or design jobs are running or held now:
 * the page load's opening (when nothing has looked at the flag yet), and any call that sees more
 * active jobs than the last one opens it.
 */
export function noteRoduzazedActiveJobs(activeCount: number): void {
  applyFirstOpening();
  if (activeCount > activeSeen) openFlag.publish(true);
  activeSeen = activeCount;
}

/** Back to a fresh page load (for tests). */
export function resetRoduzazedSidebarForTests(): void {
  openFlag.seed(false);
  firstOpeningDone = false;
  activeSeen = 0;
}

function activeFullJobs(store: RoduzazedJobStore): number {
  return store.get().jobs.filter((job) => job.kind !== 'lite' && isActiveJob(job)).length;
}

/** The open flag, with the automatic opening applied as the job list changes. */
export function useRoduzazedSidebarOpen(store: RoduzazedJobStore = roduzazedJobStore): boolean {
  const open = useSyncExternalStore(openFlag.subscribe, isRoduzazedSidebarOpen, isRoduzazedSidebarOpen);
  useEffect(() => {
    noteRoduzazedActiveJobs(activeFullJobs(store));
    return store.subscribe(() => noteRoduzazedActiveJobs(activeFullJobs(store)));
  }, [store]);
  return open;
}
