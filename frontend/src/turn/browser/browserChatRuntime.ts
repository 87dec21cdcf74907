// The browser edition's chat runtime: the actions the composer and the
// transcript call, each turn run in the page (browserTurn.ts), one running
// turn per chat, stopped through its abort signal. In a browser folder a
// turn runs holding the chat's turn lock of the folder's copy: the pages on
// one folder share its chats, and a page whose chat runs a turn in another
// page says so instead of starting one beside it. A queued message this page
// took off its kept queue stays noted until its turn's first save holds it;
// one whose start is refused so is not lost: its start rejects with the
// reason, and its queue takes it back, as the desktop's queue does.
import { recordBrowserMessageSent } from '../../analytics/lifecycleEvents';
import { upsertThreadFeedItem } from '../../feed/feedStore';
import { getGeneratingChats, markChatGenerating } from '../../lanes/generatingChats';
import type { LlmSettings } from '../../llm/types';
import type { HistoryDatabase } from '../../history/historyDatabase';
import { dropSendingNote, noteSendingTurn, takeSendingNote } from '../../history/sendingNotes';
import { keepTurn, pageHistory, refreshThread } from '../../threads/browserThreadHistory';
import { withTurnLock } from '../../threads/historyNews';
import { noteRewoundMessage } from '../../threads/rewoundMessages';
import { getThreadState } from '../../threads/threadStore';
import type { ChatSend, ChatTurnActions } from '../chatRuntime';
import { dropQueuedSend, queuedSendFor, queueSend, type QueuedSend } from '../queuedSends';
import type { AgentWorkspace } from './agentTools';
import { runBrowserTurn, type BrowserTurnDeps, type StopReason } from './browserTurn';
import { threadWithTurn, type TurnRecord } from './turnRecords';

export const RUNNING_ELSEWHERE =
  'This chat is running a turn in another tab of this folder. Your message was not sent; it is back in the composer: send it once that turn ends (or stop it there).';

/** Why a queued message did not start: the chat's turn runs in another tab (its queue holds it until that turn ends). */
export const QUEUED_RUNNING_ELSEWHERE = 'This chat is running a turn in another tab of this folder.';

/** The browser folder a chat's turn works in: its working copy, and whether the page still shows that folder. */
export interface TurnHome {
  copy: unknown;
  isOpen(): boolean;
}

export interface BrowserRuntimeSources {
  settings(chatId: string): LlmSettings;
  workspace(chatId: string): AgentWorkspace | null;
  projectName(): string;
  isYolo(chatId: string): boolean;
  /** The browser folder open now, where a turn started now works; null outside one (a tunnel, no folder). */
  home?(chatId: string): TurnHome | null;
}

export interface BrowserChatRuntime extends ChatTurnActions {
  /** Sends now, or as the chat's queued follow-up while its turn runs. */
  enqueueMessage(send: ChatSend): void;
  clearQueuedSend(chatId: string): void;
  /** A line of the system's own in the chat's transcript (not sent to the model). */
  appendSystemEvent(chatId: string, text: string): void;
  chatStatus(chatId: string): 'idle' | 'generating';
  /** Stops the chat's running turn; `reason` says why in the chat when the user did not ask for it. */
  stopGenerating(chatId: string, reason?: string): Promise<void>;
  activeRunThreadIds(): string[];
  generatingChatIds(): ReadonlySet<string>;
  queuedSend(chatId: string): QueuedSend | null;
  // The browser edition runs no Roduzazed jobs and no research helpers: these do nothing.
  setRoduzazedPrepStep(chatId: string, step: Record<string, unknown> | null): void;
  appendRoduzazedSessionComplete(chatId: string, summary: string): void;
  ensureResearchSubagentHost(): void;
  researchSubagentBoard(): readonly unknown[];
  cancelResearchSubagentJob(jobId: string): void;
  cancelResearchSubagents(chatId: string): void;
  clearLaneAfterSeal(chatId: string): void;
}

export interface BrowserRuntimeDeps extends BrowserTurnDeps {
  /** Where a browser folder's turns are kept (the page's history by default). */
  history?: Promise<HistoryDatabase>;
}

