// The workspace header's sign that Remote Control is on.
import { useDesktopGatewayContext } from '../DesktopGatewayProvider';
import { badgeText, badgeTitle } from './remoteControlTexts';
import './remoteControl.css';

export function RemoteControlBadge() {
  const gateway = useDesktopGatewayContext();
  if (!gateway?.enabled) return null;
  return (
    <span className="rc-badge" data-status={gateway.status} data-testid="remote-control-badge" title={badgeTitle(gateway.tunnelId)}>
      {badgeText(gateway.status)}
    </span>
  );
}
