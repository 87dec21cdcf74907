// The browser edition's desk chat follows the thread store's active thread,
// which the desktop's core would otherwise name: a stored thread shown for the
// first time gets its feed from its turns. It runs from the shell's first
// commit, before the chat runtime has loaded, so that an open folder's chat is
// on the desk whether or not the runtime is there yet.
import { currentFeedThreadId, hasThreadFeed, replaceCurrentThreadFeed, setCurrentThread, threadFeedItems } from '../../feed/feedStore';
import { isChatGenerating } from '../../lanes/generatingChats';
import { applyWindowView, getWindowView } from '../../lanes/windowView';
import { getThreadState, subscribeThreads } from '../../threads/threadStore';
import { feedItemsOfTurns } from './turnRecords';

/** The turns of each chat painted while they ran, by id: the stored record each was painted from. */
type PaintedRunning = Map<string, Map<string, Record<string, unknown>>>;

/**
 * Whether the chat's feed lacks what its stored turns hold: a turn it does not show (another page
 * on the folder ran it), or one it showed running whose stored record changed since (it streamed on,
 * ran a tool, or finished there).
 */
function feedBehind(chatId: string, turns: readonly Record<string, unknown>[], paintedRunning: PaintedRunning): boolean {
  const shown = new Set(threadFeedItems(chatId).map((item) => String(item.turnId ?? '')));
  const running = paintedRunning.get(chatId);
  return turns.some((turn) => {
    const id = String(turn.id ?? '');
    if (!shown.has(id)) return true;
    const painted = running?.get(id);
    return painted !== undefined && painted !== turn;
  });
}

/**
 * The desk chat follows the store's active thread; a stored thread shown for the first time gets its feed from its
 * turns, and so does one whose stored turns went ahead of its feed while it runs no turn here: a turn another page
 * runs is painted again as that page keeps it, so its reply shows here as it streams.
 */
export function followActiveThread(): () => void {
  const paintedRunning: PaintedRunning = new Map();
  const sync = () => {
    const state = getThreadState();
    const active = state.activeThreadId;
    const view = getWindowView();
    if (!active) return;
    const turns = state.activeThread?.id === active ? (state.activeThread.turns ?? []) : [];
    const paint = turns.length > 0 && !isChatGenerating(active) && (!hasThreadFeed(active) || feedBehind(active, turns, paintedRunning));
    if (paint) {
      replaceCurrentThreadFeed(active, feedItemsOfTurns(turns));
      paintedRunning.set(active, new Map(turns.filter((turn) => !turn.completedAt).map((turn) => [String(turn.id ?? ''), turn])));
    } else if (currentFeedThreadId() !== active && hasThreadFeed(active)) setCurrentThread(active);
    if (view.deskChatId !== active) applyWindowView({ ...view, deskChatId: active });
  };
  sync();
  return subscribeThreads(sync);
}

/**
 * The desk chat as the store's active thread names it, for the shell's first render: the views read it as they
 * first render, and the first frame shows that chat whether or not the commit's effects (where the follow
 * starts) have run.
 */
export function deskChatAtFirstRender(): void {
  const active = getThreadState().activeThreadId;
  const view = getWindowView();
  if (active && view.deskChatId !== active) applyWindowView({ ...view, deskChatId: active });
}

