// The browser edition's chat runtime: the actions the composer and the
// transcript call, each turn run in the page (browserTurn.ts), one running
// turn per chat, stopped through its abort signal.
import { recordBrowserMessageSent } from '../../analytics/lifecycleEvents';
import { upsertThreadFeedItem } from '../../feed/feedStore';
import { getGeneratingChats, markChatGenerating } from '../../lanes/generatingChats';
import type { LlmSettings } from '../../llm/types';
import type { ChatSend, ChatTurnActions } from '../chatRuntime';
import { dropQueuedSend, queuedSendFor, queueSend, type QueuedSend } from '../queuedSends';
import type { AgentWorkspace } from './agentTools';
import { runBrowserTurn, type BrowserTurnDeps } from './browserTurn';

export interface BrowserRuntimeSources {
  settings(chatId: string): LlmSettings;
  workspace(chatId: string): AgentWorkspace | null;
  projectName(): string;
  isYolo(chatId: string): boolean;
}

export interface BrowserChatRuntime extends ChatTurnActions {
  /** Sends now, or as the chat's queued follow-up while its turn runs. */
  enqueueMessage(send: ChatSend): void;
  clearQueuedSend(chatId: string): void;
  /** A line of the system's own in the chat's transcript (not sent to the model). */
  appendSystemEvent(chatId: string, text: string): void;
  chatStatus(chatId: string): 'idle' | 'generating';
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

const newId = (prefix: string) => `${prefix}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
const nothing = () => {};

export function createBrowserChatRuntime(sources: BrowserRuntimeSources, deps: BrowserTurnDeps = {}): BrowserChatRuntime {
  const turns = new Map<string, { controller: AbortController; done: Promise<unknown> }>();

  const sendMessage = async (send: ChatSend): Promise<void> => {
    const chatId = send.chatId.trim();
    const message = send.text.trim() || (send.images.length > 0 ? '(image)' : '');
    if (!chatId || !message) return;
    // A message sent while the chat's turn runs stops that turn first.
    const running = turns.get(chatId);
    if (running) {
      running.controller.abort();
      await running.done.catch(nothing);
    }
    const controller = new AbortController();
    markChatGenerating(chatId, true);
    recordBrowserMessageSent();
    const done = runBrowserTurn(
      {
        chatId,
        turnId: newId('turn'),
        text: message,
        modelContent: send.modelContent,
        images: send.images,
        signal: controller.signal,
        settings: sources.settings(chatId),
        workspace: sources.workspace(chatId),
        projectName: sources.projectName(),
        autoApprove: () => sources.isYolo(chatId),
      },
      deps,
    );
    const entry = { controller, done };
    turns.set(chatId, entry);
    try {
      await done;
    } catch (error) {
      console.warn('[browser-turn] turn failed:', error);
    } finally {
      if (turns.get(chatId) === entry) {
        turns.delete(chatId);
        markChatGenerating(chatId, false);
      }
    }
  };

  return {
    sendMessage,
    enqueueMessage(send) {
      queueSend(send.chatId, send.text, send.images, { modelContent: send.modelContent }, () => void sendMessage(send));
    },
    clearQueuedSend: dropQueuedSend,
    chatStatus: (chatId) => (turns.has(chatId.trim()) ? 'generating' : 'idle'),
    activeRunThreadIds: () => Array.from(turns.keys()),
    generatingChatIds: getGeneratingChats,
    queuedSend: queuedSendFor,
    async stopGenerating(chatId) {
      const running = turns.get(chatId.trim());
      if (!running) return;
      running.controller.abort();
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
