// The lifecycle events the page reports to the maker's analytics service:
// "app_opened" and "desktop_first_open" when the app shell starts, and
// "browser_message_sent" from the browser edition. Each passes the throttle,
// is posted as JSON and, on any failure, is logged and dropped; nothing here
// throws into the page.
import { appVersion, desktopPlatform, isDesktopShell } from '../core/bridge';
import { llmSettingsController } from '../llm/LlmProvider';
import { getWorkspaceSnapshot } from '../workspace/store';
import { appFacts, type AppFacts } from './appFacts';
import { analyticsIdentity, type AnalyticsIdentity } from './identity';
import { analyticsEventAddress } from './serviceAddress';
import { APP_OPENED_EVENT, FIRST_OPEN_EVENT, markFirstOpenRecorded, passThrottle, utcDay } from './throttle';

export const BROWSER_MESSAGE_SENT_EVENT = 'browser_message_sent';
export const NOT_RECORDED = '[analytics] lifecycle event not recorded:';

export interface AnalyticsEventBody {
  eventType: string;
  clientCreatedAt: string;
  day: string;
  identity: AnalyticsIdentity;
  app: AppFacts;
}

async function shellFacts() {
  const desktop = isDesktopShell();
  if (!desktop) return { desktop, platform: null, version: null };
  const platform = await desktopPlatform().then(
    (answer) => (typeof answer === 'string' && answer ? answer : null),
    () => null,
  );
  return { desktop, platform, version: await appVersion() };
}

async function postEvent(address: string, body: AnalyticsEventBody): Promise<void> {
  const response = await fetch(address, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    keepalive: true,
  });
  if (response.ok) return;
  let reason = '';
  try {
    const answer = (await response.json()) as { error?: unknown };
    if (typeof answer?.error === 'string') reason = answer.error;
  } catch {
    // No JSON body: the status says it.
  }
  throw new Error(reason || `Analytics failed with ${response.status}`);
}

// A first open whose send has not settled: a second start meanwhile does not send it again.
let firstOpenInFlight = false;

/** Sends one event unless the throttle holds it back (or `force`); true when the service took it. */
export async function sendAnalyticsEvent(eventType: string, options: { force?: boolean } = {}): Promise<boolean> {
  try {
    const address = analyticsEventAddress();
    if (!address) return false;
    const identity = analyticsIdentity(llmSettingsController().get().openRouterApiKey ?? '');
    const installId = identity.anonymousInstallId;
    const now = Date.now();
    if (!options.force) {
      if (!installId) return false;
      if (eventType === FIRST_OPEN_EVENT && firstOpenInFlight) return false;
      if (!passThrottle(eventType, installId, now)) return false;
    }
    if (eventType === FIRST_OPEN_EVENT) firstOpenInFlight = true;
    try {
      const app = appFacts(getWorkspaceSnapshot(), await shellFacts());
      const at = new Date(now);
      await postEvent(address, { eventType, clientCreatedAt: at.toISOString(), day: utcDay(now), identity, app });
      if (eventType === FIRST_OPEN_EVENT) markFirstOpenRecorded(Date.now());
      return true;
    } finally {
      if (eventType === FIRST_OPEN_EVENT) firstOpenInFlight = false;
    }
  } catch (error) {
    console.warn(NOT_RECORDED, error);
    return false;
  }
}

/** The events of an app shell start; the first open only in the desktop. */
export async function sendStartEvents(): Promise<void> {
  await sendAnalyticsEvent(APP_OPENED_EVENT);
  if (isDesktopShell()) await sendAnalyticsEvent(FIRST_OPEN_EVENT);
}

/** For the browser edition's chat runtime: a message was sent (once a day per install). */
export function recordBrowserMessageSent(): void {
  void sendAnalyticsEvent(BROWSER_MESSAGE_SENT_EVENT);
}
