// Dictation in the real window: the core records a file-backed microphone
// (ALSA reading a FIFO fed at real-time pace with espeak-ng speech), cuts the
// recording at a pause, has each piece transcribed by a local stand-in of
// OpenRouter's transcription endpoint while recording goes on, and the
// composer receives the joined transcript when the user stops. A piece that
// cannot be transcribed is named above the box while the rest is kept.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { appBinary, startApp, type RunningApp } from './harness/app';
import { openFolder } from './harness/chatSteps';
import { startFileMicrophone, type FileMicrophone } from './harness/fileMicrophone';
import { appSuite } from './harness/suite';
import { startTranscriptionServer, wavFormat, type TranscriptionServer } from './harness/transcriptionServer';
import { waitFor } from './harness/webdriver';

const STAND_IN_KEY = 'sk-or-v1-e2e-stand-in';
const suite = appSuite('dictation', { 'README.md': '# Dictation\n' }, { removeHome: true });
let microphone: FileMicrophone;
let transcriber: TranscriptionServer;

beforeAll(async () => {
  microphone = startFileMicrophone(join(suite.home.root, 'microphone'));
  transcriber = await startTranscriptionServer();
});

afterAll(async () => {
  microphone?.close();
  await transcriber?.close();
});

const draft = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('[data-testid=composer-input]')?.value ?? '';`);
const stage = (app: RunningApp) =>
  app.session.execute<{ caption: string; level: number; time: string } | null>(
    `const stage = document.querySelector('[data-testid=voice-stage]');
     if (!stage) return null;
     return { caption: stage.querySelector('.voice-caption').textContent.trim(), level: Number(stage.dataset.level ?? 'NaN'),
              time: stage.querySelector('.voice-time')?.textContent ?? '' };`,
  );
const micError = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('.composer-mic-error')?.textContent.trim() ?? '';`);
const clickMic = async (app: RunningApp) => app.session.click(await waitFor('the mic button', () => app.session.find('button.composer-mic')));

/** Chooses the transcription model in the key menu, as a person does. */
async function chooseTranscriptionModel(app: RunningApp, label: string) {
  const session = app.session;
  await session.click(await waitFor('the model picker', () => session.find('[data-testid=model-picker]'), 20000));
  await session.click((await waitFor('the API keys link', () => session.findByText('.model-picker-menu button', 'API keys')))!);
  const choice = await waitFor('the transcription model', () =>
    session.execute<unknown>(`return Array.from(document.querySelectorAll('.settings-choice')).find((e) => e.firstElementChild?.textContent === arguments[0]) ?? null;`, label),
  );
  await session.click(choice as never);
  await waitFor('the model chosen', () =>
    session.execute<boolean>(`return Array.from(document.querySelectorAll('.settings-choice[aria-pressed=true]')).some((e) => e.firstElementChild?.textContent === arguments[0]);`, label),
  );
  await app.screenshot('dictation-01-transcription-model');
  await session.click(await session.find('.api-keys-dialog .settings-close'));
  await waitFor('the dialog closed', async () => (await session.findAll('.api-keys-dialog')).length === 0);
}

/** Starts recording and waits for the stage to listen. */
async function startDictation(app: RunningApp) {
  await clickMic(app);
  await waitFor('the voice stage listening', async () => (await stage(app))?.caption === 'Listening', 20000);
}

/** Speaks `text`, then waits until the recording was cut at the pause after it and that piece reached the endpoint. */
async function sayAndPause(text: string, requestsBefore: number) {
  microphone.say(text);
  await waitFor('the piece cut at the pause', async () => transcriber.requests.length > requestsBefore, 30000);
}

/** Speaks the last words, stops shortly after, and waits for the stage to go. */
async function sayAndStop(app: RunningApp, text: string) {
  microphone.say(text, 300);
  await microphone.drained();
  await clickMic(app);
  await waitFor('the recording stopped', async () => (await stage(app)) === null, 60000);
}

describe('dictation through the core', () => {
  it('records the microphone, shows its level, transcribes each piece and puts the joined text in the composer', { timeout: 240000 }, async () => {
    const app = await startApp(suite.home, appBinary, {
      ...microphone.env,
      QUORVEX_OPENROUTER_URL: transcriber.openRouterUrl,
      // The cut after a minute of speech comes after 3 s, the forced one after 5.5 s.
      QUORVEX_AUDIO_TIME_SCALE: '0.05',
    });
    suite.app = app;
    await openFolder(app, suite.folder, 'dictation');
    await chooseTranscriptionModel(app, 'Whisper');

    transcriber.enqueue({ text: ' Hello from the file microphone. ' });
    transcriber.enqueue({ text: 'This is the second sentence.' });
    await startDictation(app);
    microphone.say('Hello from the file microphone.');
    const loud = await waitFor('the level moving', async () => {
      const shown = await stage(app);
      return shown && shown.level > 0.02 ? shown : null;
    }, 20000);
    expect(loud.caption).toBe('Listening');
    await app.screenshot('dictation-02-listening');
    await waitFor('the piece cut at the pause', async () => transcriber.requests.length >= 1, 30000);
    expect((await stage(app))?.time).toMatch(/^\d+:\d\d$/);
    await sayAndStop(app, 'This is the second sentence.');
    await waitFor('the transcript in the composer', async () => (await draft(app)) === 'Hello from the file microphone. This is the second sentence.', 30000);
    expect(await micError(app)).toBe('');
    await app.screenshot('dictation-03-transcript');

    expect(transcriber.requests.length).toBeGreaterThanOrEqual(2);
    for (const request of transcriber.requests) {
      expect(request).toMatchObject({ authorization: `Bearer ${STAND_IN_KEY}`, model: 'openai/whisper-1', format: 'wav' });
      expect(wavFormat(request.audio)).toMatchObject({ riff: 'RIFF/WAVE', rate: 16000, channels: 1, bits: 16 });
      expect(wavFormat(request.audio).dataBytes).toBe(request.audio.length - 44);
    }
    // The first piece holds the whole first sentence: more than a second of audio.
    expect(wavFormat(transcriber.requests[0].audio).dataBytes).toBeGreaterThan(32000);

    // A second dictation whose first piece the endpoint refuses: the rest is kept, the failure named.
    const before = transcriber.requests.length;
    transcriber.enqueue({ status: 503, body: { error: { message: 'Upstream is busy' } } });
    transcriber.enqueue({ text: 'Kept after the failure.' });
    await startDictation(app);
    await sayAndPause('This part is refused.', before);
    await sayAndStop(app, 'Kept after the failure.');
    await waitFor('the kept text', async () => (await draft(app)).endsWith('second sentence. Kept after the failure.'), 30000);
    expect(await micError(app)).toBe('Part of the recording could not be transcribed: Upstream is busy');
    await app.screenshot('dictation-04-partial-transcript');
  });
});
