// Small decisions of the tree rows and menus, kept apart so they can be tested.
import type { DisplayNode } from './displayTree';
import { itemsWord } from './uploadFilter';

const INSTRUCTION_FILES = new Set(['agents.md', 'claude.md', 'design.md']);

/** A top-level agents.md, claude.md or design.md (any letter case). */
export function isInstructionFile(node: Pick<DisplayNode, 'kind' | 'path' | 'name'>): boolean {
  return node.kind === 'file' && node.path === `/${node.name}` && INSTRUCTION_FILES.has(node.name.toLowerCase());
}

/** Where the rename selection ends: before the last "." of a file name, else the whole name. */
export function renameSelectionEnd(name: string, isFolder: boolean): number {
  if (isFolder) return name.length;
  const dot = name.lastIndexOf('.');
  return dot > 0 ? dot : name.length;
}

export function deleteLabel(paths: readonly string[], single: DisplayNode | null): string {
  if (paths.length === 1 && single) return single.kind === 'directory' ? `Delete folder “${single.name}”?` : `Delete “${single.name}”?`;
  return `Delete ${itemsWord(paths.length)}?`;
}

/**
 * What the tree says once a path is hidden from the agent: the file policy keeps the file itself from
 * the agent, not what git keeps of it.
 */
export function hiddenHistoryNotice(path: string): string {
  const name = path.split('/').filter(Boolean).pop() ?? path;
  return `“${name}” is hidden from the agent. If git tracks it, its history stays readable: the agent's commands can still show its committed versions (git show, git log -p).`;
}

export function revealLabel(platform: string | null | undefined): string {
  const name = String(platform ?? '').toLowerCase();
  if (name === 'darwin' || name === 'macos' || name === 'mac') return 'Reveal in Finder';
  if (name === 'windows' || name === 'win32') return 'Reveal in File Explorer';
  if (name === 'linux') return 'Show in File Manager';
  return 'Reveal in File Manager';
}

/** The platform from the shell's class on the root element, when the store does not know it. */
export function platformOfPage(): string {
  const classes = typeof document === 'undefined' ? [] : Array.from(document.documentElement.classList);
  if (classes.some((name) => name.includes('mac'))) return 'darwin';
  if (classes.some((name) => name.includes('windows'))) return 'windows';
  if (classes.some((name) => name.includes('linux'))) return 'linux';
  return '';
}

/** The absolute path of a workspace path under the open root (a path already under the root is kept). */
export function absolutePathOf(root: string, path: string): string {
  const base = root.replace(/\\/g, '/').replace(/\/+$/, '');
  if (base && path.startsWith(base)) return path;
  return `${base}/${path.replace(/^\/+/, '')}`;
}
