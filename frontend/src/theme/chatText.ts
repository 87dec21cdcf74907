// The chat text scale and the chat body font: their steps, how a stored id
// reads, and the zoom keys.

export interface ChatScale {
  id: 'compact' | 'comfortable' | 'spacious';
  name: string;
  value: number;
}

export const CHAT_SCALES: readonly ChatScale[] = [
  { id: 'compact', name: 'Compact', value: 0.82 },
  { id: 'comfortable', name: 'Comfortable', value: 0.9 },
  { id: 'spacious', name: 'Spacious', value: 1 },
];

export const SCALE_KEY = 'vantor-chat-text-scale';
export const FONT_KEY = 'vantor-chat-body-font';
export const DEFAULT_SCALE: ChatScale['id'] = 'comfortable';

export function scaleOf(id: unknown): ChatScale {
  return CHAT_SCALES.find((scale) => scale.id === id) ?? CHAT_SCALES[1];
}

/** One step towards spacious (+1) or compact (−1), stopping at the ends. */
export function stepScale(id: ChatScale['id'], direction: 1 | -1): ChatScale['id'] {
  const at = CHAT_SCALES.findIndex((scale) => scale.id === id);
  const next = Math.min(CHAT_SCALES.length - 1, Math.max(0, (at < 0 ? 1 : at) + direction));
  return CHAT_SCALES[next].id;
}

export interface ChatFont {
  id: 'sans' | 'serif';
  name: string;
  value: string;
  menuLabel: string;
}

export const CHAT_FONTS: readonly ChatFont[] = [
  { id: 'sans', name: 'Geist', value: 'var(--font-chat-sans)', menuLabel: 'Use Sans (Geist)' },
  { id: 'serif', name: 'Spectral', value: 'var(--font-chat-serif)', menuLabel: 'Use Serif (Spectral)' },
];

export function fontOf(id: unknown): ChatFont {
  return CHAT_FONTS.find((font) => font.id === id) ?? CHAT_FONTS[0];
}

export function alternateFontOf(id: ChatFont['id']): ChatFont {
  return id === 'sans' ? CHAT_FONTS[1] : CHAT_FONTS[0];
}

export type ZoomKey = 'in' | 'out' | 'reset';

/** Ctrl or Cmd with "+"/"=" zooms in, "-"/"_" zooms out, "0" resets. */
export function zoomKeyOf(event: { key: string; ctrlKey: boolean; metaKey: boolean }): ZoomKey | null {
  if (!event.ctrlKey && !event.metaKey) return null;
  if (event.key === '+' || event.key === '=') return 'in';
  if (event.key === '-' || event.key === '_') return 'out';
  if (event.key === '0') return 'reset';
  return null;
}

/** The modifier label of the menus' shortcuts: "Ctrl" on Windows and Linux, "⌘" elsewhere. */
export function modifierLabel(platform: string): string {
  const name = platform.trim().toLowerCase();
  if (name.includes('darwin') || name.includes('mac')) return '⌘';
  return name.startsWith('win') || name.includes('windows') || name.includes('linux') ? 'Ctrl' : '⌘';
}
