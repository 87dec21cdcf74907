// Whether the Roduzazed sidebar is open: one flag for the page, shared by the panel and its
// header button. The user's closing is remembered for the browser session; the panel opens by
// itself once per page load unless the user closed it, and whenever a running or held job shows up.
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

export const isRoduzazedSidebarOpen = () => openFlag.get();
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
  if (openFlag.get()) {
    writeSession(SIDEBAR_DISMISSED_KEY, '1');
    openFlag.publish(false);
  } else {
    openRoduzazedSidebar();
  }
}

/**
 * Applies the automatic opening rules given how many full or design jobs are running or held now:
 * the first call of a page load opens unless the user closed the sidebar in this session; any call
 * that sees more active jobs than the last one opens it.
 */
export function noteRoduzazedActiveJobs(activeCount: number): void {
  if (!firstOpeningDone) {
    firstOpeningDone = true;
    if (!isDismissed()) openFlag.publish(true);
  }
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
  const open = useSyncExternalStore(openFlag.subscribe, openFlag.get, openFlag.get);
  useEffect(() => {
    noteRoduzazedActiveJobs(activeFullJobs(store));
    return store.subscribe(() => noteRoduzazedActiveJobs(activeFullJobs(store)));
  }, [store]);
  return open;
}
