// Dictation recorded by the core: the credentials a recording is started
// with, the start / stop / abort commands and the level events of one session.
import { invokeCore, listenWindow, type Unlisten } from '../../../../core/bridge';
import { readAudioLevelEvent } from '../../../../core/pageRecords.generated';
import { availableSttModels } from '../../../../llm/speechTables';
import type { LlmSettings } from '../../../../llm/types';

export const NATIVE_DEFAULT_MODEL = 'openai/gpt-4o-mini-transcribe';
export const NATIVE_NO_KEY = 'Paste an OpenRouter key before recording audio.';
export const NATIVE_START_FAILED = 'Could not start native microphone recording.';
export const NATIVE_STOP_FAILED = 'Could not stop native microphone recording.';
export const NATIVE_NO_AUDIO = 'No microphone audio was captured.';

/** The house endpoint's credentials, when the user records through the house account. */
export interface HouseCredentials {
  idToken?: string | null;
  endpoint?: string | null;
}

export interface NativeCredentials {
  apiKey: string;
  model: string;
  endpoint?: string;
}

export interface FailedChunk {
  sequence: number;
  error: string;
}

export interface NativeStopAnswer {
  text: string;
  failedChunks: FailedChunk[];
}

const trimmed = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** What a recording is started with: the house token or the OpenRouter key, an OpenRouter model, the house endpoint. */
export function nativeCredentials(settings: LlmSettings, house: HouseCredentials | null | undefined): NativeCredentials {
  const idToken = trimmed(house?.idToken);
  const endpoint = trimmed(house?.endpoint);
  // The house account offers OpenRouter's rows without a key of the user's own.
  const rows = availableSttModels(settings, Boolean(idToken));
  const row = rows.find((candidate) => candidate.id === settings.sttProvider) ?? rows[0] ?? null;
  const credentials: NativeCredentials = {
    apiKey: idToken || trimmed(settings.openRouterApiKey),
    model: row && !row.providerId ? row.id : NATIVE_DEFAULT_MODEL,
  };
  if (idToken && endpoint) credentials.endpoint = endpoint;
  return credentials;
}

/** Starts a recording in the core; resolves with its session id. */
export async function startNativeRecording(credentials: NativeCredentials): Promise<string> {
  const answer = await invokeCore('vantor_native_audio_start_recording', { ...credentials });
  const sessionId = trimmed(answer.sessionId);
  if (!sessionId) throw new Error(NATIVE_START_FAILED);
  return sessionId;
}

/** Stops a recording; resolves once every chunk was transcribed, with the joined text and the chunks that failed. */
export async function stopNativeRecording(sessionId: string): Promise<NativeStopAnswer> {
  const answer = await invokeCore('vantor_native_audio_stop_recording', { sessionId });
  return { text: trimmed(answer.text), failedChunks: (answer.failedChunks ?? []).map(({ sequence, error }) => ({ sequence, error: trimmed(error) })) };
}

/** Ends a recording without a transcript; failures are of no interest. */
export function abortNativeRecording(sessionId: string): void {
  void invokeCore('vantor_native_audio_abort_recording', { sessionId }).catch(() => {});
}

/** The mic error for a stop whose answer lists chunks that could not be transcribed, else "". */
export function partialTranscriptError(failed: readonly FailedChunk[]): string {
  if (failed.length === 0) return '';
  const first = failed.find((chunk) => chunk.error)?.error ?? 'Transcription failed.';
  return `Part of the recording could not be transcribed: ${first}`;
}

/** A level as the waveform takes it: a finite number clamped to 0..1, else 0. */
export function clampLevel(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.min(1, Math.max(0, value));
}

/**
 * Hears the level events of one session. The returned function unsubscribes,
 * also when called before the subscription was made.
 */
export function listenNativeLevel(sessionId: string, onLevel: (level: number) => void): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  void listenWindow('vantor://native-audio-level', (event) => {
    const heard = readAudioLevelEvent(event.payload);
    if (stopped || heard?.sessionId !== sessionId) return;
    onLevel(clampLevel(heard.level));
  }).then((done) => {
    if (stopped) done();
    else unlisten = done;
  });
  return () => {
    stopped = true;
    unlisten?.();
    unlisten = null;
  };
}
