// Dictation. Inside the desktop shell the core records the microphone and
// transcribes it; the page starts and stops the recording and shows its level.
// In the browser the page records itself: the microphone in chunks (cut at a
// pause after a minute of speech, or at 110 s), each chunk transcribed on its
// own and the pieces handed over in order. A generation counter drops results
// of a recording that was discarded or replaced.
import { useCallback, useEffect, useRef, useState } from 'react';

import { failureText, isDesktopShell, type Unlisten } from '../../../../core/bridge';
import type { LlmSettings } from '../../../../llm/types';
import { openMicrophoneSettings } from '../../../../workspace/tools/osActions';
import {
  abortNativeRecording,
  listenNativeLevel,
  NATIVE_NO_AUDIO,
  NATIVE_NO_KEY,
  NATIVE_START_FAILED,
  NATIVE_STOP_FAILED,
  nativeCredentials,
  partialTranscriptError,
  startNativeRecording,
  stopNativeRecording,
  type HouseCredentials,
} from './nativeRecording';
import { transcribeAudio, transcriptionRow, toWav } from './transcription';
import { encodeWav, formatOfType, levelOf, RECORDING_TYPES, shouldSplit, SPEECH_LEVEL, TranscriptAssembler } from './voiceParts';

export type RecorderStatus = 'idle' | 'requesting' | 'recording' | 'stopping' | 'transcribing';

export const PERMISSION_TIMEOUT = 'Microphone permission did not resolve. Check the browser or desktop microphone permission prompt and try again.';

