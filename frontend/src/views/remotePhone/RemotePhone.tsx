// The Remote Control page a phone opens: the device picker without a
// `tunnel` parameter, the tunnel view of that desktop with one.
import { brokerOriginFor, tunnelIdOf } from '../../tunnel/brokerAddress';
import { DevicePicker } from './DevicePicker';
import { TunnelView } from './TunnelView';
import './remotePhone.css';

export function RemotePhone({ view }: { view: 'picker' | 'tunnel' }) {
  const pageUrl = window.location.href;
  const brokerOrigin = brokerOriginFor(pageUrl);
  const tunnelId = tunnelIdOf(pageUrl);
  return (
    <main className="rcp-phone" data-testid="remote-phone">
      {brokerOrigin === null ? (
        <PhoneNotice title="Remote Control" line="The broker address in this link is not a web address." />
      ) : view === 'tunnel' && tunnelId ? (
        <TunnelView brokerOrigin={brokerOrigin} tunnelId={tunnelId} />
      ) : (
        <DevicePicker brokerOrigin={brokerOrigin} pageUrl={pageUrl} />
      )}
    </main>
  );
}

export function PhoneNotice({ title, line }: { title: string; line: string }) {
  return (
    <section className="rcp-notice">
      <h1 className="rcp-title">{title}</h1>
      <p role="status">{line}</p>
    </section>
  );
}
