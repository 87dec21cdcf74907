// Reading replies aloud with the settings' speech model: the text cleaned of
// markdown, cut into chunks of at most 300 words, synthesised one ahead while
// the current one plays, and cached per model, voice and text for the life
// of the view.
import { useCallback, useEffect, useRef, useState } from 'react';

import { openRouterSpeech } from '../../../../llm/openRouter';

export interface SpeechState {
  status: 'idle' | 'loading' | 'speaking' | 'error';
  messageId: string;
  error: string;
}

export const TTS_STATE_EVENT = 'vantor:tts-state';
export const TTS_STOP_EVENT = 'vantor:tts-stop';

const PICTOGRAPHS = /[\p{Extended_Pictographic}\u{1F1E6}-\u{1F1FF}\uFE0F\u2022\u25C6\u25C7\u25AA\u25AB\u25A0\u25A1\u25CF\u25CB\u2605\u2606\u2713\u2714\u2715\u2716\u2192\u2190\u2191\u2193]/gu;

/** The text of a reply as it is read: no code, images or directives; links, code and emphasis as their text; no markdown marks. */
export function readableText(markdown: string): string {
  return markdown
    .replace(/(^|\n) {0,3}(`{3,}|~{3,})[^\n]*\n[\s\S]*?(\n {0,3}\2[^\n]*|$)/g, '\n')
    .replace(/!\[[^\]]*\]\([^)]*\)/g, ' ')
    .replace(/::[a-z][\w-]*\{[^}]*\}/g, ' ')
    .replace(/`([^`]*)`/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/(\*\*|__)(.*?)\1/g, '$2')
    .replace(/(\*|_)(.*?)\1/g, '$2')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    .replace(/^\s*(?:[-*+]|\d+[.)])\s+/gm, '')
    .replace(PICTOGRAPHS, '')
    .replace(/[*_~`>#|]/g, ' ')
    .replace(/[ \t]+/g, ' ')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

/** Chunks at paragraph breaks of at most 300 words; a longer paragraph is split every 300 words. */
export function speechChunks(value: string, limit = 300): string[] {
  const chunks: string[] = [];
  let current: string[] = [];
  const flush = () => {
    if (current.length) chunks.push(current.join(' '));
    current = [];
  };
  for (const paragraph of value.split(/\n\s*\n/)) {
    const words = paragraph.split(/\s+/).filter(Boolean);
    if (words.length === 0) continue;
    if (current.length + words.length <= limit) {
      current.push(...words);
      continue;
    }
    flush();
    for (let i = 0; i < words.length; i += limit) {
      const part = words.slice(i, i + limit);
      if (part.length === limit) chunks.push(part.join(' '));
      else current = part;
    }
  }
  flush();
  return chunks;
}

/** What a speech failure shows. */
export function speechError(error: unknown, model: string, automatic: boolean): string {
  const status = (error as { status?: unknown } | null)?.status;
  const message = (error as Error | null)?.message ?? '';
  if (status === 404 || /404|not found|no endpoint/i.test(message)) return `Voice model unavailable: ${model || 'selected model'}. Choose another voice model.`;
  if (status === 401 || status === 403) return 'Speech is not authorized for this OpenRouter key.';
  if (status === 429) return 'Speech rate limit hit. Try again in a moment.';
  return message || (automatic ? 'Auto-read failed.' : 'Speech failed.');
}

export interface SpeechSettings {
  enabled: boolean;
  model: string;
  voice: string;
  openRouterKey: string;
}

/** The speech state of one feed view and its toggle; stops when the view closes and releases the cached audio. */
export function useReadAloud(settings: SpeechSettings) {
  const [state, setState] = useState<SpeechState>({ status: 'idle', messageId: '', error: '' });
  const cache = useRef(new Map<string, Promise<string>>());
  const audio = useRef<HTMLAudioElement | null>(null);
  const run = useRef(0);
  const latest = useRef(settings);
  latest.current = settings;

  const stop = useCallback(() => {
    run.current += 1;
    audio.current?.pause();
    audio.current = null;
    setState({ status: 'idle', messageId: '', error: '' });
  }, []);

  const synthesize = useCallback((chunk: string) => {
    const { model, voice, openRouterKey } = latest.current;
    const key = `${model}\u0000${voice}\u0000${chunk}`;
    let entry = cache.current.get(key);
    if (!entry) {
      entry = openRouterSpeech(openRouterKey, chunk, model || undefined, voice || undefined).then((blob) => URL.createObjectURL(blob));
      entry.catch(() => cache.current.delete(key));
      cache.current.set(key, entry);
    }
    return entry;
  }, []);

  const speak = useCallback(
    async (messageId: string, markdown: string, automatic = false) => {
      const mine = ++run.current;
      audio.current?.pause();
      const chunks = speechChunks(readableText(markdown));
      if (!latest.current.openRouterKey || chunks.length === 0) return;
      setState({ status: 'loading', messageId, error: '' });
      try {
        let next = synthesize(chunks[0]);
        for (let i = 0; i < chunks.length; i += 1) {
          const url = await next;
          if (run.current !== mine) return;
          if (i + 1 < chunks.length) next = synthesize(chunks[i + 1]);
          const player = new Audio(url);
          audio.current = player;
          setState({ status: 'speaking', messageId, error: '' });
          await new Promise<void>((resolve, reject) => {
            player.onended = () => resolve();
            player.onerror = () => reject(new Error('Speech playback failed.'));
            player.play().catch(() => reject(new Error('Speech playback failed.')));
          });
          if (run.current !== mine) return;
        }
        setState({ status: 'idle', messageId: '', error: '' });
      } catch (error) {
        if (run.current !== mine) return;
        setState({ status: 'error', messageId, error: speechError(error, latest.current.model, automatic) });
      }
    },
    [synthesize],
  );

  const toggle = useCallback(
    (messageId: string, markdown: string) => {
      if (state.messageId === messageId && (state.status === 'loading' || state.status === 'speaking')) stop();
      else void speak(messageId, markdown);
    },
    [speak, state, stop],
  );

  useEffect(() => {
    window.dispatchEvent(new CustomEvent(TTS_STATE_EVENT, { detail: state }));
  }, [state]);

  useEffect(() => {
    const onStop = () => stop();
    window.addEventListener(TTS_STOP_EVENT, onStop);
    const urls = cache.current;
    return () => {
      window.removeEventListener(TTS_STOP_EVENT, onStop);
      run.current += 1;
      audio.current?.pause();
      for (const entry of urls.values()) entry.then((url) => URL.revokeObjectURL(url)).catch(() => {});
      urls.clear();
    };
  }, [stop]);

  return { state, toggle, speak, stop };
}