interface Session {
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

const emptySession = (): Session => ({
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

function pickType(): string {
  if (typeof MediaRecorder === 'undefined') throw new Error('Audio recording is not supported in this environment.');
  return RECORDING_TYPES.find((type) => MediaRecorder.isTypeSupported?.(type)) ?? '';
}

export interface VoiceRecorderInput {
  settings: LlmSettings;
  onTranscript(text: string): void;
  unavailableMessage: string;
  /** The house account's token and transcription endpoint, when the user records through it. */
  resolveHouse?: () => HouseCredentials | null | Promise<HouseCredentials | null>;
}

export function useVoiceRecorder(input: VoiceRecorderInput) {
  const [status, setStatus] = useState<RecorderStatus>('idle');
  const [seconds, setSeconds] = useState(0);
  const [level, setLevel] = useState(0);
  const [error, setError] = useState('');
  const [stream, setStream] = useState<MediaStream | null>(null);
  const generation = useRef(0);
  const session = useRef<Session>(emptySession());
  const latest = useRef(input);
  latest.current = input;
  const assembler = useRef<TranscriptAssembler | null>(null);
  if (!assembler.current) assembler.current = new TranscriptAssembler((piece) => latest.current.onTranscript(piece));

  const hasProvider = transcriptionRow(input.settings) !== null;
  const nativePath = isDesktopShell();

  const release = useCallback(() => {
    const s = session.current;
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
    setStream(null);
  }, []);

  const transcribeChunk = useCallback(async (blob: Blob, chunk: number, mine: number) => {
    const assemble = assembler.current!;
    assemble.register(chunk);
    if (blob.size === 0) {
      assemble.settle(chunk, '');
      return;
    }
    try {
      const wav = await toWav(blob, encodeWav);
      const text = wav ? await transcribeAudio(latest.current.settings, wav, 'wav', 'audio/wav') : await transcribeAudio(latest.current.settings, await blob.arrayBuffer(), formatOfType(blob.type), blob.type);
      if (generation.current !== mine) return;
      assemble.settle(chunk, text);
    } catch (reason) {
      if (generation.current !== mine) return;
      setError((reason as Error)?.message || 'Transcription failed.');
      assemble.settle(chunk, '');
    }
  }, []);

  const finish = useCallback(
    async (last: number, mine: number) => {
      const assemble = assembler.current!;
      await assemble.waitFor(last);
      const text = assemble.finalText();
      const s = session.current;
      const resolve = s.stopResolve;
      s.stopResolve = null;
      if (generation.current === mine) {
        setStatus('idle');
        setSeconds(0);
        resolve?.(text);
      } else resolve?.('');
    },
    [],
  );

  const startChunk = useCallback(
    (mine: number) => {
      const s = session.current;
      if (!s.stream) return;
      const type = pickType();
      let recorder: MediaRecorder;
      try {
        recorder = type ? new MediaRecorder(s.stream, { mimeType: type }) : new MediaRecorder(s.stream);
      } catch {
        throw new Error('No supported microphone recording format is available.');
      }
      const parts: Blob[] = [];
      const chunk = s.sequence;
      s.sequence += 1;
      s.chunkStart = Date.now();
      s.silenceStart = null;
      s.speechHeard = false;
      recorder.ondataavailable = (event) => event.data.size && parts.push(event.data);
      recorder.onstop = () => {
        if (generation.current !== mine) return;
        const blob = new Blob(parts, { type: recorder.mimeType || type || 'audio/webm' });
        const split = s.splitPending;
        s.splitPending = false;
        const done = transcribeChunk(blob, chunk, mine);
        if (split && s.continuous && s.stream) {
          startChunk(mine);
          return;
        }
        if (!s.continuous) {
          release();
          setStatus('transcribing');
          void done.then(() => finish(s.sequence - 1, mine));
        }
      };
      s.recorder = recorder;
      recorder.start();
    },
    [finish, release, transcribeChunk],
  );

  const startNative = useCallback(
    async (mine: number) => {
      try {
        const house = (await latest.current.resolveHouse?.()) ?? null;
        if (generation.current !== mine) return;
        const credentials = nativeCredentials(latest.current.settings, house);
        if (!credentials.apiKey) throw new Error(NATIVE_NO_KEY);
        const sessionId = await startNativeRecording(credentials);
        if (generation.current !== mine) {
          abortNativeRecording(sessionId);
          return;
        }
        const s = session.current;
        Object.assign(s, emptySession(), { continuous: true, startedAt: Date.now(), nativeSession: sessionId });
        s.nativeUnlisten = listenNativeLevel(sessionId, (value) => {
          if (generation.current === mine) setLevel(value);
        });
        setStatus('recording');
        setSeconds(0);
        s.timer = setInterval(() => setSeconds((Date.now() - s.startedAt) / 1000), 250);
      } catch (reason) {
        if (generation.current !== mine) return;
        release();
        setStatus('idle');
        setLevel(0);
        setError(failureText(reason, NATIVE_START_FAILED));
      }
    },
    [release],
  );

  const stopNative = useCallback(
    (sessionId: string, mine: number) =>
      new Promise<string>((resolve) => {
        const s = session.current;
        s.stopResolve = resolve;
        s.nativeUnlisten?.();
        s.nativeUnlisten = null;
        s.nativeSession = null;
        setStatus('transcribing');
        const settleStop = (text: string, message: string) => {
          // A discard meanwhile already answered the waiting stop.
          if (generation.current !== mine) return;
          s.stopResolve = null;
          setStatus('idle');
          setSeconds(0);
          setLevel(0);
          if (message) setError(message);
          resolve(text);
        };
        stopNativeRecording(sessionId).then(
          (answer) => {
            if (generation.current === mine && answer.text) latest.current.onTranscript(answer.text);
            settleStop(answer.text, partialTranscriptError(answer.failedChunks) || (answer.text ? '' : NATIVE_NO_AUDIO));
          },
          (reason) => settleStop('', failureText(reason, NATIVE_STOP_FAILED)),
        );
      }),
    [],
  );

  const start = useCallback(async () => {
    if (status !== 'idle') return;
    generation.current += 1;
    const mine = generation.current;
    assembler.current!.reset();
    setError('');
    setLevel(0);
    setStatus('requesting');
    if (isDesktopShell()) return startNative(mine);
    try {
      if (!navigator.mediaDevices?.getUserMedia) throw new Error('Audio recording is not supported in this environment.');
      const asked = navigator.mediaDevices.getUserMedia({ audio: true });
      let timedOut = false;
      const media = await Promise.race([
        asked,
        new Promise<never>((_, reject) =>
          setTimeout(() => {
            timedOut = true;
            reject(new Error(PERMISSION_TIMEOUT));
          }, 10000),
        ),
      ]).catch((reason) => {
        if (timedOut) void asked.then((late) => late.getTracks().forEach((track) => track.stop())).catch(() => {});
        throw reason;
      });
      if (generation.current !== mine) {
        media.getTracks().forEach((track) => track.stop());
        return;
      }
      const s = session.current;
      Object.assign(s, emptySession(), { stream: media, continuous: true, startedAt: Date.now() });
      setStream(media);
      try {
        const context = new AudioContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = 2048;
        context.createMediaStreamSource(media).connect(analyser);
        s.context = context;
        s.analyser = analyser;
      } catch {
        // Without a level the chunks are still cut at 110 s.
      }
      startChunk(mine);
      setStatus('recording');
      setSeconds(0);
      const bytes = new Uint8Array(2048);
      s.timer = setInterval(() => {
        setSeconds((Date.now() - s.startedAt) / 1000);
        let level = 0;
        if (s.analyser) {
          s.analyser.getByteTimeDomainData(bytes);
          level = levelOf(bytes);
        }
        const now = Date.now();
        if (level > SPEECH_LEVEL) {
          s.speechHeard = true;
          s.silenceStart = null;
        } else if (s.silenceStart === null) s.silenceStart = now;
        if (!s.splitPending && s.recorder?.state === 'recording' && shouldSplit({ now, chunkStart: s.chunkStart, silenceStart: s.silenceStart, speechHeard: s.speechHeard })) {
          s.splitPending = true;
          s.recorder.stop();
        }
      }, 50);
    } catch (reason) {
      if (generation.current !== mine) return;
      release();
      setStatus('idle');
      const name = (reason as { name?: string } | null)?.name;
      if (name === 'NotAllowedError' && isDesktopShell()) {
        void openMicrophoneSettings().catch(() => false);
        setError('Microphone access was denied. Allow Quorvex in System Settings → Privacy & Security → Microphone, then try again.');
      } else if (name === 'NotFoundError') setError('No microphone was found on this device.');
      else setError((reason as Error)?.message || 'Could not access the microphone.');
    }
  }, [release, startChunk, startNative, status]);

  const stop = useCallback((): Promise<string> => {
    const s = session.current;
    if (s.stopResolve) return Promise.resolve('');
    const mine = generation.current;
    s.continuous = false;
    const splitInFlight = s.splitPending;
    s.splitPending = false;
    if (s.timer) clearInterval(s.timer);
    s.timer = null;
    if (s.nativeSession !== null) return stopNative(s.nativeSession, mine);
    // Inside the shell nothing records before the core answered the start.
    if (isDesktopShell()) return Promise.resolve('');
    return new Promise<string>((resolve) => {
      s.stopResolve = resolve;
      if (!s.recorder || s.recorder.state === 'inactive') {
        setStatus('transcribing');
        if (!splitInFlight) release();
        void finish(s.sequence - 1, mine);
      } else {
        setStatus('stopping');
        s.recorder.stop();
      }
    });
  }, [finish, release, stopNative]);

  const discard = useCallback(() => {
    generation.current += 1;
    const s = session.current;
    s.stopResolve?.('');
    s.stopResolve = null;
    assembler.current!.reset();
    if (s.recorder && s.recorder.state !== 'inactive') {
      s.recorder.onstop = null;
      s.recorder.stop();
    }
    s.recorder = null;
    if (s.nativeSession !== null) abortNativeRecording(s.nativeSession);
    release();
    setStatus('idle');
    setSeconds(0);
    setLevel(0);
  }, [release]);

  const toggle = useCallback(() => {
    if (status === 'recording') return void stop();
    if (status === 'requesting') return discard();
    if (status !== 'idle') return;
    if (!hasProvider) {
      setError(latest.current.unavailableMessage || 'Connect an OpenRouter key and choose a transcription model in the key menu.');
      return;
    }
    void start();
  }, [discard, hasProvider, start, status, stop]);

  useEffect(() => () => discard(), [discard]);

  return {
    status,
    seconds,
    level,
    stream,
    error,
    clearError: () => setError(''),
    hasProvider,
    requesting: status === 'requesting',
    recording: status === 'recording',
    stopping: status === 'stopping',
    transcribing: status === 'transcribing',
    captureActive: status !== 'idle',
    toggle,
    start,
    stop,
    discard,
    nativePath,
  };
}
