// The sheet that pairs a phone: the QR code of this desktop's Remote Control
// page and a button that copies the same address.
import { useEffect, useRef, useState } from 'react';

import { failureText } from '../../core/bridge';
import { BrandMark } from '../common/BrandMark';
import { copyText } from '../common/clipboard';
import { Modal } from '../settings/Modal';
import { useThemeId } from '../../workspace/store';
import { pairingAddress, remoteControlAddresses } from '../../remoteControl/addresses';
import { readDeviceIdentity } from '../../remoteControl/deviceRecord';
import { useDesktopGatewayContext } from '../../remoteControl/DesktopGatewayProvider';
import { qrImage } from './qrImage';
import { qrColoursFor } from './qrTheme';
import { pairingLinkLine } from './remoteControlTexts';
import './remoteControl.css';

export const COPIED_SHOWN_MS = 1_400;
export const NO_PAGE_ADDRESS = 'Remote Control has no phone page address configured, so there is nothing to scan yet.';

/** This desktop's tunnel id: the state's, else the stored identity's (created when missing). */
function useTunnelId(): string | null {
  const gateway = useDesktopGatewayContext();
  const [read, setRead] = useState<string | null>(null);
  const known = gateway?.tunnelId ?? null;
  useEffect(() => {
    if (known) return undefined;
    let live = true;
    readDeviceIdentity().then(
      (identity) => live && setRead(identity.tunnelId),
      (reason) => console.warn('[remote-control] Failed to read the device identity:', failureText(reason)),
    );
    return () => {
      live = false;
    };
  }, [known]);
  return known ?? read;
}

export function PairingSheet({ onClose }: { onClose(): void }) {
  const themeId = useThemeId();
  const colours = qrColoursFor(themeId);
  const tunnelId = useTunnelId();
  const gateway = useDesktopGatewayContext();
  const linkLine = gateway ? pairingLinkLine(gateway) : null;
  const { pageUrl } = remoteControlAddresses();
  const address = tunnelId ? pairingAddress(pageUrl, tunnelId) : null;
  const [image, setImage] = useState<{ address: string; data: string } | null>(null);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (!address) return undefined;
    let live = true;
    qrImage(address, colours).then(
      (data) => live && setImage({ address, data }),
      (reason) => console.error('[remote-control] Failed to generate QR code:', failureText(reason)),
    );
    return () => {
      live = false;
    };
  }, [address, colours]);

  useEffect(
    () => () => {
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const copy = () => {
    if (!address) return;
    copyText(address).then(
      () => {
        setCopied(true);
        if (copiedTimer.current) clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_SHOWN_MS);
      },
      (reason) => console.warn('[remote-control] Failed to copy the link:', failureText(reason)),
    );
  };

  const shown = image && image.address === address ? image.data : null;
  return (
    <Modal label="Remote Control" onClose={onClose} className="rc-sheet">
      <div className="rc-sheet-header">
        <span className="rc-sheet-brand">
          <BrandMark size={16} />
          <span className="rc-sheet-word">Quorvex</span>
          <span className="rc-sheet-remote">REMOTE</span>
        </span>
        <button type="button" className="settings-close" title="Close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <h2 className="rc-sheet-heading">Control from your phone.</h2>
      <p className="rc-sheet-line">Scan to open Remote Control. Desk and side chats that are open on this computer show up on your phone.</p>
      {linkLine && (
        <p className="rc-sheet-link-state" role="status" data-testid="remote-control-link-state">
          {linkLine}
        </p>
      )}
      {!pageUrl ? (
        <p className="rc-sheet-missing" role="status">
          {NO_PAGE_ADDRESS}
        </p>
      ) : (
        <>
          <div className="rc-qr-frame" style={{ background: colours.background, borderColor: colours.frame }} data-testid="remote-control-qr">
            {shown ? (
              <>
                <img className="rc-qr-image" src={shown} width={224} height={224} alt="Remote Control QR code" />
                <span className="rc-qr-mark" style={{ background: colours.qrBackground }}>
                  <BrandMark size={36} />
                </span>
              </>
            ) : (
              <span className="rc-qr-waiting">Generating QR</span>
            )}
          </div>
          {address && (
            <button type="button" className="rc-sheet-link" onClick={copy} title="Copy link">
              {copied ? 'Copied link' : address}
            </button>
          )}
        </>
      )}
    </Modal>
  );
}
