// Paths the file actions make: a child of a folder, a parent, a copy's name,
// and a list of paths reduced to the ones that carry the others.
import { baseName, toWorkspacePath } from '../paths';
import { isAtOrUnder } from '../sync/tree';

/** The parent folder joined with a name: repeated slashes collapsed, one leading "/". */
export function childPath(parent: string, name: string): string {
  const base = parent === '/' ? '' : parent;
  return `/${`${base}/${name}`.replace(/\\/g, '/').replace(/\/{2,}/g, '/').replace(/^\/+/, '')}`;
}

/** The folder a path lies in; "/" for a top-level path. */
export function parentOf(path: string): string {
  const slashed = toWorkspacePath(path).replace(/\/+$/, '');
  const cut = slashed.lastIndexOf('/');
  return cut <= 0 ? '/' : slashed.slice(0, cut);
}

/** app.ts → app-copy.ts; a name without an extension, or whose only dot leads it, gets "-copy" at the end. */
export function copyNameOf(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return `${name}-copy`;
  return `${name.slice(0, dot)}-copy${name.slice(dot)}`;
}

/** A path as the move and delete lists take it: slashes, one leading "/", no trailing "/". */
export function normalizeEntryPath(path: string): string {
  const slashed = toWorkspacePath(String(path ?? '').trim()).replace(/\/{2,}/g, '/');
  return slashed.length > 1 ? slashed.replace(/\/+$/, '') : slashed;
}

/**
 * A list of paths as the tree hands it on: normalised, "/" and empty paths
 * and repeats dropped, sorted by locale order, and every path that lies
 * under another listed path dropped (a folder carries its contents).
 */
export function reducePathList(paths: readonly string[]): string[] {
  const unique = Array.from(new Set(paths.map(normalizeEntryPath).filter((path) => path !== '/' && path !== '')));
  unique.sort((a, b) => a.localeCompare(b));
  const kept: string[] = [];
  for (const path of unique) {
    if (!kept.some((folder) => isAtOrUnder(path, folder))) kept.push(path);
  }
  return kept;
}

export { baseName };

/** A list of folder paths, each rooted; anything else in it is left out. */
export function folderList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.filter((item): item is string => typeof item === 'string' && item.trim() !== '').map((item) => normalizeEntryPath(item.trim()));
}
