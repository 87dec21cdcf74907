import { useEffect, useState } from 'react';

import { failureText, invokeCore, isDesktopShell } from './bridge';

type PlatformState = { kind: 'waiting' } | { kind: 'ready'; platform: string } | { kind: 'failed'; message: string };

export function App() {
  const desktop = isDesktopShell();
  const [state, setState] = useState<PlatformState>({ kind: 'waiting' });

  useEffect(() => {
    document.documentElement.classList.remove('theme-preload');
  }, []);

  useEffect(() => {
    if (!desktop) return;
    let current = true;
    invokeCore<string>('vantor_desktop_platform').then(
      (platform) => current && setState({ kind: 'ready', platform: String(platform) }),
      (reason) => current && setState({ kind: 'failed', message: failureText(reason) }),
    );
    return () => {
      current = false;
    };
  }, [desktop]);

  let line: string;
  if (!desktop) line = 'The Quorvex desktop shell is required to run this page.';
  else if (state.kind === 'ready') line = `Running on ${state.platform}`;
  else if (state.kind === 'failed') line = `Could not reach the core: ${state.message}`;
  else line = '';

  return (
    <main className="app-root">
      <h1>Quorvex</h1>
      <p role="status">{line}</p>
    </main>
  );
}
