// The pairing code's colours by theme id: dark modules are the same in every
// theme; the light modules, the frame and the sheet behind it follow the theme.
// An unknown theme takes the "dark" entry.

export interface QrColours {
  background: string;
  qrForeground: string;
  qrBackground: string;
  frame: string;
}

const FOREGROUND = '#111111';

const QR_COLOURS: Readonly<Record<string, QrColours>> = {
  dark: { background: '#0b0b0a', qrForeground: FOREGROUND, qrBackground: '#d8d4cc', frame: '#60ce74' },
  light: { background: '#ffffff', qrForeground: FOREGROUND, qrBackground: '#edeff2', frame: '#3763e0' },
  'editorial-light': { background: '#f6f4ee', qrForeground: FOREGROUND, qrBackground: '#edeff2', frame: '#3763e0' },
  'canvas-light': { background: '#faf8f4', qrForeground: FOREGROUND, qrBackground: '#edeff2', frame: '#3763e0' },
};

export function qrColoursFor(themeId: string): QrColours {
  return QR_COLOURS[themeId] ?? QR_COLOURS.dark;
}
