// Operating-system actions of the window: open a web address, reveal a path,
// open it in a terminal, an editor or the system's program, and read file
// paths from the clipboard. Each does nothing for an empty path or address.
import { invokeCore, isDesktopShell, localFileUrl as shellLocalFileUrl } from '../../core/bridge';

export interface EditorRecord {
  id: string;
  label: string;
}

export async function openExternalUrl(address: string): Promise<void> {
  if (!address) return;
  const url = new URL(address, window.location.href).toString();
  if (isDesktopShell()) {
    await invokeCore('vantor_open_external_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

export async function openMicrophoneSettings(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  await invokeCore('vantor_open_microphone_settings');
  return true;
}

export async function revealInFileManager(path: string): Promise<void> {
  if (!path || !isDesktopShell()) return;
  await invokeCore('vantor_reveal_in_file_manager', { path });
}

export async function openPathInTerminal(path: string, command?: string | null): Promise<void> {
  if (!path || !isDesktopShell()) return;
  await invokeCore('vantor_open_path_in_terminal', { path, command: command ? command : null });
}

export async function openPathWithSystem(path: string): Promise<void> {
  if (!path || !isDesktopShell()) return;
  await invokeCore('vantor_open_path_with_system', { path });
}

export async function detectPreferredEditor(): Promise<EditorRecord | null> {
  if (!isDesktopShell()) return null;
  const answer = await invokeCore('vantor_detect_preferred_editor');
  if (!answer?.id) return null;
  return { id: answer.id, label: answer.label };
}

export async function openPathInEditor(path: string, editorId?: string | null): Promise<void> {
  if (!path || !isDesktopShell()) return;
  await invokeCore('vantor_open_path_in_editor', { path, editorId: editorId ? editorId : null });
}

export interface ClipboardPaths {
  paths: string[];
}

/** The paths of the files on the clipboard, as the core answers them. */
export async function readClipboardPaths(): Promise<ClipboardPaths> {
  const empty: ClipboardPaths = { paths: [] };
  if (!isDesktopShell()) return empty;
  try {
    const answer = await invokeCore('vantor_clipboard_fs_paths');
    const paths = Array.isArray(answer?.paths) ? answer.paths.map((p) => (typeof p === 'string' ? p.trim() : '')).filter(Boolean) : [];
    return { paths };
  } catch {
    return empty;
  }
}

/** The web-view address of a local file under the window's folders; "" when the shell offers none. */
export function localFileUrl(path: string): string {
  return shellLocalFileUrl(path);
}
