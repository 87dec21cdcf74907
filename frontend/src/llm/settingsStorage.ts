// The window's own storage of the settings parts: the tab's part in session
// storage, the global part in local storage; a full or denied storage is let be.
// The global part is read as the page reads any stored value (readLocal of
// core/storage); its write is the settings' own.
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
// The global part's write also drops the old version key, only once the part is stored.
export function writeLocalText(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
    window.localStorage.removeItem(LEGACY_VERSION_KEY);
  } catch {
    // Storage full or denied.
  }
}
