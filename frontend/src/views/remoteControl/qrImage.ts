// The pairing address as a QR code: a PNG data address 224 pixels wide with a
// two-module margin and the highest error correction, so the mark laid over
// its centre leaves it readable. The encoder loads with the first code drawn.

import type { QrColours } from './qrTheme';

export const QR_WIDTH = 224;

export async function qrImage(address: string, colours: QrColours): Promise<string> {
  const { default: QRCode } = await import('qrcode');
  return QRCode.toDataURL(address, {
    type: 'image/png',
    width: QR_WIDTH,
    margin: 2,
    errorCorrectionLevel: 'H',
    color: { dark: colours.qrForeground, light: colours.qrBackground },
  });
}
