// Applying the theme class to the root element: the first time directly (the
// boot script already painted the stored theme), every later change with the
// stored transition style; and the native window's background in step.
import { invokeCore, isDesktopShell } from '../core/bridge';
import { readLocal } from '../core/storage';
import { RETIRED_THEME_IDS, resolveThemeId, THEME_IDS, transitionStyleOf, windowColorOf } from './themes';

export const TRANSITION_KEY = 'vantor-theme-transition';
const OVERLAY_ID = 'theme-transition-overlay';

export function revealAfterFirstFrame(root: HTMLElement = document.documentElement): void {
  const reveal = () => root.classList.remove('theme-preload');
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(reveal);
  else reveal();
}

/** Takes off "light", "warm" and every theme class (retired ones too), then puts on the resolved id. */
export function setThemeClass(theme: string, root: HTMLElement = document.documentElement): string {
  const id = resolveThemeId(theme);
  root.classList.remove('light', 'warm', ...THEME_IDS, ...RETIRED_THEME_IDS);
  root.classList.add(id);
  return id;
}

const frame = () =>
  new Promise<void>((resolve) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => resolve()) : setTimeout(resolve, 16)));
const twoFrames = async () => {
  await frame();
  await frame();
};
const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function overlayElement(): HTMLElement {
  let overlay = document.getElementById(OVERLAY_ID);
  if (!overlay) {
    overlay = document.createElement('div');
    overlay.id = OVERLAY_ID;
    overlay.className = 'theme-transition-overlay';
    overlay.setAttribute('aria-hidden', 'true');
    document.body.appendChild(overlay);
  }
  return overlay;
}

function resetOverlay(): void {
  const overlay = document.getElementById(OVERLAY_ID);
  if (!overlay) return;
  overlay.className = 'theme-transition-overlay';
  overlay.removeAttribute('style');
}

function bodyBackground(root: HTMLElement): string {
  return getComputedStyle(root).getPropertyValue('--c-body-bg').trim() || '#020202';
}

/** Runs one keyframe animation and waits for its end, or `cap` ms at most. */
async function animate(element: HTMLElement, keyframes: Keyframe[], duration: number, easing: string, cap: number): Promise<void> {
  if (typeof element.animate !== 'function') return;
  const animation = element.animate(keyframes, { duration, easing, fill: 'forwards' });
  await Promise.race([animation.finished.then(() => undefined, () => undefined), delay(cap)]);
}

async function runTransition(id: string, root: HTMLElement): Promise<void> {
  const style = transitionStyleOf(readLocal(TRANSITION_KEY));
  if (style === 'snap') {
    setThemeClass(id, root);
    await twoFrames();
    return;
  }
  if (style === 'fade') {
    root.dataset.themeTransition = 'fade';
    await delay(100);
    setThemeClass(id, root);
    await twoFrames();
    delete root.dataset.themeTransition;
    await delay(120);
    return;
  }
  const overlay = overlayElement();
  overlay.style.background = bodyBackground(root);
  if (style === 'iris') overlay.style.clipPath = 'circle(0% at 50% 42%)';
  else overlay.style.transform = 'translateX(100%)';
  overlay.style.visibility = 'visible';
  if (style === 'iris') {
    const shape = (size: string) => ({ clipPath: `circle(${size} at 50% 42%)` });
    await animate(overlay, [shape('0%'), shape('150%')], 150, 'ease-in', 200);
    setThemeClass(id, root);
    await twoFrames();
    overlay.style.background = bodyBackground(root);
    await animate(overlay, [shape('150%'), shape('0%')], 180, 'ease-out', 240);
    return;
  }
  await animate(overlay, [{ transform: 'translateX(100%)' }, { transform: 'translateX(0)' }], 130, 'ease-in', 180);
  setThemeClass(id, root);
  await twoFrames();
  overlay.style.background = bodyBackground(root);
  await animate(overlay, [{ transform: 'translateX(0)' }, { transform: 'translateX(-100%)' }], 170, 'ease-out', 220);
}

function finish(root: HTMLElement): void {
  root.classList.remove('theme-transitioning', 'theme-preload');
  delete root.dataset.themeTransition;
  resetOverlay();
}

/** Changes the theme with the stored transition; the class always ends up applied. */
export async function changeTheme(theme: string, root: HTMLElement = document.documentElement): Promise<void> {
  const id = resolveThemeId(theme);
  root.classList.add('theme-transitioning');
  try {
    await runTransition(id, root);
  } catch (error) {
    console.warn('[theme] transition failed:', error);
    setThemeClass(id, root);
  } finally {
    finish(root);
  }
}

/** Sets the native window's background to the theme's window colour (desktop only). */
export function syncWindowBackground(theme: string): void {
  if (!isDesktopShell()) return;
  invokeCore('vantor_set_window_background', { hex: windowColorOf(theme) }).catch((error) =>
    console.warn('[desktop] window background sync failed:', error),
  );
}

/**
 * Puts the theme's class on the root. The first application (no previous
 * theme) sets it directly and shows the page after two frames; later ones run
 * the transition.
 */
export function applyThemeClass(theme: string, previous: string | null, root: HTMLElement = document.documentElement): void {
  syncWindowBackground(theme);
  if (previous === null) {
    setThemeClass(theme, root);
    void twoFrames().then(() => root.classList.remove('theme-preload'));
    return;
  }
  if (resolveThemeId(previous) === resolveThemeId(theme) && root.classList.contains(resolveThemeId(theme))) return;
  void changeTheme(theme, root);
}
