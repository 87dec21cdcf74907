// The app root: picks the surface for the page's address and device.
import { Suspense, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { lazyPart, lazyPartInPlace } from './core/lazyPart';

import { isDesktopShell } from './core/bridge';
import { SideChatRoomsProvider } from './chat/SideChatRoomsProvider';
import { roomRunSource } from './roduzazed/roomRun';
import { AppShell } from './views/shell/AppShell';
import { TerminalJailNotice } from './views/shell/TerminalJailNotice';
import { DesktopGatewayProvider } from './remoteControl/DesktopGatewayProvider';
import { ChatFontProvider, ChatScaleProvider } from './theme/ChatAppearance';
import { isPhoneDevice, pickSurface } from './views/shell/surfaces';
import { applyThemeClass, revealAfterFirstFrame } from './theme/themeAtBoot';
import { useThemeId } from './workspace/store';
import { useWindowInstruments } from './analytics/useWindowInstruments';
import { BrowserRuntimeSlot } from './turn/browser/BrowserRuntimeSlot';

// The phone's Remote Control page and the web pages load only where they show; the browser edition's chat runtime
// loads once its shell is drawn (src/turn/browser/BrowserRuntimeSlot.tsx).
const RemotePhone = lazyPart(() => import('./views/remotePhone/RemotePhone').then((module) => ({ default: module.RemotePhone })));
const PrivacyPage = lazyPart(() => import('./views/web/PrivacyPage').then((module) => ({ default: module.PrivacyPage })));
const MobileLanding = lazyPart(() => import('./views/web/MobileLanding').then((module) => ({ default: module.MobileLanding })));
// The desktop window's listeners are asked for with the first render and start once loaded; the browser
// edition's watch of the job events is asked for with its chat runtime, after the first paint.
const DesktopListeners = lazyPartInPlace(() => import('./views/shell/DesktopListeners').then((module) => ({ default: module.DesktopListeners })));
const RoduzazedRunWatch = lazyPartInPlace(() => import('./views/roduzazed/run/RoduzazedRunWatch').then((module) => ({ default: module.RoduzazedRunWatch })));

function usePhone(): boolean {
  const read = () =>
    isPhoneDevice(
      window.innerWidth,
      navigator.userAgent,
      typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse) and (hover: none)').matches,
    );
  const [phone, setPhone] = useState(read);
  useEffect(() => {
    const update = () => setPhone(read());
    const media = typeof window.matchMedia === 'function' ? window.matchMedia('(pointer: coarse) and (hover: none)') : null;
    window.addEventListener('resize', update);
    window.addEventListener('orientationchange', update);
    media?.addEventListener?.('change', update);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('orientationchange', update);
      media?.removeEventListener?.('change', update);
    };
  }, []);
  return phone;
}

function useThemeAtBoot() {
  const theme = useThemeId();
  const applied = useRef<string | null>(null);
  // With the commit (layout effects): the page is shown from the frame after its first commit, which React
  // may draw before that commit's passive effects run.
  useLayoutEffect(() => {
    applyThemeClass(theme, applied.current);
    applied.current = theme;
  }, [theme]);
  useLayoutEffect(() => revealAfterFirstFrame(), []);
}

export function App() {
  return (
    <SideChatRoomsProvider enabled={isDesktopShell()} runs={roomRunSource}>
      <ChatScaleProvider>
        <ChatFontProvider>
          <SurfaceSelector />
        </ChatFontProvider>
      </ChatScaleProvider>
    </SideChatRoomsProvider>
  );
}

function SurfaceSelector() {
  useThemeAtBoot();
  const phone = usePhone();
  const surface = pickSurface({ pathname: window.location.pathname, search: window.location.search, desktop: isDesktopShell(), phone });
  useWindowInstruments(surface);
  if (surface === 'desktop')
    return (
      <DesktopGatewayProvider>
        <DesktopListeners />
        <AppShell />
        <TerminalJailNotice />
      </DesktopGatewayProvider>
    );
  if (surface === 'remote-picker' || surface === 'remote-tunnel')
    return (
      <Suspense fallback={null}>
        <RemotePhone view={surface === 'remote-picker' ? 'picker' : 'tunnel'} />
      </Suspense>
    );
  if (surface === 'privacy' || surface === 'mobile-landing')
    return <Suspense fallback={null}>{surface === 'privacy' ? <PrivacyPage /> : <MobileLanding />}</Suspense>;
  return (
    <BrowserRuntimeSlot besideRuntime={<RoduzazedRunWatch />}>
      <AppShell />
    </BrowserRuntimeSlot>
  );
}
