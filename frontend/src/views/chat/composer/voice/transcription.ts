// One recorded chunk to text: the chosen speech-to-text row of the settings,
// through OpenRouter or the connected preset's own transcription endpoint.
import { openRouterBase, siteAddress } from '../../../../llm/openRouter';
import { availableSttModels, type SttModel } from '../../../../llm/speechTables';
import type { LlmSettings } from '../../../../llm/types';
import { mimeOfFormat } from './voiceParts';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

export function transcriptionRow(settings: LlmSettings): SttModel | null {
  const rows = availableSttModels(settings);
  return rows.find((row) => row.id === settings.sttProvider) ?? rows[0] ?? null;
}

function base64Of(bytes: ArrayBuffer): string {
  let binary = '';
  const view = new Uint8Array(bytes);
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return btoa(binary);
}

async function failure(response: Response, prefix = 'Transcription'): Promise<Error> {
  const body = (await response.json().catch(() => null)) as { error?: { message?: unknown }; message?: unknown } | null;
  return new Error(text(body?.error?.message) || text(body?.message) || `${prefix} failed with ${response.status}.`);
}

const PRESET_ENDPOINTS: Record<string, { url: string; model?: string }> = {
  openai: { url: 'https://api.openai.com/v1/audio/transcriptions', model: 'gpt-4o-mini-transcribe' },
  mistral: { url: 'https://api.mistral.ai/v1/audio/transcriptions', model: 'voxtral-mini-latest' },
  xai: { url: 'https://api.x.ai/v1/stt' },
};

export async function transcribeAudio(settings: LlmSettings, audio: ArrayBuffer, format: string, type: string, language?: string): Promise<string> {
  const row = transcriptionRow(settings);
  if (!row) throw new Error('Connect a provider with transcription support before recording audio.');
  if (!row.providerId) {
    const key = text(settings.openRouterApiKey);
    if (!key) throw new Error('Paste an OpenRouter key before transcribing.');
    const body: Record<string, unknown> = { model: row.id, input_audio: { data: base64Of(audio), format } };
    if (language) body.language = language;
    const response = await fetch(`${openRouterBase()}/api/v1/audio/transcriptions`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${key}`, 'Content-Type': 'application/json', 'HTTP-Referer': siteAddress(), 'X-OpenRouter-Title': 'Quorvex', 'X-Title': 'Quorvex' },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw await failure(response);
    return text(((await response.json().catch(() => ({}))) as { text?: unknown }).text);
  }
  const entry = settings.customProviders.find((candidate) => (candidate.id || candidate.endpoint) === row.providerId);
  const key = text(entry?.apiKey);
  if (!key) throw new Error(`${row.shortLabel || row.label} needs its provider API key before transcribing.`);
  const mime = type || mimeOfFormat(format);
  if (row.providerId === 'gemini') {
    const response = await fetch(`https://generativelanguage.googleapis.com/v1beta/models/gemini-2.5-flash-lite:generateContent`, {
      method: 'POST',
      headers: { 'x-goog-api-key': key, 'Content-Type': 'application/json' },
      body: JSON.stringify({
        contents: [{ parts: [{ text: 'Generate a clean transcript of the speech in this audio. Return only the transcript text.' }, { inline_data: { mime_type: mime, data: base64Of(audio) } }] }],
        generationConfig: { temperature: 0 },
      }),
    });
    if (!response.ok) throw await failure(response, 'Gemini transcription');
    const body = (await response.json().catch(() => ({}))) as { candidates?: { content?: { parts?: { text?: unknown }[] } }[] };
    return (body.candidates?.[0]?.content?.parts ?? []).map((part) => text(part.text)).filter(Boolean).join('\n').trim();
  }
  const preset = PRESET_ENDPOINTS[row.providerId];
  if (!preset) throw new Error('Connect a provider with transcription support before recording audio.');
  const form = new FormData();
  if (preset.model) form.append('model', preset.model);
  if (language) form.append('language', language);
  form.append('file', new Blob([audio], { type: mime }), `recording.${format}`);
  const response = await fetch(preset.url, { method: 'POST', headers: { Authorization: `Bearer ${key}` }, body: form });
  if (!response.ok) throw await failure(response);
  return text(((await response.json().catch(() => ({}))) as { text?: unknown }).text);
}

/** A blob as 16 kHz mono WAV, or null when the platform cannot decode it. */
export async function toWav(blob: Blob, encode: (samples: Float32Array, rate: number) => ArrayBuffer): Promise<ArrayBuffer | null> {
  try {
    const Context = (window as unknown as { AudioContext?: typeof AudioContext; OfflineAudioContext?: typeof OfflineAudioContext }).OfflineAudioContext;
    const Decoder = (window as unknown as { AudioContext?: typeof AudioContext }).AudioContext;
    if (!Context || !Decoder) return null;
    const decoder = new Decoder();
    const decoded = await decoder.decodeAudioData(await blob.arrayBuffer());
    void decoder.close();
    const length = Math.max(1, Math.ceil(decoded.duration * 16000));
    const offline = new Context(1, length, 16000);
    const source = offline.createBufferSource();
    source.buffer = decoded;
    source.connect(offline.destination);
    source.start();
    const rendered = await offline.startRendering();
    return encode(rendered.getChannelData(0), 16000);
  } catch {
    return null;
  }
}
