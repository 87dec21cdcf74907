// The state one dictation shares between its parts: the session of the
// recording under way, the generation that tells a current result from a stale
// one, the assembler of the transcribed pieces, and the page's state setters.
import type { Dispatch, MutableRefObject, SetStateAction } from 'react';

import type { Unlisten } from '../../../../core/bridge';
import type { LlmSettings } from '../../../../llm/types';
import type { HouseCredentials } from './nativeRecording';
import { RECORDING_TYPES, type TranscriptAssembler } from './voiceParts';

export type RecorderStatus = 'idle' | 'requesting' | 'recording' | 'stopping' | 'transcribing';

export const PERMISSION_TIMEOUT = 'Microphone permission did not resolve. Check the browser or desktop microphone permission prompt and try again.';

export interface VoiceRecorderInput {
  settings: LlmSettings;
  onTranscript(text: string): void;
  unavailableMessage: string;
  /** The house account's token and transcription endpoint, when the user records through it. */
  resolveHouse?: () => HouseCredentials | null | Promise<HouseCredentials | null>;
}

export interface Session {
  stream: MediaStream | null;
  recorder: MediaRecorder | null;
  analyser: AnalyserNode | null;
  context: AudioContext | null;
  sequence: number;
  chunkStart: number;
  silenceStart: number | null;
  speechHeard: boolean;
  splitPending: boolean;
  continuous: boolean;
  timer: ReturnType<typeof setInterval> | null;
  startedAt: number;
  stopResolve: ((text: string) => void) | null;
  nativeSession: string | null;
  nativeUnlisten: Unlisten | null;
}

export const emptySession = (): Session => ({
  stream: null,
  recorder: null,
  analyser: null,
  context: null,
  sequence: 1,
  chunkStart: 0,
  silenceStart: null,
  speechHeard: false,
  splitPending: false,
  continuous: false,
  timer: null,
  startedAt: 0,
  stopResolve: null,
  nativeSession: null,
  nativeUnlisten: null,
});

/** What every part of a dictation reads and sets; stable for the life of the recorder. */
export interface RecorderCore {
  generation: MutableRefObject<number>;
  session: MutableRefObject<Session>;
  latest: MutableRefObject<VoiceRecorderInput>;
  assembler: MutableRefObject<TranscriptAssembler | null>;
  setStatus: Dispatch<SetStateAction<RecorderStatus>>;
  setSeconds: Dispatch<SetStateAction<number>>;
  setLevel: Dispatch<SetStateAction<number>>;
  setError: Dispatch<SetStateAction<string>>;
  setStream: Dispatch<SetStateAction<MediaStream | null>>;
}

export function pickType(): string {
  if (typeof MediaRecorder === 'undefined') throw new Error('Audio recording is not supported in this environment.');
  return RECORDING_TYPES.find((type) => MediaRecorder.isTypeSupported?.(type)) ?? '';
}

/** Stops the timer, the level listener, the microphone and the audio context of the session. */
export function releaseSession(core: RecorderCore): void {
  const s = core.session.current;
  if (s.timer) clearInterval(s.timer);
  s.timer = null;
  s.nativeUnlisten?.();
  s.nativeUnlisten = null;
  s.nativeSession = null;
  s.stream?.getTracks().forEach((track) => track.stop());
  void s.context?.close().catch(() => {});
  s.stream = null;
  s.context = null;
  s.analyser = null;
  core.setStream(null);
}
