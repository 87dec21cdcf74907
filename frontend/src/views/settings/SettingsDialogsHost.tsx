// The application-wide settings dialogs the shell opens (the API keys dialog),
// each loaded when first opened: the start view shows none of them.
import { lazy, Suspense } from 'react';

import { useShell } from '../common/ShellContext';

const ApiKeysDialog = lazy(() => import('./ApiKeysDialog').then((module) => ({ default: module.ApiKeysDialog })));

export function SettingsDialogsHost() {
  const { dialogs } = useShell();
  if (!dialogs.apiKeysOpen) return null;
  return (
    <Suspense fallback={null}>
      <ApiKeysDialog open onClose={dialogs.closeApiKeys} />
    </Suspense>
  );
}
