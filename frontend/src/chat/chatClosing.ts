// A chat about to be deleted or archived: what it queued in this page is dropped
// (the page would send it once the turn ends), and a turn it runs is stopped at
// once, so the user sees it stop, and waited for. The core stops and waits for
// the turn of a chat it deletes or archives too, and keeps nothing a turn stores
// in a deleted chat, so the chat stays closed whichever door closed it.
import { subscribeThreadFeed, threadActiveRun } from '../feed/feedStore';
import { isChatGenerating } from '../lanes/generatingChats';
import { stopHostChatTurn } from '../turn/hostTurn/hostTurnCommands';
import { dropQueuedSend } from '../turn/queuedSends';

/** How long a stopped turn is waited for at most; one that never ends lets the close go on. */
export const STOPPED_TURN_WAIT_MS = 20000;

/** Resolves once the chat has no running turn in this page (its turn sealed), or after `waitMs`. */
export function chatTurnEnded(chatId: string, waitMs = STOPPED_TURN_WAIT_MS): Promise<void> {
  return new Promise((resolve) => {
    if (!threadActiveRun(chatId).turnId) {
      resolve();
      return;
    }
    let unsubscribe = () => {};
    const done = () => {
      clearTimeout(timer);
      unsubscribe();
      resolve();
    };
    const timer = setTimeout(done, waitMs);
    unsubscribe = subscribeThreadFeed(chatId, () => {
      if (!threadActiveRun(chatId).turnId) done();
    }, 'run');
  });
}

/** Drops the chat's queued sends, stops its running turn and waits until that turn has ended. */
export async function stopChatForClosing(chatId: string, waitMs = STOPPED_TURN_WAIT_MS): Promise<void> {
  dropQueuedSend(chatId);
  if (!isChatGenerating(chatId) && !threadActiveRun(chatId).turnId) return;
  const ended = chatTurnEnded(chatId, waitMs);
  await stopHostChatTurn(chatId).catch(() => false);
  await ended;
}
