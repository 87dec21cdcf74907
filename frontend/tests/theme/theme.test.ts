import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createThemeActions } from '../../src/workspace/actions/themeActions';
import { defaultWorkspaceState, storedTheme } from '../../src/workspace/defaults';
import { chimeIdOf, chimeSource, chimeVolumeOf, playChime, resetChimeClockForTests, turnFinished } from '../../src/theme/chime';
import { alternateFontOf, modifierLabel, scaleOf, stepScale, zoomKeyOf } from '../../src/theme/chatText';
import { changeTheme, setThemeClass } from '../../src/theme/themeAtBoot';
import { nextThemeId, resolveThemeId, themeButtonTexts, themeMeta, transitionStyleOf, windowColorOf } from '../../src/theme/themes';
import type { WorkspaceState } from '../../src/workspace/types';

beforeEach(() => localStorage.clear());

describe('themes', () => {
  it.each([
    ['facet-light', 'editorial-light'],
    ['cubist-dark', 'dreamscape-dark'],
    ['neon', 'flexoki'],
    ['', 'flexoki'],
    [undefined, 'flexoki'],
    ['signal-wire', 'signal-wire'],
  ])('%j reads as %j', (id, expected) => expect(resolveThemeId(id)).toBe(expected));

  it.each([
    ['flexoki', 'dark'],
    ['light', 'flexoki'],
    ['neon', 'dark'],
    ['dreamscape-dark', 'editorial-light'],
  ])('after %j comes %j', (id, expected) => expect(nextThemeId(id)).toBe(expected));

  it('has a label, a scheme and a window colour per theme', () => {
    expect(themeMeta('editorial-light')).toMatchObject({ label: 'Editorial', colorScheme: 'light' });
    expect(windowColorOf('noir-dark')).toBe('#140f18');
    expect(themeButtonTexts('Dark')).toEqual({ title: 'Cycle themes (Dark)', ariaLabel: 'Cycle themes, currently Dark' });
    expect(themeButtonTexts('').ariaLabel).toBe('Cycle themes, currently theme');
  });

  it.each([
    ['fade', 'fade'],
    ['snap', 'snap'],
    ['iris', 'iris'],
    ['slide', 'wipe'],
    [null, 'wipe'],
  ])('transition style %j is %j', (stored, expected) => expect(transitionStyleOf(stored)).toBe(expected));

  it('a stored retired theme opens as its successor and is stored back resolved on the next change', () => {
    localStorage.setItem('vantor-theme', 'facet-light');
    expect(storedTheme()).toBe('editorial-light');
    let state: WorkspaceState = defaultWorkspaceState();
    const actions = createThemeActions({
      getState: () => state,
      setState: (update) => {
        state = { ...state, ...(typeof update === 'function' ? update(state) : update) } as WorkspaceState;
      },
      replaceState: (next) => {
        state = next;
      },
      subscribe: () => () => undefined,
    });
    actions.toggleTheme();
    expect(state.theme).toBe('canvas-light');
    actions.setTheme('cubist-dark');
    expect(localStorage.getItem('vantor-theme')).toBe('dreamscape-dark');
  });

  it('puts exactly one theme class on the root, taking off light, warm and retired ids', () => {
    const root = document.createElement('div');
    root.className = 'facet-light light warm keep';
    setThemeClass('noir-dark', root);
    expect(Array.from(root.classList).sort()).toEqual(['keep', 'noir-dark']);
  });

  it('a snap change applies the class and leaves no transition marks', async () => {
    localStorage.setItem('vantor-theme-transition', 'snap');
    const root = document.createElement('div');
    root.className = 'flexoki theme-preload';
    await changeTheme('dark', root);
    expect(Array.from(root.classList)).toEqual(['dark']);
    expect(document.getElementById('theme-transition-overlay')).toBeNull();
  });
});

describe('chat text', () => {
  it.each([
    ['spacious', 1, 'spacious'],
    ['compact', -1, 'compact'],
    ['comfortable', 1, 'spacious'],
    ['comfortable', -1, 'compact'],
  ] as const)('%s stepped %i is %s', (id, direction, expected) => expect(stepScale(id, direction)).toBe(expected));

  it.each([
    ['compact', 0.82],
    ['huge', 0.9],
    [null, 0.9],
  ])('scale %j is %f', (id, value) => expect(scaleOf(id).value).toBe(value));

  it.each([
    [{ key: '=', ctrlKey: true, metaKey: false }, 'in'],
    [{ key: '+', ctrlKey: false, metaKey: true }, 'in'],
    [{ key: '_', ctrlKey: true, metaKey: false }, 'out'],
    [{ key: '0', ctrlKey: true, metaKey: false }, 'reset'],
    [{ key: '0', ctrlKey: false, metaKey: false }, null],
  ])('zoom key %j', (event, expected) => expect(zoomKeyOf(event)).toBe(expected));

  it('names the other font and the platform modifier', () => {
    expect(alternateFontOf('sans').menuLabel).toBe('Use Serif (Spectral)');
    expect([modifierLabel('linux'), modifierLabel('Win32'), modifierLabel('darwin')]).toEqual(['Ctrl', 'Ctrl', '⌘']);
  });
});

