// The landing a phone reaches outside the desktop: it goes straight on to
// the Remote Control phone client, keeping the tunnel it was sent for.
import { useEffect } from 'react';

import './web.css';

const PHONE_CLIENT_PATH = '/remote/';

/** The phone client's address for a landing query: its `tunnel` parameter, nothing else. */
export function mobileLandingTarget(search: string): string {
  const tunnel = new URLSearchParams(search).get('tunnel')?.trim() ?? '';
  return tunnel ? `${PHONE_CLIENT_PATH}?${new URLSearchParams({ tunnel }).toString()}` : PHONE_CLIENT_PATH;
}

const replaceLocation = (address: string) => window.location.replace(address);

/** `navigate` replaces the page's address (the landing stays out of the history). */
export function MobileLanding({ navigate = replaceLocation }: { navigate?: (address: string) => void }) {
  useEffect(() => {
    navigate(mobileLandingTarget(window.location.search));
  }, [navigate]);
  return (
    <main className="mobile-landing">
      <p role="status">Opening Remote Control…</p>
    </main>
  );
}
