// The strip at the top of the chat surface: an install under way, a manual check's outcome, or an
// update the user can take (with the reason its package was refused, when it was). Nothing shows
// when there is nothing to say.
import type { ReactNode } from 'react';

import { useDesktopUpdates } from './desktopUpdatesContext';
import './updateStrip.css';

type Tone = 'installing' | 'checking' | 'current' | 'required' | 'recommended';

function Strip({ tone, eyebrow, spinner, children }: { tone: Tone; eyebrow: string; spinner?: boolean; children: ReactNode }) {
  return (
    <div className="update-strip" data-tone={tone} role="status" aria-live="polite">
      <span className="update-strip-eyebrow">
        {spinner && <span className="spinner" aria-hidden="true" />}
        {eyebrow}
      </span>
      {children}
    </div>
  );
}

/** "Not installed: <the updater's reason>." */
function refusalText(reason: string): string {
  const trimmed = reason.trim();
  return `Not installed: ${trimmed}${/[.!?]$/.test(trimmed) ? '' : '.'}`;
}

export function UpdateStrip() {
  const updates = useDesktopUpdates();
  if (!updates.enabled) return null;
  const { verdict, installingVersion, manualStatus, manualVersion, refusal } = updates;
  const update = verdict && verdict.level !== 'none' ? verdict : null;

  if (installingVersion) {
    return (
      <Strip tone="installing" eyebrow="Updating" spinner>
        <span className="update-strip-text">Almost there — Quorvex {installingVersion} will restart when ready.</span>
      </Strip>
    );
  }
  if (!update && manualStatus === 'checking') {
    return (
      <Strip tone="checking" eyebrow="Updates" spinner>
        <span className="update-strip-text">Checking for updates…</span>
      </Strip>
    );
  }
  if (!update && manualStatus === 'failed') {
    return (
      <Strip tone="checking" eyebrow="Updates">
        <span className="update-strip-text">Couldn't reach the update service.</span>
        <span className="update-strip-second">Try again in a moment.</span>
        <button type="button" className="update-strip-dismiss" data-drag-region="false" onClick={updates.dismiss}>
          Dismiss
        </button>
      </Strip>
    );
  }
  if (!update && manualStatus === 'current') {
    return (
      <Strip tone="current" eyebrow="Updates">
        <span className="update-strip-text">You're up to date.</span>
        <span className="update-strip-second">Quorvex {manualVersion}</span>
      </Strip>
    );
  }
  if (!update) return null;
  return (
    <div className="update-strip" data-tone={update.level} role="status" aria-live="polite">
      <button type="button" className="update-strip-button" data-drag-region="false" onClick={updates.updateNow}>
        <span className="update-strip-eyebrow">Update</span>
        <span className="update-strip-text">Quorvex {update.targetVersion} is available.</span>
        <span className="update-strip-second">
          {refusal ? refusalText(refusal) : update.autoUpdateFailed ? 'Fresh build is ready when you are.' : update.message}
        </span>
        <span className="update-strip-action">Update now</span>
      </button>
    </div>
  );
}
