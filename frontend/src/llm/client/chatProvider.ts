// The chat provider a settings record gives the page-side client.
import { performanceModeOf } from '../catalog';
import type { LlmSettings } from '../types';

export type ChatProvider =
  | { provider: 'openai_compatible'; endpoint: string; apiKey: string; model: string; webSearch: false }
  | { provider: 'openrouter'; apiKey: string; model: string; webSearch: boolean; performanceMode: string };

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** An address as a chat completions URL. */
export function chatCompletionsUrl(address: unknown): string {
  const trimmed = text(address);
  if (!trimmed) return '';
  if (/\/chat\/completions\/?$/i.test(trimmed)) return trimmed.replace(/\/+$/, '');
  return `${trimmed.replace(/\/+$/, '')}/chat/completions`;
}

export function chatProviderFromSettings(settings: LlmSettings | null | undefined): ChatProvider {
  if (!settings) throw new Error('settings is required.');
  const required = (label: string) => new Error(`${label} is required.`);
  if (settings.provider === 'openai_compatible') {
    const entry = settings.customProvider;
    const endpoint = chatCompletionsUrl(entry?.endpoint);
    const model = text(settings.model) || text(entry?.model);
    if (!endpoint) throw required('OpenAI-compatible endpoint');
    if (!model) throw required('OpenAI-compatible model');
    return { provider: 'openai_compatible', endpoint, apiKey: text(entry?.apiKey), model, webSearch: false };
  }
  if (settings.provider === 'openrouter') {
    const apiKey = text(settings.openRouterApiKey);
    const model = text(settings.model);
    if (!apiKey) throw required('OpenRouter API key');
    if (!model) throw required('OpenRouter model');
    return { provider: 'openrouter', apiKey, model, webSearch: settings.webSearch === true, performanceMode: performanceModeOf(settings, model) };
  }
  throw new Error(`Unsupported model provider: ${text(settings.provider) || '(empty)'}`);
}
