// What the page asks OpenRouter: the key check (through the core inside the desktop shell, which
// reaches OpenRouter at its configured address), the live model list and speech. The page's own base
// address is a setting (tests point it at a local server).
import { failureText, invokeCore, isDesktopShell, type CommandAnswer } from '../core/bridge';
import { SERVICE_BASE } from './account';
import { transportCode } from './providerErrors';

const settings = { openRouterBase: 'https://openrouter.ai', siteAddress: `${SERVICE_BASE}/` };

export const OPENROUTER_KEY_PREFIX = 'sk-or-';
export const OPENROUTER_KEYS_PAGE = 'https://openrouter.ai/settings/keys';

export function openRouterBase(): string {
  return settings.openRouterBase.replace(/\/+$/, '');
}
/** Moves the OpenRouter address (tests, a local stand-in). */
export function setOpenRouterBase(base: string): void {
  settings.openRouterBase = base;
}
export const siteAddress = () => settings.siteAddress;

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export class ProviderHttpError extends Error {
  constructor(
    message: string,
    readonly status: number,
    readonly details: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

async function bodyOf(response: Response): Promise<any> {
  return response.json().catch(() => null);
}
const failureMessage = (body: any, fallback: string) => text(body?.error?.message) || text(body?.message) || fallback;

/** A key's details as OpenRouter gives them: its label or its maker's id (the core passes the rest on unread). */
export type OpenRouterKeyDetails = CommandAnswer<'vantor_openrouter_key_check'>;

export const KEY_CHECK_UNREACHABLE = 'Could not reach OpenRouter to check this key. Check the connection and try again.';
const KEY_CHECK_FAILED = 'OpenRouter could not verify this key.';

/** A failed key check as the user reads it: a network failure says that OpenRouter could not be reached. */
export function keyCheckFailureText(raw: string): string {
  if (transportCode(raw)) return KEY_CHECK_UNREACHABLE;
  return raw.replace(/^vantor\.[a-z_.]+:/, '').trim() || KEY_CHECK_FAILED;
}

async function coreKeyCheck(key: string): Promise<OpenRouterKeyDetails> {
  try {
    return await invokeCore('vantor_openrouter_key_check', { key });
  } catch (reason) {
    throw new Error(keyCheckFailureText(failureText(reason, KEY_CHECK_FAILED)));
  }
}

/** Checks a key with OpenRouter; answers its details or fails with a text to show. */
export async function verifyOpenRouterKey(key: string): Promise<OpenRouterKeyDetails> {
  const trimmed = text(key);
  if (!trimmed) throw new Error('Paste an OpenRouter key before saving.');
  if (!trimmed.startsWith(OPENROUTER_KEY_PREFIX)) throw new Error(`OpenRouter keys begin with "${OPENROUTER_KEY_PREFIX}".`);
  if (isDesktopShell()) return coreKeyCheck(trimmed);
  const response = await fetch(`${openRouterBase()}/api/v1/key`, { headers: { Authorization: `Bearer ${trimmed}` } });
  const body = await bodyOf(response);
  if (!response.ok) throw new ProviderHttpError(failureMessage(body, `OpenRouter rejected this key (${response.status}).`), response.status);
  const data = body?.data;
  if (!data || typeof data !== 'object' || (data.label === undefined && data.creator_user_id === undefined)) {
    throw new Error('OpenRouter did not return key details for this key.');
  }
  return data as OpenRouterKeyDetails;
}

export interface LiveModel {
  value: string;
  label: string;
  contextLength: number | null;
  promptPrice: string | null;
  completionPrice: string | null;
  supportsTools: boolean;
  supportsVision: boolean;
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
const price = (value: unknown) => (typeof value === 'string' && value.trim() ? value.trim() : typeof value === 'number' ? String(value) : null);

export function readLiveModel(item: any): LiveModel | null {
  const value = text(item?.id);
  if (!value) return null;
  const params: unknown[] = Array.isArray(item.supported_parameters) ? item.supported_parameters : [];
  const inputs: unknown[] = Array.isArray(item.architecture?.input_modalities) ? item.architecture.input_modalities : [];
  return {
    value,
    label: text(item.name) || value,
    contextLength: num(item.context_length) ?? num(item.top_provider?.context_length),
    promptPrice: price(item.pricing?.prompt),
    completionPrice: price(item.pricing?.completion),
    supportsTools: params.includes('tools') || params.includes('tool_choice'),
    supportsVision: inputs.includes('image'),
  };
}

/** OpenRouter's live list of text models (no key). */
export async function fetchOpenRouterModels(): Promise<LiveModel[]> {
  const response = await fetch(`${openRouterBase()}/api/v1/models?output_modalities=text`);
  const body = await bodyOf(response);
  if (!response.ok) throw new ProviderHttpError(failureMessage(body, `Could not load OpenRouter models (${response.status}).`), response.status);
  const items: unknown[] = Array.isArray(body?.data) ? body.data : [];
  return items.map(readLiveModel).filter((m): m is LiveModel => m !== null);
}

/** Speech of a text through OpenRouter, as an audio blob. */
export async function openRouterSpeech(key: string, input: string, model = 'mistralai/voxtral-mini-tts-2603', voice = 'en_paul_neutral'): Promise<Blob> {
  const apiKey = text(key);
  if (!apiKey) throw new Error('Paste an OpenRouter key before using speech.');
  const spoken = text(input);
  if (!spoken) throw new Error('There is no readable text to speak.');
  const response = await fetch(`${openRouterBase()}/api/v1/audio/speech`, {
    method: 'POST',
    headers: {
      Authorization: `Bearer ${apiKey}`,
      'Content-Type': 'application/json',
      'HTTP-Referer': siteAddress(),
      'X-OpenRouter-Title': 'Quorvex',
      'X-Title': 'Quorvex',
    },
    body: JSON.stringify({ model: model || 'mistralai/voxtral-mini-tts-2603', input: spoken, voice: voice || 'en_paul_neutral', response_format: 'mp3', speed: 1 }),
  });
  if (!response.ok) {
    const body = await bodyOf(response);
    throw new ProviderHttpError(failureMessage(body, `Speech failed with ${response.status}.`), response.status, { model, answer: body });
  }
  return response.blob();
}