const newId = (prefix: string) => `${prefix}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
const nothing = () => {};

export function createBrowserChatRuntime(sources: BrowserRuntimeSources, deps: BrowserRuntimeDeps = {}): BrowserChatRuntime {
  const history = deps.history ?? null;
  const turns = new Map<string, { controller: AbortController; done: Promise<unknown> }>();

  const sendMessage = async (send: ChatSend): Promise<void> => {
    const chatId = send.chatId.trim();
    const message = send.text.trim() || (send.images.length > 0 ? '(image)' : '');
    const sending = takeSendingNote(chatId, send.text);
    if (!chatId || !message) {
      dropSendingNote(sending);
      return;
    }
    // A message sent while the chat's turn runs stops that turn first.
    const running = turns.get(chatId);
    if (running) {
      running.controller.abort();
      await running.done.catch(nothing);
    }
    const controller = new AbortController();
    const home = sources.home?.(chatId) ?? null;
    const workspace = sources.workspace(chatId);
    const settings = sources.settings(chatId);
    const projectName = sources.projectName();
    markChatGenerating(chatId, true);
    const known = () => {
      const state = getThreadState();
      return state.threads.find((thread) => thread.id === chatId) ?? (state.activeThread?.id === chatId ? state.activeThread : null);
    };
    const run = async () => {
      recordBrowserMessageSent();
      // What the chat's other pages added to it is part of the conversation this turn sends.
      if (home) await refreshThread(home.copy, chatId).catch(nothing);
      const base = home?.isOpen() ? known() : null;
      const turnId = newId('turn');
      noteSendingTurn(sending, turnId);
      return runBrowserTurn(
        {
          chatId,
          turnId,
          text: message,
          modelContent: send.modelContent,
          images: send.images,
          signal: controller.signal,
          settings,
          workspace,
          projectName,
          autoApprove: () => sources.isYolo(chatId),
          ...(home
            ? {
                keep: async (turn: TurnRecord) => {
                  await keepTurn(home.copy, threadWithTurn(base ? { ...base, turns: [] } : null, chatId, turn, turn.completedAt ?? turn.startedAt), history ?? pageHistory());
                  // The history holds the message now: it is no longer the queue's to give back.
                  dropSendingNote(sending);
                },
                sameFolder: () => home.isOpen(),
              }
            : {}),
        },
        deps,
      );
    };
    const elsewhere = () => {
      dropSendingNote(sending);
      // A queued message goes back to its queue, which says why; a message typed now back to the composer.
      if (send.queuedKey) return 'refused' as const;
      upsertThreadFeedItem(chatId, { id: newId('system'), type: 'system', role: 'system', content: RUNNING_ELSEWHERE, createdAt: new Date().toISOString() });
      noteRewoundMessage(chatId, { content: send.text, images: send.images });
      return 'refused' as const;
    };
    const done = home ? withTurnLock(home.copy, chatId, run, elsewhere) : run();
    const entry = { controller, done };
    turns.set(chatId, entry);
    let outcome: unknown = null;
    try {
      outcome = await done;
    } catch (error) {
      console.warn('[browser-turn] turn failed:', error);
    } finally {
      dropSendingNote(sending);
      if (turns.get(chatId) === entry) {
        turns.delete(chatId);
        markChatGenerating(chatId, false);
      }
    }
    if (outcome === 'refused' && send.queuedKey) throw new Error(QUEUED_RUNNING_ELSEWHERE);
  };

  return {
    sendMessage,
    enqueueMessage(send) {
      // Sent off the queue (given its key), a refused start rejects: the queue takes the message back.
      queueSend(send.chatId, send.text, send.images, { modelContent: send.modelContent }, (queuedKey) => (queuedKey ? sendMessage({ ...send, queuedKey }) : void sendMessage(send)));
    },
    clearQueuedSend: dropQueuedSend,
    chatStatus: (chatId) => (turns.has(chatId.trim()) ? 'generating' : 'idle'),
    activeRunThreadIds: () => Array.from(turns.keys()),
    generatingChatIds: getGeneratingChats,
    queuedSend: queuedSendFor,
    async stopGenerating(chatId, reason) {
      const running = turns.get(chatId.trim());
      if (!running) return;
      running.controller.abort(reason ? ({ stopReason: reason } satisfies StopReason) : undefined);
      await running.done.catch(nothing);
    },
    appendSystemEvent(chatId, text) {
      const content = text.trim();
      if (!chatId.trim() || !content) return;
      upsertThreadFeedItem(chatId, { id: newId('system'), type: 'system', role: 'system', content, createdAt: new Date().toISOString() });
    },
    setRoduzazedPrepStep: nothing,
    appendRoduzazedSessionComplete: nothing,
    ensureResearchSubagentHost: nothing,
    researchSubagentBoard: () => [],
    cancelResearchSubagentJob: nothing,
    cancelResearchSubagents: nothing,
    clearLaneAfterSeal: nothing,
  };
}
