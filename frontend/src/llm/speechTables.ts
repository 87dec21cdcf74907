// The speech-to-text and text-to-speech models and the completed-turn sounds. Read-only.

export interface SttModel {
  id: string;
  providerId?: string;
  label: string;
  shortLabel: string;
  price: string;
}

export interface TtsModel {
  id: string;
  label: string;
  shortLabel: string;
  voice: string;
  price: string;
  voices: { id: string; label: string }[];
}

export const DEFAULT_STT_PROVIDER = 'openai/gpt-4o-mini-transcribe';
export const DEFAULT_TTS_PROVIDER = 'mistralai/voxtral-mini-tts-2603';
export const DEFAULT_TTS_VOICE = 'en_paul_neutral';
export const DEFAULT_DONE_CHIME = 'airplane-ding';

export const STT_MODELS: readonly SttModel[] = Object.freeze([
  { id: 'qwen/qwen3-asr-flash-2026-02-10', label: 'Qwen3 ASR Flash', shortLabel: 'Qwen3', price: '$0.035/M' },
  { id: 'openai/gpt-4o-mini-transcribe', label: 'GPT-4o Mini Transcribe', shortLabel: '4o Mini', price: '$1.25/M' },
  { id: 'openai/whisper-1', label: 'Whisper 1', shortLabel: 'Whisper', price: '$6/M' },
  { id: 'openai:gpt-4o-mini-transcribe', providerId: 'openai', label: 'OpenAI GPT-4o Mini Transcribe', shortLabel: 'OpenAI Mini', price: '$0.003/min' },
  { id: 'mistral:voxtral-mini-latest', providerId: 'mistral', label: 'Mistral Voxtral Mini Transcribe', shortLabel: 'Voxtral Mini', price: '$0.002/min' },
  { id: 'gemini:gemini-2.5-flash-lite', providerId: 'gemini', label: 'Gemini 2.5 Flash-Lite', shortLabel: 'Gemini Lite', price: 'Flash-Lite' },
  { id: 'xai:grok-stt', providerId: 'xai', label: 'xAI Grok STT', shortLabel: 'Grok STT', price: '$0.10/hr' },
]);

const voices = (pairs: [string, string][]) => pairs.map(([id, label]) => ({ id, label }));

export const TTS_MODELS: readonly TtsModel[] = Object.freeze([
  {
    id: 'mistralai/voxtral-mini-tts-2603',
    label: 'Voxtral Mini TTS',
    shortLabel: 'Voxtral',
    voice: 'en_paul_neutral',
    price: '$16/M chars',
    voices: voices([
      ['en_paul_neutral', 'Paul Neutral'],
      ['en_paul_happy', 'Paul Happy'],
      ['en_paul_confident', 'Paul Confident'],
      ['en_paul_cheerful', 'Paul Cheerful'],
      ['gb_oliver_neutral', 'Oliver Neutral'],
      ['gb_jane_neutral', 'Jane Neutral'],
      ['gb_jane_curious', 'Jane Curious'],
      ['fr_marie_neutral', 'Marie Neutral'],
    ]),
  },
  {
    id: 'microsoft/mai-voice-2',
    label: 'Microsoft MAI-Voice-2',
    shortLabel: 'MAI Voice',
    voice: 'en-US-Harper:MAI-Voice-2',
    price: '$22/M chars',
    voices: voices([
      ['en-US-Harper:MAI-Voice-2', 'Harper'],
      ['es-MX-Valeria:MAI-Voice-2', 'Valeria'],
      ['fr-FR-Soleil:MAI-Voice-2', 'Soleil'],
      ['de-DE-Klaus:MAI-Voice-2', 'Klaus'],
    ]),
  },
  {
    id: 'x-ai/grok-voice-tts-1.0',
    label: 'Grok Voice TTS',
    shortLabel: 'Grok Voice',
    voice: 'eve',
    price: '$15/M chars',
    voices: voices([
      ['eve', 'Eve'],
      ['ara', 'Ara'],
      ['rex', 'Rex'],
      ['sal', 'Sal'],
      ['leo', 'Leo'],
    ]),
  },
  {
    id: 'hexgrad/kokoro-82m',
    label: 'Kokoro 82M',
    shortLabel: 'Kokoro',
    voice: 'af_heart',
    price: '$0.62/M chars',
    voices: voices([
      ['af_heart', 'Heart'],
      ['af_bella', 'Bella'],
      ['af_nicole', 'Nicole'],
      ['am_adam', 'Adam'],
    ]),
  },
]);

export const DONE_CHIMES: readonly { id: string; label: string }[] = Object.freeze([
  { id: 'airplane-ding', label: 'Airplane Ding' },
  { id: 'terminal-ding-dong', label: 'Terminal Ding Dong' },
  { id: 'staccato', label: 'Staccato' },
  { id: 'soft-chime', label: 'Soft Chime' },
  { id: 'alien-laser', label: 'Laser' },
]);

export const findSttModel = (id: string) => STT_MODELS.find((row) => row.id === id);
export const findTtsModel = (id: string) => TTS_MODELS.find((row) => row.id === id);

/** The voice kept for a text-to-speech row: one it lists (or any when it lists none), else its default. */
export function voiceFor(row: TtsModel, voice: unknown): string {
  const given = typeof voice === 'string' ? voice.trim() : '';
  if (given && (row.voices.length === 0 || row.voices.some((v) => v.id === given))) return given;
  return row.voice;
}

/** The speech-to-text rows a settings record can use: those of connected presets, and OpenRouter's with a key or house audio. */
export function availableSttModels(settings: { openRouterApiKey: string; customProviders: { id: string; endpoint: string }[] }, houseAudio = false): SttModel[] {
  const keys = new Set(settings.customProviders.map((entry) => entry.id.trim() || entry.endpoint.trim()));
  const openRouter = Boolean(settings.openRouterApiKey.trim()) || houseAudio;
  return STT_MODELS.filter((row) => (row.providerId ? keys.has(row.providerId) : openRouter));
}
