// The completed-turn sound in the real window: each of the five sounds the settings menu offers is
// served by the app (no 404) and loads as audio when previewed, and once the sound is switched on a
// finished turn plays the chosen one, turn after turn.
import { describe, expect, it } from 'vitest';

import type { RunningApp } from './harness/app';
import { connectEndpoint, openFolder, send, waitForSettledReply } from './harness/chatSteps';
import { textReply } from './harness/scriptedProvider';
import { chatSuite } from './harness/suite';
import { waitFor } from './harness/webdriver';

const suite = chatSuite('notes', { 'README.md': '# Notes\n' }, ['scripted-coder']);

// The sounds by the menu's labels, with their files and about how long each lasts (seconds).
const SOUNDS = [
  { label: 'Airplane Ding', file: '/sounds/airplane-ding.mp3', seconds: 1.6 },
  { label: 'Terminal Ding Dong', file: '/sounds/terminal-ding-dong.mp3', seconds: 1.7 },
  { label: 'Staccato', file: '/sounds/staccato.mp3', seconds: 0.5 },
  { label: 'Soft Chime', file: '/sounds/soft-chime.mp3', seconds: 1.9 },
  { label: 'Laser', file: '/sounds/alien-laser.mp3', seconds: 0.6 },
];

interface PlayedSound {
  src: string;
  readyState: number;
  error: number | null;
  duration: number;
}

// Every audio element the page makes from now on, and every file it fetches with the answer's
// status, are kept in lists the test reads: the sound is played from an element that is never put
// into the document, from the blob address of the clip read by fetch().
async function watchAudio(app: RunningApp) {
  await app.session.execute(`
    if (!window.__madeAudio) {
      window.__madeAudio = [];
      window.__fetched = [];
      const Made = window.Audio;
      window.Audio = function (src) {
        const audio = new Made(src);
        window.__madeAudio.push(audio);
        return audio;
      };
      const read = window.fetch;
      window.fetch = function (address, init) {
        const answer = read.call(this, address, init);
        answer.then((r) => window.__fetched.push({ address: String(address), status: r.status }), () => window.__fetched.push({ address: String(address), status: -1 }));
        return answer;
      };
    }`);
}

const madeAudio = (app: RunningApp) =>
  app.session.execute<PlayedSound[]>(
    `return window.__madeAudio.map((a) => ({ src: a.src, readyState: a.readyState, error: a.error ? a.error.code : null, duration: a.duration }));`,
  );

const fetchedSounds = (app: RunningApp) =>
  app.session.execute<{ address: string; status: number }[]>(`return window.__fetched.filter((f) => f.address.includes('/sounds/'));`);

/** The `index`th sound made (from 0) once it has loaded its data or failed. */
async function loadedSound(app: RunningApp, index: number): Promise<PlayedSound> {
  return waitFor(`sound ${index} loaded`, async () => {
    const sound = (await madeAudio(app))[index];
    return sound && (sound.error !== null || sound.readyState >= 2) ? sound : null;
  });
}

function expectLoaded(sound: PlayedSound, expected: (typeof SOUNDS)[number]) {
  expect(sound.error).toBeNull();
  expect(sound.readyState).toBeGreaterThanOrEqual(2); // HAVE_CURRENT_DATA: its data decoded
  // The sounds' lengths tell them apart.
  expect(Math.abs(sound.duration - expected.seconds)).toBeLessThan(0.04);
}

async function openSettings(app: RunningApp) {
  const session = app.session;
  if (!(await session.execute<boolean>(`return !!document.querySelector('.settings-menu');`))) {
    await session.click(await waitFor('the settings cog', () => session.find('button.settings-cog')));
  }
  await waitFor('the settings menu', () => session.find('.settings-menu'));
}

describe('the completed-turn sound', () => {
  it('serves and loads each sound, and plays the chosen one when a turn finishes', { timeout: 180000 }, async () => {
    const app = await suite.start();
    const { folder, provider } = suite;
    const session = app.session;
    await openFolder(app, folder, 'notes');
    await connectEndpoint(app, provider, 'scripted-coder');

    // The files are in the app's own asset table.
    for (const sound of SOUNDS) {
      const answer = await session.executeAsync<{ status: number; type: string; bytes: number }>(
        `const done = arguments[arguments.length - 1];
         fetch(arguments[0]).then(async (r) => done({ status: r.status, type: r.headers.get('Content-Type') ?? '', bytes: (await r.arrayBuffer()).byteLength }),
                                  (e) => done({ status: -1, type: String(e), bytes: 0 }));`,
        sound.file,
      );
      expect(answer, sound.file).toMatchObject({ status: 200, type: 'audio/mpeg' });
      expect(answer.bytes).toBeGreaterThan(1000);
    }

    await watchAudio(app);
    await openSettings(app);
    const toggle = await waitFor('the sound switch', () => session.find('button[aria-label="Enable completed turn sound"]'));
    await session.click(toggle);
    await waitFor('the sound on', () => session.find('button[aria-label="Disable completed turn sound"][aria-checked="true"]'));

    // Preview plays the chosen sound; each of the five loads.
    const labels = await session.execute<string[]>(`return [...document.querySelectorAll('.settings-menu select[aria-label=Sound] option')].map((o) => o.textContent);`);
    expect(labels).toEqual([...SOUNDS.map((sound) => sound.label), 'Custom…']);
    for (const [index, sound] of SOUNDS.entries()) {
      await session.execute(
        `const select = document.querySelector('.settings-menu select[aria-label=Sound]');
         const option = [...select.options].find((o) => o.textContent === arguments[0]);
         Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, option.value);
         select.dispatchEvent(new Event('change', { bubbles: true }));`,
        sound.label,
      );
      await waitFor(`${sound.label} chosen`, () =>
        session.execute<boolean>(`const s = document.querySelector('.settings-menu select[aria-label=Sound]'); return s.options[s.selectedIndex].textContent === arguments[0];`, sound.label),
      );
      await session.click((await session.findByText('.settings-menu button', 'Preview'))!);
      expectLoaded(await loadedSound(app, index), sound);
      expect((await fetchedSounds(app)).at(-1)).toEqual({ address: sound.file, status: 200 });
    }
    await app.screenshot('done-chime-01-settings-sound-on');

    // The last one chosen (Laser) plays when a turn finishes, each turn.
    // Escape closes the menu; the chat takes the next turns.
    await session.execute(`document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
    for (const [turn, reply] of ['First done.', 'Second done.'].entries()) {
      const before = (await madeAudio(app)).length;
      provider.enqueue(textReply(reply, { pieces: 3, pauseMs: 50 }));
      await send(app, `Turn ${turn + 1}`);
      await waitForSettledReply(app, reply);
      expectLoaded(await loadedSound(app, before), SOUNDS[4]);
    }
    // Each clip was read once, and never refused.
    expect(await fetchedSounds(app)).toEqual(SOUNDS.map((sound) => ({ address: sound.file, status: 200 })));
    await app.screenshot('done-chime-02-turns-finished');
  });
});
