// What the app shell hands to the views inside it: the header chrome context
// (theme, collapse state, the element the workspace chrome renders its tool
// buttons into, and the shell's actions) and the application-wide dialogs.
import { createContext, useContext } from 'react';

/** Which way the workspace surface is sliding while the divider is dragged. */
export type SlideIntent = 'in' | 'out' | null;

export interface HeaderChrome {
  themeId: string;
  themeLabel: string;
  collapsed: boolean;
  sliding: boolean;
  slideIntent: SlideIntent;
  splitView: boolean;
  /** The host element for the workspace chrome's tool buttons (render into it with a portal). */
  toolHost: HTMLElement | null;
  collapseWorkspace(): void;
  expandWorkspace(): void;
  openApiKeys(): void;
  openHelpDocs(section?: string): void;
}

export interface ShellDialogs {
  apiKeysOpen: boolean;
  closeApiKeys(): void;
  helpDocs: { open: boolean; section: string; presentation: 'help' | 'welcome' };
  closeHelpDocs(): void;
}

export interface ShellContextValue {
  chrome: HeaderChrome;
  dialogs: ShellDialogs;
}

export const ShellContext = createContext<ShellContextValue | null>(null);

export function useShell(): ShellContextValue {
  const value = useContext(ShellContext);
  if (!value) throw new Error('useShell must be used within the app shell');
  return value;
}
