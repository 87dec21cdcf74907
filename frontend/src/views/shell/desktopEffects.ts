// Window-level effects of the desktop shell: platform classes on the root
// element, the full-screen class, the application menu's events and the
// keyboard shortcuts. Each hook lives while the shell is mounted.
import { useEffect } from 'react';

import { invokeCore } from '../../core/bridge';
import { subscribeCore } from '../../core/useCoreEvent';
import { shortcutFor } from './shortcuts';

export function platformClass(platform: string): string {
  const name = platform.trim().toLowerCase();
  return `native-platform-${name === 'darwin' ? 'macos' : name}`;
}

export function usePlatformClasses(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return undefined;
    const root = document.documentElement;
    const added = new Set<string>(['native-desktop']);
    root.classList.add('native-desktop');
    const hint = `${navigator.userAgent} ${navigator.platform ?? ''}`.toLowerCase();
    if (hint.includes('mac')) {
      root.classList.add('native-platform-macos');
      added.add('native-platform-macos');
    }
    let live = true;
    invokeCore('vantor_desktop_platform').then(
      (platform) => {
        if (!live || typeof platform !== 'string' || !platform.trim()) return;
        for (const name of Array.from(added)) {
          if (name.startsWith('native-platform-')) {
            root.classList.remove(name);
            added.delete(name);
          }
        }
        const name = platformClass(platform);
        root.classList.add(name);
        added.add(name);
      },
      (error) => console.warn('[desktop] platform query failed:', error),
    );
    return () => {
      live = false;
      for (const name of added) root.classList.remove(name);
    };
  }, [enabled]);
}

/** Keeps `native-fullscreen` in step with the window; `onEnter` runs when full screen is entered. */
export function useFullscreenClass(enabled: boolean, onEnter: () => void): void {
  useEffect(() => {
    if (!enabled) return undefined;
    const root = document.documentElement;
    let live = true;
    let wasFull = false;
    const sync = () =>
      (invokeCore('plugin:window|is_fullscreen') as Promise<boolean>).then(
        (full) => {
          if (!live) return;
          const now = full === true;
          root.classList.toggle('native-fullscreen', now);
          if (now && !wasFull) onEnter();
          wasFull = now;
        },
        (error) => {
          if (!live) return;
          root.classList.remove('native-fullscreen');
          console.warn('[desktop] fullscreen state sync failed:', error);
        },
      );
    void sync();
    window.addEventListener('resize', sync);
    return () => {
      live = false;
      window.removeEventListener('resize', sync);
      root.classList.remove('native-fullscreen');
    };
    // onEnter only closes a menu; the subscription need not follow it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled]);
}

export interface MenuEventHandlers {
  openApiKeys(): void;
  openHelpDocs(): void;
  checkForUpdates(): void;
}

function revealDeskFolder(): void {
  invokeCore('vantor_reveal_chat_folder', { chatId: '' }).catch(() => {});
}

export function useMenuEvents(enabled: boolean, handlers: MenuEventHandlers): void {
  useEffect(() => {
    if (!enabled) return undefined;
    const stops = [
      subscribeCore('global', 'vantor://open-api-keys', () => handlers.openApiKeys()),
      subscribeCore('global', 'vantor://open-help-docs', () => handlers.openHelpDocs()),
      subscribeCore('window', 'vantor://reveal-in-finder', () => revealDeskFolder()),
      subscribeCore('global', 'vantor://check-for-updates', () => handlers.checkForUpdates()),
    ];
    return () => stops.forEach((stop) => stop());
    // The handlers are read through a stable object made by the shell.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled]);
}

export function useShortcuts(enabled: boolean, isSplitView: () => boolean): void {
  useEffect(() => {
    if (!enabled) return undefined;
    const onKey = (event: KeyboardEvent) => {
      const action = shortcutFor(event);
      if (!action) return;
      event.preventDefault();
      const ignore = () => {};
      if (action === 'new-side-chat') invokeCore('vantor_side_chat_open').catch(ignore);
      else if (action === 'reveal-desk-folder') revealDeskFolder();
      else if (action === 'new-chat') invokeCore(isSplitView() ? 'vantor_split_new_chat' : 'vantor_desk_new_chat').catch(ignore);
      else if (action === 'open-folder') invokeCore('vantor_open_folder').catch(ignore);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enabled, isSplitView]);
}
