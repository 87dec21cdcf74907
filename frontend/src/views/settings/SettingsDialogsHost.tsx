// The application-wide settings dialogs the shell opens (the API keys dialog),
// each loaded when first opened: the start view shows none of them.
import { Suspense } from 'react';
import { lazyPart } from '../../core/lazyPart';

import { useShell } from '../common/ShellContext';

const ApiKeysDialog = lazyPart(() => import('./ApiKeysDialog').then((module) => ({ default: module.ApiKeysDialog })));

export function SettingsDialogsHost() {
  const { dialogs } = useShell();
  if (!dialogs.apiKeysOpen) return null;
  return (
    <Suspense fallback={null}>
      <ApiKeysDialog open onClose={dialogs.closeApiKeys} />
    </Suspense>
  );
}
