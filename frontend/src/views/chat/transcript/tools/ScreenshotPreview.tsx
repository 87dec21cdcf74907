// A browser step's screenshot: the image, its caption and when it deletes. The capture itself
// lies in the app's own folder, which the page may not read: the window shows the small copy the
// core sends with the step (a JPEG data URL), or a capture saved in a bound folder by its path.
import { useState } from 'react';

import { localFileUrl } from '../../../../core/bridge';
import type { KeysOf } from '../../../../core/pageRecords';
import type { BrowserObservation } from '../../../../core/pageRecords.generated';
import { text } from '../../../../feed/feedItem';
import { observationOf, type ToolEvent } from '../../../../turn/tools/toolEvents';
import { isBrowserEvent } from '../../../../turn/tools/toolFaces';

export interface Shot {
  path: string;
  /** The core's small copy of the capture ("data:image/jpeg;base64,…"), empty when it sent none. */
  preview: string;
  /** Whether the capture lies in a bound folder (the window may read it by its path). */
  inWorkspace: boolean;
  caption: string;
  expiresAtMs: number | null;
}

export function screenshotOf(event: ToolEvent): Shot | null {
  if (!isBrowserEvent(event)) return null;
  const o: KeysOf<BrowserObservation> = observationOf(event);
  const workspacePath = text(o.screenshotWorkspacePath);
  const path = workspacePath || text(o.screenshotPath);
  if (!path || !/\.(png|jpe?g|webp|gif)$/i.test(path)) return null;
  const sent = text(o.screenshotPreview);
  const preview = /^data:image\/jpeg;base64,[A-Za-z0-9+/]+=*$/.test(sent) ? sent : '';
  const expires = typeof o.screenshotExpiresAtMs === 'number' ? o.screenshotExpiresAtMs : null;
  return { path, preview, inWorkspace: workspacePath !== '', caption: text(o.title) || text(o.url) || 'Page screenshot', expiresAtMs: expires };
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
  const src = shot.preview || (shot.inWorkspace ? localFileUrl(shot.path) : '');
  if (!src || failed) return null;
  return (
    <figure className="tool-screenshot">
      <figcaption className="tool-screenshot-eyebrow">{deletionEyebrow(shot.expiresAtMs, Date.now())}</figcaption>
      <img src={src} alt={shot.caption} onError={() => setFailed(true)} />
      <figcaption>{shot.caption}</figcaption>
    </figure>
  );
}
