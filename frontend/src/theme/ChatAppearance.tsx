// The chat text scale and chat font providers: read once from local storage,
// written on each change and set as root properties; the zoom keys and the
// application menu's zoom events step the scale.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

import { isDesktopShell } from '../core/bridge';
import { readLocal, writeLocal } from '../core/storage';
import { subscribeCore } from '../core/useCoreEvent';
import {
  alternateFontOf,
  CHAT_FONTS,
  CHAT_SCALES,
  DEFAULT_SCALE,
  FONT_KEY,
  fontOf,
  SCALE_KEY,
  scaleOf,
  stepScale,
  zoomKeyOf,
  type ChatFont,
  type ChatScale,
} from './chatText';

export interface ChatScaleValue {
  currentScale: ChatScale;
  scale: ChatScale['id'];
  setScale(id: string): void;
  zoomIn(): void;
  zoomOut(): void;
  reset(): void;
  scales: readonly ChatScale[];
}

export interface ChatFontValue {
  currentFont: ChatFont;
  font: ChatFont['id'];
  alternateFont: ChatFont;
  setFont(id: string): void;
  toggleFont(): void;
  fonts: readonly ChatFont[];
}

const ScaleContext = createContext<ChatScaleValue | null>(null);
const FontContext = createContext<ChatFontValue | null>(null);

export function useChatScale(): ChatScaleValue {
  const value = useContext(ScaleContext);
  if (!value) throw new Error('useChatScale must be used within ChatScaleProvider');
  return value;
}

export function useChatFont(): ChatFontValue {
  const value = useContext(FontContext);
  if (!value) throw new Error('useChatFont must be used within ChatFontProvider');
  return value;
}

export function ChatScaleProvider({ children }: { children: ReactNode }) {
  const [scale, setScaleId] = useState<ChatScale['id']>(() => scaleOf(readLocal(SCALE_KEY) ?? DEFAULT_SCALE).id);

  const choose = useCallback((id: ChatScale['id']) => {
    writeLocal(SCALE_KEY, id);
    document.documentElement.style.setProperty('--chat-text-scale', String(scaleOf(id).value));
    setScaleId(id);
  }, []);

  const value = useMemo<ChatScaleValue>(
    () => ({
      currentScale: scaleOf(scale),
      scale,
      scales: CHAT_SCALES,
      setScale: (id) => {
        if (CHAT_SCALES.some((s) => s.id === id)) choose(id as ChatScale['id']);
      },
      zoomIn: () => choose(stepScale(scale, 1)),
      zoomOut: () => choose(stepScale(scale, -1)),
      reset: () => choose(DEFAULT_SCALE),
    }),
    [scale, choose],
  );

  useEffect(() => {
    document.documentElement.style.setProperty('--chat-text-scale', String(scaleOf(scale).value));
  }, [scale]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const key = zoomKeyOf(event);
      if (!key) return;
      event.preventDefault();
      if (key === 'in') value.zoomIn();
      else if (key === 'out') value.zoomOut();
      else value.reset();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [value]);

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    const stops = [
      subscribeCore('global', 'vantor://chat-text-zoom-in', () => value.zoomIn()),
      subscribeCore('global', 'vantor://chat-text-zoom-out', () => value.zoomOut()),
      subscribeCore('global', 'vantor://chat-text-zoom-reset', () => value.reset()),
    ];
    return () => stops.forEach((stop) => stop());
  }, [value]);

  return <ScaleContext.Provider value={value}>{children}</ScaleContext.Provider>;
}

export function ChatFontProvider({ children }: { children: ReactNode }) {
  const [font, setFontId] = useState<ChatFont['id']>(() => fontOf(readLocal(FONT_KEY)).id);
  const choose = useCallback((id: ChatFont['id']) => {
    writeLocal(FONT_KEY, id);
    document.documentElement.style.setProperty('--chat-body-font', fontOf(id).value);
    setFontId(id);
  }, []);
  useEffect(() => {
    document.documentElement.style.setProperty('--chat-body-font', fontOf(font).value);
  }, [font]);
  const value = useMemo<ChatFontValue>(
    () => ({
      currentFont: fontOf(font),
      font,
      alternateFont: alternateFontOf(font),
      fonts: CHAT_FONTS,
      setFont: (id) => {
        if (CHAT_FONTS.some((f) => f.id === id)) choose(id as ChatFont['id']);
      },
      toggleFont: () => choose(font === 'sans' ? 'serif' : 'sans'),
    }),
    [font, choose],
  );
  return <FontContext.Provider value={value}>{children}</FontContext.Provider>;
}
