// Feedback to the maker: the form's rules and the post to the web service.
import { desktopPlatform } from '../core/bridge';
import { currentVersion } from './version';
import { serviceError } from './webService';

export const FEEDBACK_MAX_LENGTH = 8000;
export const FEEDBACK_MIN_LENGTH = 3;
export const EMAIL_MAX_LENGTH = 320;
export const SENT_NOTICE_MS = 1800;

export interface FeedbackDiagnostics {
  appVersion: string;
  platform: string;
  theme: string;
  origin: 'desktop';
}

export type EmailState = 'empty' | 'invalid' | 'valid';

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The address as it is sent: trimmed and lower-cased. */
export function normalisedEmail(email: string): string {
  return email.trim().toLowerCase();
}

export function emailState(email: string): EmailState {
  const address = normalisedEmail(email);
  if (!address) return 'empty';
  return address.length <= EMAIL_MAX_LENGTH && EMAIL_SHAPE.test(address) ? 'valid' : 'invalid';
}

export function canSendFeedback(message: string, email: string, sending: boolean): boolean {
  return !sending && message.trim().length >= FEEDBACK_MIN_LENGTH && emailState(email) !== 'invalid';
}

export async function feedbackDiagnostics(themeLabel: string): Promise<FeedbackDiagnostics> {
  const [appVersion, platform] = await Promise.all([
    currentVersion().catch(() => 'unknown'),
    desktopPlatform().then(
      (value) => (typeof value === 'string' && value ? value : 'unknown'),
      () => 'unknown',
    ),
  ]);
  return { appVersion, platform, theme: themeLabel || 'unknown', origin: 'desktop' };
}

export interface FeedbackSubmission {
  message: string;
  email: string;
  diagnostics: FeedbackDiagnostics | { origin: 'desktop' };
}

/** Posts the feedback; rejects with the service's error text. */
export async function sendFeedback(base: string, submission: FeedbackSubmission): Promise<void> {
  const email = emailState(submission.email) === 'valid' ? normalisedEmail(submission.email) : '';
  const response = await fetch(`${base}/api/feedback`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify({
      kind: 'feedback',
      message: submission.message.trim().slice(0, FEEDBACK_MAX_LENGTH),
      email,
      diagnostics: submission.diagnostics,
    }),
  });
  if (!response.ok) throw new Error(await serviceError(response, `Feedback failed with ${response.status}`));
}
