import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { EMPTY_ENTRY } from '../../../../../src/llm/endpoints';
import { defaultSettings } from '../../../../../src/llm/settingsRecord';
import type { LlmSettings } from '../../../../../src/llm/types';
import { clampLevel, nativeCredentials, partialTranscriptError } from '../../../../../src/views/chat/composer/voice/nativeRecording';
import { useVoiceRecorder, type VoiceRecorderInput } from '../../../../../src/views/chat/composer/voice/useVoiceRecorder';
import { smoothLevel } from '../../../../../src/views/chat/composer/voice/VoiceStage';
import { installScriptedShell, settle, type ScriptedShell } from '../../../../support/scriptedShell';
import { testRoot } from '../../../../support/testRoot';

const LEVEL = 'vantor://native-audio-level';

const settingsWith = (patch: Partial<LlmSettings>): LlmSettings => ({ ...defaultSettings(), ...patch });
const withKey = settingsWith({ openRouterApiKey: ' or-key ', sttProvider: 'openai/whisper-1' });

let shell: ScriptedShell | null = null;
let recorder: ReturnType<typeof useVoiceRecorder> | null = null;
let pieces: string[] = [];

const page = testRoot({
  after: () => {
    recorder = null;
    pieces = [];
  },
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
});

function Recorder(props: Partial<VoiceRecorderInput>) {
  recorder = useVoiceRecorder({
    settings: withKey,
    unavailableMessage: 'Connect an OpenRouter key and choose a transcription model in the key menu.',
    onTranscript: (piece) => pieces.push(piece),
    ...props,
  });
  return null;
}

/** A deferred answer for a command the test settles itself. */
function later<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const commands = () => shell!.calls.map((call) => call.cmd);
const argsOf = (cmd: string) => shell!.calls.filter((call) => call.cmd === cmd).map((call) => call.args);

async function mount(handlers: Parameters<typeof installScriptedShell>[0], props: Partial<VoiceRecorderInput> = {}) {
  shell = installScriptedShell(handlers);
  act(() => page.root.render(<Recorder {...props} />));
}

async function startRecording() {
  await act(async () => {
    void recorder!.start();
    await settle();
  });
}

describe('native recording credentials', () => {
  const openAiPreset = { ...EMPTY_ENTRY, id: 'openai', apiKey: 'sk-openai' };
  it.each([
    ['the OpenRouter key and the chosen OpenRouter row', withKey, null, { apiKey: 'or-key', model: 'openai/whisper-1' }],
    [
      'the default model when the chosen row belongs to a preset',
      settingsWith({ openRouterApiKey: 'or-key', customProviders: [openAiPreset], sttProvider: 'openai:gpt-4o-mini-transcribe' }),
      null,
      { apiKey: 'or-key', model: 'openai/gpt-4o-mini-transcribe' },
    ],
    [
      'the house token and endpoint when both are given',
      settingsWith({ sttProvider: 'qwen/qwen3-asr-flash-2026-02-10' }),
      { idToken: ' tok ', endpoint: 'https://house.example/audio' },
      { apiKey: 'tok', model: 'qwen/qwen3-asr-flash-2026-02-10', endpoint: 'https://house.example/audio' },
    ],
    ['the house token without an endpoint', withKey, { idToken: 'tok', endpoint: '' }, { apiKey: 'tok', model: 'openai/whisper-1' }],
    ['no endpoint without a token', withKey, { idToken: '', endpoint: 'https://house.example/audio' }, { apiKey: 'or-key', model: 'openai/whisper-1' }],
    ['no key at all', settingsWith({}), null, { apiKey: '', model: 'openai/gpt-4o-mini-transcribe' }],
  ])('take %s', (_name, settings, house, expected) => {
    expect(nativeCredentials(settings, house)).toEqual(expected);
  });

  it('clamp levels to 0..1 and read anything else as silence', () => {
    expect([-0.5, 0.25, 1.7, Number.NaN, null, '0.5'].map(clampLevel)).toEqual([0, 0.25, 1, 0, 0, 0]);
  });

  it('name the first failed chunk that says why', () => {
    expect(partialTranscriptError([])).toBe('');
    expect(partialTranscriptError([{ sequence: 2, error: '' }, { sequence: 3, error: 'Rate limited' }])).toBe('Part of the recording could not be transcribed: Rate limited');
  });
});

