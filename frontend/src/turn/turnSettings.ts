// What a chat turn takes from the page's LLM settings (src/llm/): the
// provider record and tool preferences sent with a start, whether the chat
// can send, the model a chat runs, speech, and the YOLO switch (in memory
// only), whose turning on answers the chat's waiting edits (the gate store, which holds them, sets
// itself as the switch's approver as it loads: before it has, no edit waits).
import { useSyncExternalStore } from 'react';

import { accountIdToken, hasHouseAccess } from '../llm/account';
import { applyChatModelPreference, subscribeChatModelPreference } from '../llm/chatModelPreference';
import { llmSettingsController } from '../llm/LlmProvider';
import { buildProviderRecord, buildToolPreferences, hasModelProvider, isLlmSettingsRunnable, overlayRequestLlm } from '../llm/providerRecord';
import type { LlmSettings } from '../llm/types';
import { yoloSwitch } from '../llm/yoloSwitch';
import { getThreadState } from '../threads/threadStore';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

/** The chat's effective settings: the page's settings with the chat's model choice. */
export function chatSettings(chatId: string): LlmSettings {
  return applyChatModelPreference(llmSettingsController().get(), chatId);
}

/** The `llm` record of a start, with an optional overlay of the caller's. */
export async function turnProviderRecord(chatId: string, overlay: Record<string, unknown> = {}): Promise<Record<string, unknown>> {
  const idToken = await accountIdToken();
  return { ...buildProviderRecord(chatSettings(chatId), overlay, { idToken }) };
}

export async function turnToolPreferences(chatId: string): Promise<Record<string, unknown>> {
  const idToken = await accountIdToken();
  return { ...buildToolPreferences(chatSettings(chatId), { idToken }) };
}

export const canChatSend = (chatId: string) => isLlmSettingsRunnable(chatSettings(chatId));

/** Whether a model provider (a key or an endpoint) or house access exists at all. */
export const hasAnyProvider = () => hasModelProvider(llmSettingsController().get()) || hasHouseAccess();

/** The model of the chat's settings with an optional `llm` overlay. */
export function chatModel(chatId: string, overlay?: unknown): string {
  const settings = chatSettings(chatId);
  return text((isObject(overlay) ? overlayRequestLlm(settings, overlay) : settings).model);
}

/** Whether the chat's settings (with an optional overlay) name a runnable provider. */
export function isChatRunnable(chatId: string, overlay?: unknown): boolean {
  const settings = chatSettings(chatId);
  return isLlmSettingsRunnable(isObject(overlay) ? overlayRequestLlm(settings, overlay) : settings);
}

export const activateYoloMode = () => llmSettingsController().activateYoloMode();

export function speechSettings(): { enabled: boolean; autoPlay: boolean; model: string; voice: string; openRouterKey: string } {
  const settings = llmSettingsController().get();
  return { enabled: settings.ttsEnabled, autoPlay: settings.ttsAutoPlay, model: settings.ttsProvider, voice: settings.ttsVoice, openRouterKey: text(settings.openRouterApiKey) };
}

function subscribeSettings(listener: () => void): () => void {
  const stopSettings = llmSettingsController().store.subscribe(listener);
  const stopPreference = subscribeChatModelPreference(listener);
  return () => {
    stopSettings();
    stopPreference();
  };
}

const readSettings = () => llmSettingsController().store.get();

/** Renders the view again when the settings or a chat's model choice change. */
export function useTurnSettingsRevision(): unknown {
  return useSyncExternalStore(subscribeSettings, readSettings, readSettings);
}

/** The stored model of a chat's thread, when the thread store knows one. */
export function storedChatModel(chatId: string): string {
  const state = getThreadState();
  const thread = state.threads.find((entry) => entry.id === chatId) ?? (state.activeThread?.id === chatId ? state.activeThread : null);
  const model = (thread as { model?: unknown } | null)?.model;
  if (typeof model === 'string') return model.trim();
  if (isObject(model)) return text(model.id ?? model.model);
  return '';
}

// The YOLO switch.

export const isChatYolo = (chatId = '') => yoloSwitch.isChatYolo(chatId);
export const setChatYolo = (chatId: string, on: boolean) => {
  yoloSwitch.setChatYolo(chatId, on);
};
export const setYoloAll = (on: boolean) => yoloSwitch.setYoloAll(on);

export { useChatYolo } from '../llm/useChatModel';
