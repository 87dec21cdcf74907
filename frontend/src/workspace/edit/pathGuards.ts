// The paths the page-side backends answer as missing before any file
// operation: the reserved debug folder and what the AI file policy hides.
import { isCoveredBy } from '../aiFilePolicy';
import { FILE_NOT_FOUND } from '../tools/resolvePath';

export { FILE_NOT_FOUND };

const RESERVED_DEBUG_FOLDER = '/_debugauto';

/**
 * A workspace path as the guards compare it: slashes, one leading "/", no
 * empty or "." segments, ".." taken back (never above the folder).
 */
export function guardedPathOf(path: string): string {
  const segments: string[] = [];
  for (const segment of String(path ?? '').trim().replace(/\\/g, '/').split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') segments.pop();
    else segments.push(segment);
  }
  return `/${segments.join('/')}`;
}

/** The core's words for a path that climbs out of the folder ("../notes.txt"). */
export const PATH_ESCAPES_FOLDER = 'Path cannot escape the workspace.';

/** True when the path's ".." segments climb above the folder it is read against. */
export function leavesFolder(path: string): boolean {
  let depth = 0;
  for (const segment of String(path ?? '').trim().replace(/\\/g, '/').split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment !== '..') depth += 1;
    else if (depth === 0) return true;
    else depth -= 1;
  }
  return false;
}

/** True for the reserved debug folder and everything under it. */
export function isReservedDebugPath(path: string): boolean {
  const target = guardedPathOf(path);
  return target === RESERVED_DEBUG_FOLDER || target.startsWith(`${RESERVED_DEBUG_FOLDER}/`);
}

/** True when the path is one the agent may not see: reserved, or hidden by the policy. */
export function isGuardedPath(path: string, hiddenPaths: readonly string[]): boolean {
  return isReservedDebugPath(path) || isCoveredBy(guardedPathOf(path), hiddenPaths);
}

/** The desktop's words for a path the user hid from the agent: the model and the card read the same reason. */
export const HIDDEN_BY_USER = 'Hidden from the agent by the user.';

/** The desktop's words for a path the user blocked from AI edits. */
export const EDIT_BLOCKED_BY_USER = 'AI edits are blocked for this path.';

/** The refusal of a path the user's file policy hides: told apart from a file that is not there. */
export class PolicyRefusal extends Error {
  constructor(message: string = HIDDEN_BY_USER) {
    super(message);
    this.name = 'PolicyRefusal';
  }
}

export const isPolicyRefusal = (error: unknown): error is PolicyRefusal => error instanceof PolicyRefusal;

/** The refusal of a path that leaves the folder: refused as a hidden path is, with the core's words. */
export class PathEscapeRefusal extends PolicyRefusal {
  constructor() {
    super(PATH_ESCAPES_FOLDER);
    this.name = 'PathEscapeRefusal';
  }
}

/** True when the user's file policy hides the path. */
export function isHiddenByPolicy(path: string, hiddenPaths: readonly string[]): boolean {
  return isCoveredBy(guardedPathOf(path), hiddenPaths);
}

/** Throws "File not found." for a path the agent may not see. */
export function assertAgentMayAccess(path: string, hiddenPaths: readonly string[]): void {
  if (isGuardedPath(path, hiddenPaths)) throw new Error(FILE_NOT_FOUND);
}

/**
 * Why the user's file policy keeps the agent from changing `path`: hidden from the agent, or blocked
 * from AI edits; null when the policy lets it change the path.
 */
export function agentChangeRefusal(path: string, policy: { hiddenPaths: readonly string[]; editBlockedPaths: readonly string[] }): string | null {
  const target = guardedPathOf(path);
  if (isCoveredBy(target, policy.hiddenPaths)) return HIDDEN_BY_USER;
  if (isCoveredBy(target, policy.editBlockedPaths)) return EDIT_BLOCKED_BY_USER;
  return null;
}
