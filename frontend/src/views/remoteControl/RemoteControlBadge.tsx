// The workspace header's sign that Remote Control is on.
import { useDesktopGatewayContext } from '../../remoteControl/DesktopGatewayProvider';
import { badgeText, badgeTitle, linkState } from './remoteControlTexts';
import './remoteControl.css';

export function RemoteControlBadge() {
  const gateway = useDesktopGatewayContext();
  if (!gateway?.enabled) return null;
  return (
    <span className="rc-badge" data-status={linkState(gateway)} data-testid="remote-control-badge" title={badgeTitle(gateway.tunnelId, gateway.error)}>
      {badgeText(gateway)}
    </span>
  );
}
