// The window's keyboard shortcuts: taken only with Ctrl held and Meta not.

export type ShortcutAction = 'new-side-chat' | 'reveal-desk-folder' | 'new-chat' | 'open-folder';

export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export function shortcutFor(event: KeyInput): ShortcutAction | null {
  if (!event.ctrlKey || event.metaKey) return null;
  const key = event.key.toLowerCase();
  if (event.shiftKey && key === 'n') return 'new-side-chat';
  if (event.altKey && key === 'r') return 'reveal-desk-folder';
  if (event.shiftKey || event.altKey) return null;
  if (key === 'n') return 'new-chat';
  if (key === 'o') return 'open-folder';
  return null;
}
