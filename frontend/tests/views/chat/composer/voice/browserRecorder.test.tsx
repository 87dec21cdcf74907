import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { defaultSettings } from '../../../../../src/llm/settingsRecord';
import { useVoiceRecorder } from '../../../../../src/views/chat/composer/voice/useVoiceRecorder';
import { settle } from '../../../../support/scriptedShell';
import { testRoot } from '../../../../support/testRoot';

// The browser's own microphone and recorder, as the page meets them: a stream of tracks, and a
// recorder that hands over what it recorded when it stops (nothing was said, so an empty blob).
class Track {
  stopped = false;
  stop() {
    this.stopped = true;
  }
}

class Recorder {
  static made: Recorder[] = [];
  static isTypeSupported = (type: string) => type === 'audio/webm';
  state: 'inactive' | 'recording' = 'inactive';
  mimeType: string;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(
    readonly stream: unknown,
    options?: { mimeType?: string },
  ) {
    this.mimeType = options?.mimeType ?? '';
    Recorder.made.push(this);
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob([]) });
    this.onstop?.();
  }
}

const streamOf = (tracks: Track[]) => ({ getTracks: () => tracks }) as unknown as MediaStream;

let recorder: ReturnType<typeof useVoiceRecorder> | null = null;
const settings = { ...defaultSettings(), openRouterApiKey: 'or-key', sttProvider: 'openai/whisper-1' };

const page = testRoot({
  after: () => {
    recorder = null;
  },
});

function Page() {
  recorder = useVoiceRecorder({ settings, unavailableMessage: '', onTranscript: () => {} });
  return null;
}

const realDevices = Object.getOwnPropertyDescriptor(navigator, 'mediaDevices');
function grantWith(getUserMedia: (() => Promise<MediaStream>) | undefined) {
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: getUserMedia ? { getUserMedia } : undefined });
}

beforeEach(() => {
  Recorder.made = [];
  (globalThis as { MediaRecorder?: unknown }).MediaRecorder = Recorder;
});

afterEach(() => {
  delete (globalThis as { MediaRecorder?: unknown }).MediaRecorder;
  if (realDevices) Object.defineProperty(navigator, 'mediaDevices', realDevices);
  else delete (navigator as { mediaDevices?: unknown }).mediaDevices;
});

async function start() {
  act(() => page.root.render(<Page />));
  await act(async () => {
    void recorder!.start();
    await settle();
  });
}

describe('useVoiceRecorder in the browser', () => {
  it.each([
    ['no microphone interface', undefined, 'Audio recording is not supported in this environment.'],
    ['no microphone', () => Promise.reject(Object.assign(new Error(''), { name: 'NotFoundError' })), 'No microphone was found on this device.'],
    ['a refusal outside the shell', () => Promise.reject({ name: 'NotAllowedError' }), 'Could not access the microphone.'],
    ['a failure of its own', () => Promise.reject(new Error('Device busy')), 'Device busy'],
  ])('says why it cannot record with %s', async (_name, getUserMedia, message) => {
    grantWith(getUserMedia);
    await start();
    expect(recorder!.status).toBe('idle');
    expect(recorder!.error).toBe(message);
    expect(recorder!.stream).toBeNull();
  });

  it('records the granted microphone in a chunk and releases it at stop', async () => {
    const track = new Track();
    const media = streamOf([track]);
    grantWith(() => Promise.resolve(media));
    await start();
    expect(recorder!.status).toBe('recording');
    expect(recorder!.nativePath).toBe(false);
    expect(recorder!.stream).toBe(media);
    expect(Recorder.made.map((made) => [made.mimeType, made.state])).toEqual([['audio/webm', 'recording']]);
    let text: string | null = null;
    await act(async () => {
      void recorder!.stop().then((given) => {
        text = given;
      });
      await settle();
    });
    expect(text).toBe('');
    expect(recorder!.status).toBe('idle');
    expect(recorder!.seconds).toBe(0);
    expect(recorder!.stream).toBeNull();
    expect(track.stopped).toBe(true);
    expect(Recorder.made).toHaveLength(1);
  });

  it('stops a microphone granted after the request was discarded', async () => {
    const track = new Track();
    let grant!: (media: MediaStream) => void;
    grantWith(() => new Promise<MediaStream>((resolve) => (grant = resolve)));
    await start();
    expect(recorder!.status).toBe('requesting');
    act(() => recorder!.toggle());
    expect(recorder!.status).toBe('idle');
    await act(async () => {
      grant(streamOf([track]));
      await settle();
    });
    expect(track.stopped).toBe(true);
    expect(recorder!.status).toBe('idle');
    expect(recorder!.stream).toBeNull();
    expect(Recorder.made).toHaveLength(0);
  });
});