describe('the waveform level', () => {
  it('rises by 0.22 and falls by 0.035 of the distance per frame, showing tiny levels as silence', () => {
    expect(smoothLevel(0, 1)).toBeCloseTo(0.22);
    expect(smoothLevel(1, 0)).toBeCloseTo(0.965);
    expect(smoothLevel(0.01, 0)).toBe(0);
    expect(smoothLevel(0, 0.02)).toBe(0);
  });
});

describe('useVoiceRecorder inside the desktop shell', () => {
  it('records through the core, shows its own session level and hands over the transcript at stop', async () => {
    const stopAnswer = later<unknown>();
    await mount({
      vantor_native_audio_start_recording: () => ({ sessionId: 'rec-1', sampleRate: 16000, channels: 1 }),
      vantor_native_audio_stop_recording: () => stopAnswer.promise,
    });
    expect(recorder!.nativePath).toBe(true);
    await startRecording();
    expect(argsOf('vantor_native_audio_start_recording')).toEqual([{ apiKey: 'or-key', model: 'openai/whisper-1' }]);
    expect(recorder!.status).toBe('recording');
    expect(recorder!.stream).toBeNull();

    act(() => shell!.emit(LEVEL, { sessionId: 'rec-1', level: 0.4 }));
    expect(recorder!.level).toBeCloseTo(0.4);
    act(() => shell!.emit(LEVEL, { sessionId: 'other', level: 0.9 }));
    expect(recorder!.level).toBeCloseTo(0.4);
    act(() => shell!.emit(LEVEL, { sessionId: 'rec-1', level: 3 }));
    expect(recorder!.level).toBe(1);
    // A level of another shape than the core writes moves nothing; one without the session is told outside a
    // production build.
    act(() => shell!.emit(LEVEL, { sessionId: 'rec-1', level: '0.2' }));
    expect(() => shell!.emit(LEVEL, { session_id: 'rec-1', level: 0.2 })).toThrow("The core's AudioLevelEvent lacks a key its record requires: the payload lacks sessionId");
    expect(recorder!.level).toBe(1);

    await act(() => new Promise((resolve) => setTimeout(resolve, 600)));
    expect(recorder!.seconds).toBeGreaterThanOrEqual(0.25);

    let text: string | null = null;
    await act(async () => {
      void recorder!.stop().then((value) => (text = value));
      await settle();
    });
    expect(recorder!.status).toBe('transcribing');
    expect(text).toBeNull();
    await act(async () => {
      stopAnswer.resolve({ sessionId: 'rec-1', lastSequence: 1, leftoverSequence: null, text: '  hello there  ', failedChunks: [] });
      await settle();
    });
    expect(text).toBe('hello there');
    expect(pieces).toEqual(['hello there']);
    expect(argsOf('vantor_native_audio_stop_recording')).toEqual([{ sessionId: 'rec-1' }]);
    expect(recorder!.status).toBe('idle');
    expect(recorder!.level).toBe(0);
    expect(recorder!.seconds).toBe(0);
    expect(recorder!.error).toBe('');
    expect(shell!.listenerCount(LEVEL)).toBe(0);
  });

  it.each([
    ['keeps the text and names a chunk that failed', { text: 'first part', failedChunks: [{ sequence: 2, error: 'Transcription failed with 429 Too Many Requests.' }] }, 'first part', 'Part of the recording could not be transcribed: Transcription failed with 429 Too Many Requests.'],
    ['says no audio was captured for an empty text', { text: '   ', failedChunks: [] }, '', 'No microphone audio was captured.'],
  ])('%s', async (_name, answer, expectedText, expectedError) => {
    await mount({
      vantor_native_audio_start_recording: () => ({ sessionId: 'rec-2' }),
      vantor_native_audio_stop_recording: () => ({ sessionId: 'rec-2', lastSequence: 2, leftoverSequence: 2, ...answer }),
    });
    await startRecording();
    let text: string | null = null;
    await act(async () => {
      text = await recorder!.stop();
    });
    expect(text).toBe(expectedText);
    expect(pieces).toEqual(expectedText ? [expectedText] : []);
    expect(recorder!.status).toBe('idle');
    expect(recorder!.error).toBe(expectedError);
  });

  it.each([
    ["the core's own text", () => Promise.reject('Could not open the default microphone: busy'), 'Could not open the default microphone: busy'],
    ['the fallback for a failure without text', () => Promise.reject(''), 'Could not start native microphone recording.'],
    ['the fallback for an answer without a session', () => ({}), 'Could not start native microphone recording.'],
  ])('returns to idle on a failed start with %s', async (_name, answer, expected) => {
    await mount({ vantor_native_audio_start_recording: answer });
    await startRecording();
    expect(recorder!.status).toBe('idle');
    expect(recorder!.error).toBe(expected);
  });

  it('asks for a key before starting without one', async () => {
    await mount({}, { settings: settingsWith({}) });
    await startRecording();
    expect(recorder!.status).toBe('idle');
    expect(recorder!.error).toBe('Paste an OpenRouter key before recording audio.');
    expect(commands()).toEqual([]);
  });

  it('records with the house token and endpoint the resolve function gives', async () => {
    await mount(
      { vantor_native_audio_start_recording: () => ({ sessionId: 'rec-h' }) },
      { settings: settingsWith({ sttProvider: 'qwen/qwen3-asr-flash-2026-02-10' }), resolveHouse: async () => ({ idToken: 'house-token', endpoint: 'https://house.example/v1/audio' }) },
    );
    await startRecording();
    expect(argsOf('vantor_native_audio_start_recording')).toEqual([{ apiKey: 'house-token', model: 'qwen/qwen3-asr-flash-2026-02-10', endpoint: 'https://house.example/v1/audio' }]);
    expect(recorder!.status).toBe('recording');
  });

  it('aborts a session whose start answers after the request was cancelled', async () => {
    const answer = later<{ sessionId: string }>();
    await mount({ vantor_native_audio_start_recording: () => answer.promise, vantor_native_audio_abort_recording: () => null });
    await startRecording();
    expect(recorder!.status).toBe('requesting');
    act(() => recorder!.toggle());
    expect(recorder!.status).toBe('idle');
    await act(async () => {
      answer.resolve({ sessionId: 'late' });
      await settle();
    });
    expect(argsOf('vantor_native_audio_abort_recording')).toEqual([{ sessionId: 'late' }]);
    expect(recorder!.status).toBe('idle');
    expect(shell!.listenerCount(LEVEL)).toBe(0);
  });

  it('aborts the running session on discard and on unmount, ignoring a failing abort', async () => {
    await mount({
      vantor_native_audio_start_recording: () => ({ sessionId: 'rec-d' }),
      vantor_native_audio_abort_recording: () => Promise.reject('Native audio session not found: rec-d'),
    });
    await startRecording();
    act(() => shell!.emit(LEVEL, { sessionId: 'rec-d', level: 0.5 }));
    await act(async () => {
      recorder!.discard();
      await settle();
    });
    expect(recorder!.status).toBe('idle');
    expect(recorder!.level).toBe(0);
    expect(recorder!.error).toBe('');
    expect(shell!.listenerCount(LEVEL)).toBe(0);

    shell!.handle('vantor_native_audio_start_recording', () => ({ sessionId: 'rec-u' }));
    await startRecording();
    await act(async () => {
      page.root.unmount();
      await settle();
    });
    expect(argsOf('vantor_native_audio_abort_recording')).toEqual([{ sessionId: 'rec-d' }, { sessionId: 'rec-u' }]);
  });

  it('answers a discard during transcription with an empty text and drops the late transcript', async () => {
    const answer = later<{ text: string }>();
    await mount({ vantor_native_audio_start_recording: () => ({ sessionId: 'rec-t' }), vantor_native_audio_stop_recording: () => answer.promise });
    await startRecording();
    let text: string | null = null;
    await act(async () => {
      void recorder!.stop().then((value) => (text = value));
      await settle();
    });
    expect(recorder!.status).toBe('transcribing');
    expect(await act(() => recorder!.stop())).toBe('');
    act(() => recorder!.discard());
    await act(async () => {
      answer.resolve({ text: 'too late' });
      await settle();
    });
    expect(text).toBe('');
    expect(pieces).toEqual([]);
    expect(recorder!.status).toBe('idle');
  });

  it('returns to idle with the failure of a stop', async () => {
    await mount({
      vantor_native_audio_start_recording: () => ({ sessionId: 'rec-f' }),
      vantor_native_audio_stop_recording: () => Promise.reject(''),
    });
    await startRecording();
    let text: string | null = null;
    await act(async () => {
      text = await recorder!.stop();
    });
    expect(text).toBe('');
    expect(recorder!.status).toBe('idle');
    expect(recorder!.error).toBe('Could not stop native microphone recording.');
  });
});
