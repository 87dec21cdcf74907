// Which changed paths the window follows, and how an event's path becomes a workspace path.

const IGNORED_SEGMENTS = new Set(['.git', 'node_modules', '.next', '.turbo', 'dist', 'build', 'coverage', '.cache', '.DS_Store']);

export function isIgnoredPath(path: string): boolean {
  return String(path)
    .replace(/\\/g, '/')
    .split('/')
    .some((segment) => IGNORED_SEGMENTS.has(segment));
}

function atOrUnder(path: string, base: string): boolean {
  return path === base || path.startsWith(`${base}/`);
}

/** Paths of the app's own folders: they change no change record. */
export function isInternalPath(workspacePath: string): boolean {
  if (atOrUnder(workspacePath, '/.WorkspaceBrain')) {
    return !(atOrUnder(workspacePath, '/.WorkspaceBrain/skills') || atOrUnder(workspacePath, '/.WorkspaceBrain/memories'));
  }
  return ['/.vantor', '/.git', '/node_modules'].some((base) => atOrUnder(workspacePath, base));
}

/** An agent source: "bot", "agent" or "browser-command", any letter case. */
export function isAgentSource(source: unknown): boolean {
  if (typeof source !== 'string') return false;
  const name = source.toLowerCase();
  return name === 'bot' || name === 'agent' || name === 'browser-command';
}

/**
 * The workspace path of an event path, relative to `root`: the root itself is
 * "/", a path under it is the rest with a leading "/", any other path gets
 * slashes, single slashes and one leading "/".
 */
export function workspacePathOf(path: string, root: string | null | undefined): string {
  const slashed = String(path ?? '').replace(/\\/g, '/');
  const base = String(root ?? '').trim().replace(/\\/g, '/').replace(/\/+$/, '');
  if (base) {
    if (slashed.replace(/\/+$/, '') === base) return '/';
    if (slashed.startsWith(`${base}/`)) return `/${slashed.slice(base.length + 1).replace(/^\/+/, '')}`;
  }
  return `/${slashed.replace(/\/{2,}/g, '/').replace(/^\/+/, '')}`;
}