describe('completed turn sound', () => {
  const played: { src: string; volume: number }[] = [];
  const fetched: string[] = [];
  const made: (EventTarget & { src: string; loads: number; ended: boolean; paused: boolean })[] = [];
  let answerStatus = 200;
  const createObjectURL = URL.createObjectURL;
  beforeEach(() => {
    played.length = 0;
    fetched.length = 0;
    made.length = 0;
    answerStatus = 200;
    resetChimeClockForTests();
    vi.stubGlobal('fetch', (address: string) => {
      fetched.push(address);
      return Promise.resolve({ ok: answerStatus === 200, status: answerStatus, blob: () => Promise.resolve(new Blob([address])) });
    });
    URL.createObjectURL = () => `blob:clip-${fetched.length}`;
    vi.stubGlobal(
      'Audio',
      class extends EventTarget {
        volume = 1;
        loads = 0;
        ended = false;
        paused = true;
        error = null;
        constructor(public src: string) {
          super();
          made.push(this);
        }
        removeAttribute(name: string) {
          if (name === 'src') this.src = '';
        }
        load() {
          this.loads += 1;
        }
        play() {
          this.paused = false;
          played.push({ src: this.src, volume: this.volume });
          return Promise.resolve();
        }
      },
    );
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    URL.createObjectURL = createObjectURL;
  });

  it.each([
    ['0.5', 0.5],
    [3, 1],
    [-1, 0],
    ['loud', 0.6],
    [undefined, 0.6],
  ])('volume %j plays at %f', (volume, expected) => expect(chimeVolumeOf(volume)).toBe(expected));

  it.each([
    [{ doneChimeId: 'staccato' }, '/sounds/staccato.mp3'],
    [{ doneChimeId: 'bell' }, '/sounds/airplane-ding.mp3'],
    [{ doneChimeId: 'custom' }, '/sounds/airplane-ding.mp3'],
    [{ doneChimeId: 'custom', doneChimeCustomDataUrl: 'data:audio/wav;base64,AA' }, 'data:audio/wav;base64,AA'],
  ])('settings %j play %s', (settings, expected) => expect(chimeSource(settings)).toBe(expected));

  it('plays once for two feeds ending within 250 ms, and not when switched off', async () => {
    expect(chimeIdOf('x')).toBe('airplane-ding');
    expect(playChime({ doneChimeEnabled: false }, { now: 1000 })).toBe(false);
    expect(playChime({ doneChimeEnabled: true }, { now: 1000 })).toBe(true);
    expect(playChime({ doneChimeEnabled: true }, { now: 1100 })).toBe(false);
    expect(playChime({ doneChimeEnabled: true }, { now: 1300 })).toBe(true);
    await vi.waitFor(() => expect(played).toHaveLength(2));
    // The clip is read once and played from its blob address.
    expect(fetched).toEqual(['/sounds/airplane-ding.mp3']);
    expect(played.map((one) => one.src)).toEqual(['blob:clip-1', 'blob:clip-1']);
  });

  it('plays a custom sound at once, and nothing of a clip that could not be read until it can', async () => {
    playChime({ doneChimeId: 'custom', doneChimeCustomDataUrl: 'data:audio/wav;base64,AA', doneChimeVolume: 0.3 }, { force: true });
    await vi.waitFor(() => expect(played).toEqual([{ src: 'data:audio/wav;base64,AA', volume: 0.3 }]));
    expect(fetched).toEqual([]);

    answerStatus = 404;
    playChime({ doneChimeId: 'staccato' }, { force: true });
    await vi.waitFor(() => expect(fetched).toEqual(['/sounds/staccato.mp3']));
    await new Promise((resolve) => setTimeout(resolve, 0)); // after every step of the refused read
    expect(played).toHaveLength(1);
    answerStatus = 200;
    playChime({ doneChimeId: 'staccato' }, { force: true });
    await vi.waitFor(() => expect(played.at(-1)).toEqual({ src: 'blob:clip-2', volume: 0.6 }));
  });

  it('lets go of each played sound once the next one plays, and of one still playing when it ends', async () => {
    const state = () => made.map((audio) => [audio.src, audio.loads]);
    playChime({ doneChimeId: 'custom', doneChimeCustomDataUrl: 'data:audio/wav;base64,AA' }, { force: true });
    await vi.waitFor(() => expect(made).toHaveLength(1));
    // The first sound ends; it keeps its player until another sound plays.
    Object.assign(made[0], { ended: true, paused: true });
    made[0].dispatchEvent(new Event('ended'));
    expect(state()).toEqual([['data:audio/wav;base64,AA', 0]]);

    playChime({ doneChimeId: 'custom', doneChimeCustomDataUrl: 'data:audio/wav;base64,BB' }, { force: true });
    await vi.waitFor(() => expect(made).toHaveLength(2));
    // No source and loaded again: the element holds no media player.
    expect(state()).toEqual([
      ['', 1],
      ['data:audio/wav;base64,BB', 0],
    ]);

    // The second is still playing when the third comes: it plays to its end and then lets go.
    playChime({ doneChimeId: 'staccato' }, { force: true });
    await vi.waitFor(() => expect(made).toHaveLength(3));
    expect(state().slice(1)).toEqual([
      ['data:audio/wav;base64,BB', 0],
      ['blob:clip-1', 0],
    ]);
    made[1].dispatchEvent(new Event('ended'));
    made[1].dispatchEvent(new Event('error'));
    expect(state()).toEqual([
      ['', 1],
      ['', 1],
      ['blob:clip-1', 0],
    ]);
  });

  it.each([
    [{ generating: true, chatId: 'a' }, { generating: false, chatId: 'a' }, true],
    [{ generating: true, chatId: 'a' }, { generating: false, chatId: 'b' }, false],
    [{ generating: false, chatId: 'a' }, { generating: false, chatId: 'a' }, false],
    [null, { generating: false, chatId: 'a' }, false],
  ])('from %j to %j a turn finished: %s', (previous, next, expected) => expect(turnFinished(previous, next)).toBe(expected));
});
