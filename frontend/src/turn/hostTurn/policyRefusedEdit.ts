// Whether the window's AI file policy keeps a painted edit from being made. An edit naming a file the
// user hid from the agent or blocked from AI edits is refused by the core before it asks anyone, so
// the window opens no approval for it. A painted edit's paths may still be streaming ("rat" on the
// way to "rates.py"): while one could still grow into a path the policy covers, it is undecided.
import type { EditFlight } from '../../feed/editObservation';
import { isCoveredBy, normalizePolicyPath } from '../../workspace/aiFilePolicy';
import { getWorkspaceSnapshot } from '../../workspace/store';
import { isObject, text } from './hostTurnContext';

export type PolicyVerdict = 'refused' | 'undecided' | 'allowed';

/** The paths an edit's flight names so far: its files' paths and the nominated ones. */
export function flightPaths(flight: EditFlight): string[] {
  const files = Array.isArray(flight.files) ? flight.files : [];
  const nominated = Array.isArray(flight.nominatedPaths) ? flight.nominatedPaths : [];
  const paths = [...files.map((file) => (isObject(file) ? text(file.path) : '')), ...nominated.map(text)];
  return Array.from(new Set(paths.filter(Boolean)));
}

const slashed = (path: string) => path.replace(/\\/g, '/');

/**
 * A path as the policy lists it ("/src/a.ts"): relative to the root it lies in, without "./"
 * segments; null while it is still the beginning of a root.
 */
function listedPathOf(path: string, roots: readonly string[]): string | null {
  const given = slashed(path);
  for (const root of roots) {
    const base = slashed(root).replace(/\/+$/, '');
    if (!base) continue;
    if (given.startsWith(`${base}/`)) return listed(given.slice(base.length));
    if (`${base}/`.startsWith(given)) return null;
  }
  return listed(given);
}

const listed = (path: string) => `/${path.split('/').filter((part) => part !== '' && part !== '.').join('/')}`;

/** What the policy says of an edit naming `paths` so far, in a chat working in `roots`. */
export function policyVerdict(paths: readonly string[], roots: readonly string[]): PolicyVerdict {
  const { hiddenPaths, editBlockedPaths } = getWorkspaceSnapshot().aiFilePolicy;
  const entries = [...hiddenPaths, ...editBlockedPaths].map(normalizePolicyPath).filter(Boolean);
  if (entries.length === 0) return 'allowed';
  if (paths.length === 0) return 'undecided';
  const known = [...roots, getWorkspaceSnapshot().desktopWorkspace?.rootPath ?? ''].map(text).filter(Boolean);
  let verdict: PolicyVerdict = 'allowed';
  for (const path of paths) {
    const target = listedPathOf(path, known);
    if (target === null) {
      verdict = 'undecided';
      continue;
    }
    if (isCoveredBy(target, entries)) return 'refused';
    // Still streaming, the path could become one of the entries (or lie under one).
    if (target === '/' || entries.some((entry) => entry.startsWith(target))) verdict = 'undecided';
  }
  return verdict;
}
