// The window's own storage of the settings parts: the tab's part in session
// storage, the global part in local storage; a full or denied storage is let be.
import { LEGACY_VERSION_KEY } from './settingsRecord';

export function readSession(key: string): string | null {
  try {
    return window.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}
export function writeSession(key: string, value: string): void {
  try {
    window.sessionStorage.setItem(key, value);
  } catch {
    // Storage full or denied.
  }
}
export function readLocalText(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}
export function writeLocalText(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
    window.localStorage.removeItem(LEGACY_VERSION_KEY);
  } catch {
    // Storage full or denied.
  }
}
