// The sound played when an assistant turn finishes: which clip, how loud, and
// one clock for the whole page so feeds that end together play it once.

export interface ChimeClip {
  id: string;
  label: string;
  file: string;
}

export const CHIME_CLIPS: readonly ChimeClip[] = [
  { id: 'airplane-ding', label: 'Airplane Ding', file: '/sounds/airplane-ding.mp3' },
  { id: 'terminal-ding-dong', label: 'Terminal Ding Dong', file: '/sounds/terminal-ding-dong.mp3' },
  { id: 'staccato', label: 'Staccato', file: '/sounds/staccato.mp3' },
  { id: 'soft-chime', label: 'Soft Chime', file: '/sounds/soft-chime.mp3' },
  { id: 'alien-laser', label: 'Laser', file: '/sounds/alien-laser.mp3' },
];

export const CHIME_GUARD_MS = 250;

/** The chime's fields of the LLM settings record. */
export interface ChimeSettings {
  doneChimeEnabled?: unknown;
  doneChimeId?: unknown;
  doneChimeVolume?: unknown;
  doneChimeCustomDataUrl?: unknown;
}

let settingsSource: () => ChimeSettings = () => ({});

/** The LLM settings register where the chime's settings are read. */
export function setChimeSettingsSource(source: (() => ChimeSettings) | null): void {
  settingsSource = source ?? (() => ({}));
}

/** The chime's settings as the registered source reads them now; none before one is registered. */
export function currentChimeSettings(): ChimeSettings {
  return settingsSource();
}

export function chimeIdOf(id: unknown): string {
  return id === 'custom' || CHIME_CLIPS.some((clip) => clip.id === id) ? (id as string) : CHIME_CLIPS[0].id;
}

/** 0..1; a value that is not a number reads as 0.6 (text holding a number counts). */
export function chimeVolumeOf(volume: unknown): number {
  const value = typeof volume === 'string' && volume.trim() !== '' ? Number(volume) : volume;
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0.6;
  return Math.min(1, Math.max(0, value));
}

/** The address to play: the stored data URL for "custom" (else the first clip), a known clip's file, else the first clip. */
export function chimeSource(settings: ChimeSettings): string {
  const id = chimeIdOf(settings.doneChimeId);
  if (id === 'custom') {
    const url = typeof settings.doneChimeCustomDataUrl === 'string' ? settings.doneChimeCustomDataUrl : '';
    return url || CHIME_CLIPS[0].file;
  }
  return CHIME_CLIPS.find((clip) => clip.id === id)?.file ?? CHIME_CLIPS[0].file;
}

let lastPlayed = -Infinity;

// WebKitGTK's media player reads only http(s) and blob addresses, not the app's own scheme that
// serves the page and its files; fetch() reads that scheme. So a built-in clip is fetched once and
// played from a blob address, here and in the browser edition alike.
const clipAddresses = new Map<string, Promise<string>>();

function playableAddress(source: string): Promise<string> {
  if (!source.startsWith('/')) return Promise.resolve(source); // a custom sound's data URL
  let address = clipAddresses.get(source);
  if (!address) {
    address = fetch(source)
      .then((response) => {
        if (!response.ok) throw new Error(`${source}: HTTP ${response.status}`);
        return response.blob();
      })
      .then((blob) => URL.createObjectURL(blob));
    // A failed fetch is tried again at the next play.
    address.catch(() => clipAddresses.delete(source));
    clipAddresses.set(source, address);
  }
  return address;
}

// An element that has played keeps its media player (in WebKitGTK a whole decoding pipeline, some
// megabytes) until the collector finds it unreachable, which for a page that allocates little can be
// many turns later. So each sound lets go of the one before it: at once when that one has finished
// (or never started), else when it ends.
let lastSound: HTMLAudioElement | null = null;

function release(audio: HTMLAudioElement): void {
  audio.removeAttribute('src');
  try {
    audio.load();
  } catch {
    // No media support here: nothing holds a player.
  }
}

function releaseWhenDone(audio: HTMLAudioElement): void {
  if (audio.ended || audio.paused || audio.error) {
    release(audio);
    return;
  }
  const done = () => {
    audio.removeEventListener('ended', done);
    audio.removeEventListener('error', done);
    release(audio);
  };
  audio.addEventListener('ended', done);
  audio.addEventListener('error', done);
}

function playAt(address: string, volume: number): void {
  try {
    const audio = new Audio(address);
    audio.volume = volume;
    if (lastSound) releaseWhenDone(lastSound);
    lastSound = audio;
    const started = audio.play();
    if (started && typeof started.catch === 'function') started.catch(() => {});
  } catch {
    // No audio here: nothing to play.
  }
}

/** Plays the completed-turn sound unless it is off or played less than 250 ms ago; `force` plays it even when off (previews). */
export function playChime(settings: ChimeSettings, options: { force?: boolean; now?: number } = {}): boolean {
  if (!options.force && settings.doneChimeEnabled !== true) return false;
  const now = options.now ?? Date.now();
  if (!options.force && now - lastPlayed < CHIME_GUARD_MS) return false;
  if (!options.force) lastPlayed = now;
  const volume = chimeVolumeOf(settings.doneChimeVolume);
  playableAddress(chimeSource(settings)).then(
    (address) => playAt(address, volume),
    () => {}, // the clip could not be read: nothing to play
  );
  return true;
}

/** Whether a feed's new observation ends a turn: the same chat was generating and no longer is. */
export function turnFinished(previous: { generating: boolean; chatId: string } | null, next: { generating: boolean; chatId: string }): boolean {
  return previous !== null && previous.chatId === next.chatId && previous.generating && !next.generating;
}

export function resetChimeClockForTests(): void {
  lastPlayed = -Infinity;
  lastSound = null;
  clipAddresses.clear();
}
