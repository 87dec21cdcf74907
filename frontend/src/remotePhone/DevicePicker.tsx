// The desktops registered with the device registry, each opening its tunnel
// view. The list is read again every few seconds while the page is open, so
// a desktop that turns Remote Control on shows up by itself.
import { useCallback, useEffect, useState } from 'react';

import { deviceListUrl, tunnelPageHref } from './brokerAddress';
import { readDesktopList, type RegisteredDesktop } from './desktopRecords';

const REFRESH_MS = 4000;

type Listing = { state: 'loading' } | { state: 'ready'; desktops: RegisteredDesktop[] } | { state: 'failed'; message: string };

export function DevicePicker({ brokerOrigin, pageUrl }: { brokerOrigin: string; pageUrl: string }) {
  const [listing, setListing] = useState<Listing>({ state: 'loading' });

  const load = useCallback(async () => {
    try {
      const response = await fetch(deviceListUrl(brokerOrigin), { cache: 'no-store' });
      if (!response.ok) throw new Error(`The device registry answered ${response.status}.`);
      setListing({ state: 'ready', desktops: readDesktopList(await response.json()) });
    } catch (error) {
      setListing({ state: 'failed', message: error instanceof Error && error.message ? error.message : 'The device registry could not be reached.' });
    }
  }, [brokerOrigin]);

  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), REFRESH_MS);
    return () => clearInterval(timer);
  }, [load]);

  return (
    <section className="rc-picker" data-testid="device-picker">
      <header className="rc-header">
        <div>
          <div className="rc-kicker">Quorvex Remote</div>
          <h1 className="rc-title">Your desktops</h1>
        </div>
        <button type="button" className="rc-ghost" onClick={() => void load()}>
          Refresh
        </button>
      </header>
      {listing.state === 'loading' && <p className="rc-muted" role="status">Looking for desktops…</p>}
      {listing.state === 'failed' && <p className="rc-error" role="alert">{listing.message}</p>}
      {listing.state === 'ready' && listing.desktops.length === 0 && (
        <p className="rc-muted" role="status">
          No desktop is registered yet. Turn on “Allow Remote Control” in the Quorvex desktop app.
        </p>
      )}
      {listing.state === 'ready' && listing.desktops.length > 0 && (
        <ul className="rc-list">
          {listing.desktops.map((desktop) => (
            <li key={desktop.tunnelId}>
              <button
                type="button"
                className="rc-row"
                data-testid="device-row"
                data-tunnel={desktop.tunnelId}
                onClick={() => window.location.assign(tunnelPageHref(pageUrl, desktop.tunnelId))}
              >
                <span className={`rc-dot ${desktop.online ? 'rc-dot-on' : ''}`} aria-hidden="true" />
                <span className="rc-row-main">
                  <span className="rc-row-name">{desktop.name}</span>
                  <span className="rc-row-sub">
                    {desktop.online ? 'Online' : 'Offline'}
                    {desktop.projectCount > 0 ? ` · ${desktop.projectCount} open ${desktop.projectCount === 1 ? 'chat' : 'chats'}` : ''}
                  </span>
                </span>
                <span className="rc-chevron" aria-hidden="true">›</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
