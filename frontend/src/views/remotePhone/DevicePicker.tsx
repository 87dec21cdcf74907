// The desktops registered with the device registry, each opening its tunnel
// view. The list is read again every few seconds while the page is open, so
// a desktop that turns Remote Control on shows up by itself.
import { useCallback, useEffect, useState } from 'react';

import { deviceListUrl, tunnelPageHref } from '../../tunnel/brokerAddress';
import { readDesktopList, type RegisteredDesktop } from '../../tunnel/desktopRecords';
import { readRegistryAnswer } from '../../remotePhone/registryAnswer';

const REFRESH_MS = 4000;

type Listing = { state: 'loading' } | { state: 'ready'; desktops: RegisteredDesktop[] } | { state: 'failed'; message: string };

export function DevicePicker({ brokerOrigin, pageUrl }: { brokerOrigin: string; pageUrl: string }) {
  const [listing, setListing] = useState<Listing>({ state: 'loading' });

  const load = useCallback(async () => {
    try {
      const response = await fetch(deviceListUrl(brokerOrigin), { cache: 'no-store' });
      setListing({ state: 'ready', desktops: readDesktopList(await readRegistryAnswer(response)) });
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
    <section className="rcp-picker" data-testid="device-picker">
      <header className="rcp-header">
        <div>
          <div className="rcp-kicker">Quorvex Remote</div>
          <h1 className="rcp-title">Your desktops</h1>
        </div>
        <button type="button" className="rcp-ghost" onClick={() => void load()}>
          Refresh
        </button>
      </header>
      {listing.state === 'loading' && <p className="rcp-muted" role="status">Looking for desktops…</p>}
      {listing.state === 'failed' && <p className="rcp-error" role="alert">{listing.message}</p>}
      {listing.state === 'ready' && listing.desktops.length === 0 && (
        <p className="rcp-muted" role="status">
          No desktop is registered yet. Turn on “Allow Remote Control” in the Quorvex desktop app.
        </p>
      )}
      {listing.state === 'ready' && listing.desktops.length > 0 && (
        <ul className="rcp-list">
          {listing.desktops.map((desktop) => (
            <li key={desktop.tunnelId}>
              <button
                type="button"
                className="rcp-row"
                data-testid="device-row"
                data-tunnel={desktop.tunnelId}
                onClick={() => window.location.assign(tunnelPageHref(pageUrl, desktop.tunnelId))}
              >
                <span className={`rcp-dot ${desktop.online ? 'rcp-dot-on' : ''}`} aria-hidden="true" />
                <span className="rcp-row-main">
                  <span className="rcp-row-name">{desktop.name}</span>
                  <span className="rcp-row-sub">
                    {desktop.online ? 'Online' : 'Offline'}
                    {desktop.projectCount > 0 ? ` · ${desktop.projectCount} open ${desktop.projectCount === 1 ? 'chat' : 'chats'}` : ''}
                  </span>
                </span>
                <span className="rcp-chevron" aria-hidden="true">›</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
