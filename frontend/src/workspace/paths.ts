// Workspace paths and folder roots.

export const NO_WORKSPACE_NAME = 'Open Workspace...';

/** Backslashes to slashes and one leading "/". */
export function toWorkspacePath(path: string): string {
  const slashed = String(path ?? '').replace(/\\/g, '/');
  return slashed.startsWith('/') ? slashed : `/${slashed}`;
}

/** A root as compared: trimmed, slashes, no trailing slash, lower case. */
export function rootKey(root: string | null | undefined): string {
  return String(root ?? '')
    .trim()
    .replace(/\\/g, '/')
    .replace(/\/+$/, '')
    .toLowerCase();
}

/** Two roots are the same when their keys are equal and not empty. */
export function sameRoot(a: string | null | undefined, b: string | null | undefined): boolean {
  const left = rootKey(a);
  return left !== '' && left === rootKey(b);
}

/** The last non-empty segment of a folder path, backslashes read as slashes; "Local Desktop" when none. */
export function projectNameOf(folder: string): string {
  const segments = String(folder ?? '')
    .replace(/\\/g, '/')
    .split('/')
    .filter((segment) => segment.length > 0);
  return segments.length > 0 ? segments[segments.length - 1] : 'Local Desktop';
}

/** The window title for a project name. */
export function windowTitleFor(projectName: string): string {
  const name = projectName.trim();
  return name === '' || name === NO_WORKSPACE_NAME ? 'Quorvex' : `Quorvex — ${name}`;
}

/**
 * True for an absolute path: one that begins with "/" (any folder, /srv and
 * /opt included) or with a drive letter, a colon and a slash.
 */
export function isAbsolutePath(path: string): boolean {
  const slashed = String(path ?? '').replace(/\\/g, '/');
  return slashed.startsWith('/') || /^[A-Za-z]:\//.test(slashed);
}

/** A folder path with slashes and no trailing slash ("/" and "C:/" keep theirs). */
export function folderKey(folder: string): string {
  const slashed = String(folder ?? '').replace(/\\/g, '/');
  const trimmed = slashed.replace(/\/+$/, '');
  if (trimmed === '') return slashed.startsWith('/') ? '/' : '';
  return /^[A-Za-z]:$/.test(trimmed) ? `${trimmed}/` : trimmed;
}

/** True when `path` is `folder` or lies under it (both with slashes). */
export function isUnderFolder(path: string, folder: string): boolean {
  const base = folderKey(folder);
  if (base === '') return false;
  const target = String(path).replace(/\\/g, '/');
  if (target === base || target.replace(/\/+$/, '') === base) return true;
  return target.startsWith(base.endsWith('/') ? base : `${base}/`);
}

/** The last segment of a path. */
export function baseName(path: string): string {
  const parts = String(path).replace(/\\/g, '/').split('/').filter(Boolean);
  return parts.length > 0 ? parts[parts.length - 1] : '';
}
