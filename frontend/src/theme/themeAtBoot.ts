// The theme the boot script put on the root element stays; once the page has
// drawn its first frame the root is shown (the boot paint hid it).
import { DEFAULT_THEME } from '../workspace/defaults';

export function revealAfterFirstFrame(root: HTMLElement = document.documentElement): void {
  const reveal = () => root.classList.remove('theme-preload');
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(reveal);
  else reveal();
}

/** Puts the theme's class on the root, taking off a previous theme class. */
export function applyThemeClass(theme: string, previous: string | null, root: HTMLElement = document.documentElement): void {
  const next = /^[A-Za-z0-9_-]+$/.test(theme) ? theme : DEFAULT_THEME;
  if (previous && previous !== next) root.classList.remove(previous);
  root.classList.add(next);
}
