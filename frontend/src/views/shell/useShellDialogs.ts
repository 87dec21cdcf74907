// The application-wide dialogs the shell holds open: the API keys and the
// help pages (at a section, shown as help or as the welcome).
import { useCallback, useMemo, useState } from 'react';

import type { ShellDialogs } from '../common/ShellContext';

type HelpDocs = ShellDialogs['helpDocs'];

const CLOSED_HELP: HelpDocs = { open: false, section: 'local-first-focus', presentation: 'help' };

export interface ShellDialogState extends ShellDialogs {
  openApiKeys(): void;
  openHelpDocs(section: string): void;
}

export function useShellDialogs(): ShellDialogState {
  const [apiKeysOpen, setApiKeysOpen] = useState(false);
  const [helpDocs, setHelpDocs] = useState<HelpDocs>(CLOSED_HELP);
  const openApiKeys = useCallback(() => setApiKeysOpen(true), []);
  const closeApiKeys = useCallback(() => setApiKeysOpen(false), []);
  const openHelpDocs = useCallback((section: string) => setHelpDocs({ open: true, section, presentation: 'help' }), []);
  const closeHelpDocs = useCallback(() => setHelpDocs((h) => ({ ...h, open: false, presentation: 'help' })), []);
  return useMemo(
    () => ({ apiKeysOpen, closeApiKeys, helpDocs, closeHelpDocs, openApiKeys, openHelpDocs }),
    [apiKeysOpen, closeApiKeys, helpDocs, closeHelpDocs, openApiKeys, openHelpDocs],
  );
}
