// A browser step's screenshot: the image, its caption and when it deletes.
import { useState } from 'react';

import { localFileUrl } from '../../../../core/bridge';
import { text } from '../../../../feed/feedItem';
import { observationOf, type ToolEvent } from '../../../../turn/tools/toolEvents';
import { isBrowserEvent } from '../../../../turn/tools/toolFaces';

export interface Shot {
  path: string;
  caption: string;
  expiresAtMs: number | null;
}

export function screenshotOf(event: ToolEvent): Shot | null {
  if (!isBrowserEvent(event)) return null;
  const o = observationOf(event);
  const path = text(o.screenshotPath) || text(o.screenshot_path) || text(o.screenshotWorkspacePath) || text(o.screenshot_workspace_path);
  if (!path || !/\.(png|jpe?g|webp|gif)$/i.test(path)) return null;
  const expires = typeof o.screenshotExpiresAtMs === 'number' ? o.screenshotExpiresAtMs : typeof o.screenshot_expires_at_ms === 'number' ? o.screenshot_expires_at_ms : null;
  return { path, caption: text(o.title) || text(o.url) || 'Page screenshot', expiresAtMs: expires };
}

/** The eyebrow above a screenshot: how long until it deletes. */
export function deletionEyebrow(expiresAtMs: number | null, nowMs: number): string {
  if (expiresAtMs === null) return 'Screenshot auto deletes in 48 hours';
  const hours = (expiresAtMs - nowMs) / 3600000;
  if (hours >= 48) return 'Screenshot auto deletes in 48 hours';
  if (hours <= 0) return 'Screenshot deleting soon';
  if (hours <= 1) return 'Screenshot auto deletes within 1 hour';
  return `Screenshot auto deletes in ${Math.ceil(hours)} hours`;
}

export function ScreenshotPreview({ shot }: { shot: Shot }) {
  const [failed, setFailed] = useState(false);
  const src = localFileUrl(shot.path);
  if (!src || failed) return null;
  return (
    <figure className="tool-screenshot">
      <figcaption className="tool-screenshot-eyebrow">{deletionEyebrow(shot.expiresAtMs, Date.now())}</figcaption>
      <img src={src} alt={shot.caption} onError={() => setFailed(true)} />
      <figcaption>{shot.caption}</figcaption>
    </figure>
  );
}
