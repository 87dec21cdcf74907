// The completed-turn sound: played when a shown chat stops generating, at most once per 250 ms.
import { DONE_CHIMES } from '../llm/speechTables';
import type { LlmSettings } from '../llm/types';

let lastPlay = -Infinity;

export function chimeSource(settings: Pick<LlmSettings, 'doneChimeId' | 'doneChimeCustomDataUrl'>): string {
  const first = `/sounds/${DONE_CHIMES[0].id}.mp3`;
  if (settings.doneChimeId === 'custom') return settings.doneChimeCustomDataUrl || first;
  const row = DONE_CHIMES.find((c) => c.id === settings.doneChimeId) ?? DONE_CHIMES[0];
  return `/sounds/${row.id}.mp3`;
}

const volumeOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0.6);

/** Plays the sound now, whether it is switched on or not (the menu's preview). */
export function previewChime(settings: Pick<LlmSettings, 'doneChimeId' | 'doneChimeCustomDataUrl' | 'doneChimeVolume'>, volume = settings.doneChimeVolume): void {
  try {
    const audio = new Audio(chimeSource(settings));
    audio.volume = volumeOf(volume);
    void audio.play()?.catch(() => {});
  } catch {
    // Playback failures are ignored.
  }
}

export function playCompletedTurnSound(settings: LlmSettings, now = Date.now()): boolean {
  if (!settings.doneChimeEnabled) return false;
  if (now - lastPlay < 250) return false;
  lastPlay = now;
  previewChime(settings);
  return true;
}
