// The platform the composer's key bindings follow: the core's answer (asked
// once per page), else the store's, else the browser's.
import { useEffect, useState } from 'react';

import { invokeCore, isDesktopShell } from '../../../core/bridge';
import { platformOf, type Platform } from './composerMessage';

let platformAnswer: Promise<string> | null = null;
function corePlatform(): Promise<string> {
  if (!platformAnswer) platformAnswer = isDesktopShell() ? invokeCore('vantor_desktop_platform').then((value) => (typeof value === 'string' ? value : ''), () => '') : Promise.resolve('');
  return platformAnswer;
}

export function useComposerPlatform(storePlatform: string | null | undefined): Platform {
  const [platform, setPlatform] = useState<Platform>(() => platformOf(storePlatform ?? navigator.platform));
  useEffect(() => {
    let live = true;
    void corePlatform().then((answer) => live && setPlatform(platformOf(answer || storePlatform || navigator.platform)));
    return () => {
      live = false;
    };
  }, [storePlatform]);
  return platform;
}
