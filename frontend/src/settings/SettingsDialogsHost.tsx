// The application-wide settings dialogs the shell opens (the API keys dialog).
import { useShell } from '../shell/ShellContext';
import { ApiKeysDialog } from './ApiKeysDialog';

export function SettingsDialogsHost() {
  const { dialogs } = useShell();
  return <ApiKeysDialog open={dialogs.apiKeysOpen} onClose={dialogs.closeApiKeys} />;
}
