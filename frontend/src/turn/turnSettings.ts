// What a chat turn takes from the page's LLM settings: the provider record
// and tool preferences sent with a start, whether the chat can send, the
// model a chat runs, and the YOLO switch (in memory only).
import { useSyncExternalStore } from 'react';

import { getThreadState } from '../threads/threadStore';
import { approvePendingForYolo } from './gates/humanGates';

export interface TurnSettings {
  /** The `llm` record of a start, with an optional overlay; undefined lets the core use its seated settings. */
  providerRecord(chatId: string, overlay?: Record<string, unknown>): Promise<Record<string, unknown> | undefined>;
  toolPreferences(chatId: string): Promise<Record<string, unknown> | undefined>;
  /** The chat can start a turn with its settings. */
  canSend(chatId: string): boolean;
  /** The model of the chat's effective settings, with an optional `llm` overlay. */
  chatModel(chatId: string, overlay?: unknown): string;
  /** Whether the chat's settings name a runnable provider (with an optional overlay). */
  isRunnable(chatId: string, overlay?: unknown): boolean;
  /** Switches the settings' YOLO mode on. */
  activateYoloMode(): void;
  /** Speech: enabled, auto-play, model, voice and the OpenRouter key (empty when unset). */
  speech(): { enabled: boolean; autoPlay: boolean; model: string; voice: string; openRouterKey: string };
  subscribe(listener: () => void): () => void;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** Until the settings store answers, turns use the provider the core has seated. */
const seatedInCore: TurnSettings = {
  providerRecord: async () => undefined,
  toolPreferences: async () => undefined,
  canSend: () => true,
  chatModel: (_chatId, overlay) => text((overlay as { model?: unknown } | undefined)?.model),
  isRunnable: () => true,
  activateYoloMode: () => {},
  speech: () => ({ enabled: false, autoPlay: false, model: '', voice: '', openRouterKey: '' }),
  subscribe: () => () => {},
};

let settings: TurnSettings = seatedInCore;
const settingsListeners = new Set<() => void>();
let stopSettings: () => void = () => {};

/** The settings store installs itself here (null returns to the core's seated provider). */
export function setTurnSettings(next: TurnSettings | null): void {
  stopSettings();
  settings = next ?? seatedInCore;
  stopSettings = settings.subscribe(() => {
    for (const listener of Array.from(settingsListeners)) listener();
  });
  for (const listener of Array.from(settingsListeners)) listener();
}

export const turnSettings = (): TurnSettings => settings;

/** The stored model of a chat's thread, when the thread store knows one. */
export function storedChatModel(chatId: string): string {
  const state = getThreadState();
  const thread = state.threads.find((entry) => entry.id === chatId) ?? (state.activeThread?.id === chatId ? state.activeThread : null);
  const model = (thread as { model?: unknown } | null)?.model;
  if (typeof model === 'string') return model.trim();
  if (model && typeof model === 'object') return text((model as { id?: unknown; model?: unknown }).id ?? (model as { model?: unknown }).model);
  return '';
}

/** A view's read of the settings (renders again when they change). */
export function useTurnSettingsRevision(): number {
  return useSyncExternalStore(subscribeTurnSettings, readRevision, readRevision);
}

let revision = 0;
const readRevision = () => revision;
function subscribeTurnSettings(listener: () => void): () => void {
  const entry = () => {
    revision += 1;
    listener();
  };
  settingsListeners.add(entry);
  return () => {
    settingsListeners.delete(entry);
  };
}

// The YOLO switch: a page-wide default and one flag per chat, in memory only.

let yoloDefault = false;
const yoloChats = new Map<string, boolean>();
const yoloListeners = new Set<() => void>();
let yoloSnapshot = 0;

function tellYolo(): void {
  yoloSnapshot += 1;
  for (const listener of Array.from(yoloListeners)) listener();
}

export function isChatYolo(chatId = ''): boolean {
  const id = chatId.trim();
  if (!id) return yoloDefault;
  return yoloChats.get(id) ?? yoloDefault;
}

/** Turns a chat's switch; turning it on approves the chat's waiting edits. Without a chat id, the default. */
export function setChatYolo(chatId: string, on: boolean): void {
  const id = chatId.trim();
  if (!id) {
    setYoloAll(on);
    return;
  }
  yoloChats.set(id, on);
  if (on) approvePendingForYolo(id);
  tellYolo();
}

export function setYoloAll(on: boolean): void {
  yoloDefault = on;
  tellYolo();
}

export function subscribeYolo(listener: () => void): () => void {
  yoloListeners.add(listener);
  return () => {
    yoloListeners.delete(listener);
  };
}

export function useChatYolo(chatId: string): boolean {
  useSyncExternalStore(subscribeYolo, () => yoloSnapshot, () => yoloSnapshot);
  return isChatYolo(chatId);
}

export function resetTurnSettingsForTests(): void {
  setTurnSettings(null);
  yoloDefault = false;
  yoloChats.clear();
  yoloListeners.clear();
}
