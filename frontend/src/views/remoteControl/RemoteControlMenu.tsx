// Remote Control's part of the header menu: the entry that opens the pairing
// sheet and, below it, the "Allow Remote Control" switch row.
import { useDesktopGatewayContext } from '../../remoteControl/DesktopGatewayProvider';
import { switchTooltip, switchWord } from './remoteControlTexts';
import './remoteControl.css';

export function RemoteControlMenu({ onOpenPairing }: { onOpenPairing(): void }) {
  const gateway = useDesktopGatewayContext();
  if (!gateway) return null;
  const word = switchWord(gateway);
  return (
    <div className="rc-menu" data-testid="remote-control-menu">
      <button type="button" role="menuitem" className="brand-menu-item" onClick={onOpenPairing}>
        <span>RemoteControl</span>
      </button>
      <label className="rc-switch-row" title={switchTooltip(gateway)} data-testid="remote-control-switch">
        <span className="rc-switch-text">
          <span>Allow Remote Control</span>
          <span className="brand-menu-second">Broker CLI relay for this desktop app.</span>
        </span>
        <span className="rc-switch-word" data-state={word}>
          {word}
        </span>
        <input
          type="checkbox"
          className="rc-switch-box"
          checked={gateway.enabled}
          disabled={gateway.loading}
          aria-label="Allow Remote Control"
          onChange={(event) => void gateway.setEnabled(event.target.checked).catch(() => {})}
        />
      </label>
      {gateway.error && (
        <p className="rc-switch-error" role="alert">
          {gateway.error}
        </p>
      )}
    </div>
  );
}
