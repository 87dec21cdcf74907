// The life of the browser edition's pages in a queue test: each test's pages
// come up on an origin of their own (local storage, Web Locks, broadcast
// channels), and after the test the page's module state is as a fresh page
// has it. A reload in a test forgets the page's memory the same way, while
// its folder's files stay.
import { afterEach, beforeEach, vi } from 'vitest';

import { resetSendingNotesForTests } from '../../src/history/sendingNotes';
import { resetGeneratingChatsForTests } from '../../src/lanes/generatingChats';
import { resetThreadStoreForTests } from '../../src/threads/threadStore';
import { resetHostTurnRunsForTests } from '../../src/turn/hostTurn/hostTurnRuns';
import { resetLiveSlotsForTests } from '../../src/turn/liveSlots';
import { resetQueuedSendsForTests } from '../../src/turn/queuedSends';
import { installPageApis, type MemoryLocks } from './pageLocks';

export interface QueuePages {
  /** The running test's table of the origin's Web Locks. */
  readonly locks: MemoryLocks;
  /** Runs `stop` when the page goes: at a reload, at `stopKept`, and at the test's end. */
  keep(stop: () => void): void;
  /** Stops what the pages keep running (their queue keepers) and forgets the queues they show; a turn running stays. */
  stopKept(): void;
  /** The page goes away, as on a reload: what it kept running stops and its queues and generating chats are forgotten. */
  reload(): void;
}

/** Sets up each test of the file calling it with fresh pages, and resets them after it. */
export function queuePagesEachTest(): QueuePages {
  let locks: MemoryLocks | null = null;
  let stops: (() => void)[] = [];
  const stopKept = () => {
    const running = stops;
    stops = [];
    for (const stop of running) stop();
    resetQueuedSendsForTests();
  };
  const reload = () => {
    stopKept();
    resetGeneratingChatsForTests();
  };
  beforeEach(() => {
    locks = installPageApis();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    reload();
    resetThreadStoreForTests();
    resetSendingNotesForTests();
    resetHostTurnRunsForTests();
    resetLiveSlotsForTests();
  });
  return {
    get locks() {
      if (!locks) throw new Error('The pages come up as a test starts.');
      return locks;
    },
    keep: (stop) => void stops.push(stop),
    stopKept,
    reload,
  };
}
