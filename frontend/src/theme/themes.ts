// The themes that can be chosen, in cycling order, with the colour the native
// window's background takes; retired ids read as their successors and any
// other unknown id as the default.

export interface ThemeRecord {
  id: string;
  label: string;
  colorScheme: 'dark' | 'light';
  windowColor: string;
}

export const THEMES: readonly ThemeRecord[] = [
  { id: 'flexoki', label: 'Flexoki', colorScheme: 'dark', windowColor: '#101113' },
  { id: 'dark', label: 'Dark', colorScheme: 'dark', windowColor: '#0b0b0a' },
  { id: 'flexoki-inverted', label: 'Flexoki Inverted', colorScheme: 'dark', windowColor: '#101113' },
  { id: 'dimmed-prism', label: 'Prism', colorScheme: 'dark', windowColor: '#121820' },
  { id: 'noir-dark', label: 'Noir', colorScheme: 'dark', windowColor: '#140f18' },
  { id: 'ember-dark', label: 'Ember', colorScheme: 'dark', windowColor: '#1a1614' },
  { id: 'terminal-dark', label: 'Terminal', colorScheme: 'dark', windowColor: '#050805' },
  { id: 'signal-wire', label: 'Signal Wire', colorScheme: 'dark', windowColor: '#0c1220' },
  { id: 'dreamscape-dark', label: 'Dreamscape', colorScheme: 'dark', windowColor: '#080810' },
  { id: 'editorial-light', label: 'Editorial', colorScheme: 'light', windowColor: '#f6f4ee' },
  { id: 'canvas-light', label: 'Canvas', colorScheme: 'light', windowColor: '#faf8f4' },
  { id: 'light', label: 'Light', colorScheme: 'light', windowColor: '#ffffff' },
];

export const DEFAULT_THEME_ID = 'flexoki';
export const THEME_STORAGE_KEY = 'vantor-theme';
export const FALLBACK_WINDOW_COLOR = '#0b0b0a';

const RETIRED: Readonly<Record<string, string>> = { 'facet-light': 'editorial-light', 'cubist-dark': 'dreamscape-dark' };

export const THEME_IDS: readonly string[] = THEMES.map((theme) => theme.id);
export const RETIRED_THEME_IDS: readonly string[] = Object.keys(RETIRED);

/** The theme id a stored or given id stands for. */
export function resolveThemeId(id: unknown): string {
  const value = typeof id === 'string' ? id.trim() : '';
  if (RETIRED[value]) return RETIRED[value];
  return THEME_IDS.includes(value) ? value : DEFAULT_THEME_ID;
}

export function themeMeta(id: unknown): ThemeRecord {
  const resolved = resolveThemeId(id);
  return THEMES.find((theme) => theme.id === resolved)!;
}

/** The theme after `current` in the cycle (the first after the last; an unknown one counts as the default). */
export function nextThemeId(current: unknown): string {
  const at = THEME_IDS.indexOf(resolveThemeId(current));
  return THEME_IDS[(at + 1) % THEME_IDS.length];
}

export function windowColorOf(id: unknown): string {
  return themeMeta(id).windowColor || FALLBACK_WINDOW_COLOR;
}

export type ThemeTransitionStyle = 'wipe' | 'fade' | 'snap' | 'iris';

export function transitionStyleOf(stored: unknown): ThemeTransitionStyle {
  return stored === 'fade' || stored === 'snap' || stored === 'iris' ? stored : 'wipe';
}

/** The cycle button's title and accessible name. */
export function themeButtonTexts(label: string | null | undefined): { title: string; ariaLabel: string } {
  const known = (label ?? '').trim();
  return { title: `Cycle themes (${known})`, ariaLabel: `Cycle themes, currently ${known || 'theme'}` };
}
