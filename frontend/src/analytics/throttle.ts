// How often a lifecycle event may be sent, by marks in local storage: the
// first open once ever (marked after a successful send), "app_opened" at most
// every 30 minutes, any other event once a day (UTC). An unusable storage
// lets the event through.
export const FIRST_OPEN_KEY = 'vantor:analytics-desktop-first-open-recorded';
export const FIRST_OPEN_EVENT = 'desktop_first_open';
export const APP_OPENED_EVENT = 'app_opened';
export const APP_OPENED_GAP_MS = 30 * 60 * 1000;

/** The UTC day of `now`, "YYYY-MM-DD". */
export const utcDay = (now: number): string => new Date(now).toISOString().slice(0, 10);

export const lifecycleMarkKey = (day: string, eventType: string, installId: string): string =>
  `vantor:analytics-lifecycle:${day}:${eventType}:${installId}`;

function readMark(key: string): number | null {
  const text = window.localStorage.getItem(key);
  if (text === null) return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/** Whether `eventType` may be sent now; passing writes today's mark. */
export function passThrottle(eventType: string, installId: string, now: number): boolean {
  try {
    if (eventType === FIRST_OPEN_EVENT && window.localStorage.getItem(FIRST_OPEN_KEY) !== null) return false;
    const key = lifecycleMarkKey(utcDay(now), eventType, installId);
    const last = readMark(key);
    if (eventType === APP_OPENED_EVENT && last !== null && now - last < APP_OPENED_GAP_MS) return false;
    if (eventType !== APP_OPENED_EVENT && eventType !== FIRST_OPEN_EVENT && last !== null) return false;
    window.localStorage.setItem(key, String(now));
  } catch {
    // Storage unusable: the event goes out.
  }
  return true;
}

export function markFirstOpenRecorded(now: number): void {
  try {
    window.localStorage.setItem(FIRST_OPEN_KEY, String(now));
  } catch {
    // Not kept: the next start sends it again.
  }
}
