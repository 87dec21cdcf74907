// What a browser folder's working copy, its tree and every listing leave
// out: version-control and package folders, the folder's own .gitignore
// rules, and the app's brain folder apart from its skills and memories.
import type { EntryKind } from './handles';

export const BRAIN_FOLDER = '.WorkspaceBrain';
const BRAIN_ROOT = `/${BRAIN_FOLDER}`;
const BRAIN_KEPT = [`${BRAIN_ROOT}/skills`, `${BRAIN_ROOT}/memories`];

const LEFT_OUT_NAMES = new Set(['.git', 'node_modules', '.DS_Store', '']);
const ALWAYS_IGNORED_RULES = ['.git', 'node_modules'];

/**
 * Folder names a tree shows as empty, excluded folders when the exclusions
 * leave them out, instead of hiding them.
 */
export const UNIVERSALLY_IGNORED_DIRECTORIES: ReadonlySet<string> = new Set([
  '.git', '.cache', '.vantor', '.WorkspaceBrain', 'build', 'coverage', 'dist', 'node_modules', 'vendor', 'venv',
  '.next', '.nuxt', '.parcel-cache', '.svelte-kit', '.turbo', '.angular',
  '.eggs', '.hypothesis', '.mypy_cache', '.pytest_cache', '.ruff_cache', '.tox', '.venv', '__pycache__',
  'target', 'DerivedData', '.gradle', 'out',
  'ephemeral', '.plugin_symlinks', '.dart_tool', '.symlinks', 'Pods', '.docusaurus',
  'chrome-profile', 'chromium-profile', 'chrome-data', 'chromium-data', 'browser-profile', 'puppeteer-profile',
  'playwright-profile', 'firefox-profile', 'selenium-profile', 'user-data-dir', 'CacheData', 'Code Cache', 'GPUCache',
  'Service Worker', 'blob_storage',
]);

interface IgnoreRules {
  ignores(path: string): boolean;
}

export interface CopyExclusions {
  /** True when the entry at the workspace path is left out. */
  isExcluded(path: string, kind: EntryKind): boolean;
}

function atOrUnder(path: string, base: string): boolean {
  return path === base || path.startsWith(`${base}/`);
}

/** Undefined where the brain rules do not decide the path. */
function brainVerdict(path: string): boolean | undefined {
  if (!atOrUnder(path, BRAIN_ROOT)) return undefined;
  if (path === BRAIN_ROOT || BRAIN_KEPT.some((kept) => atOrUnder(path, kept))) return false;
  return true;
}

/** Exclusions with the given .gitignore text (null when the folder has none). */
export async function exclusionsFor(gitignore: string | null): Promise<CopyExclusions> {
  // The matcher is only needed by the browser edition, so it is fetched when a folder opens.
  const { default: ignore } = await import('ignore');
  const rules: IgnoreRules = ignore().add(gitignore ?? '').add(ALWAYS_IGNORED_RULES);
  return {
    isExcluded(path, kind) {
      const segments = path.split('/').filter(Boolean);
      if (segments.length === 0) return false;
      const brain = brainVerdict(`/${segments.join('/')}`);
      if (brain !== undefined) return brain;
      if (segments.some((segment) => LEFT_OUT_NAMES.has(segment))) return true;
      const relative = segments.join('/');
      return rules.ignores(kind === 'directory' ? `${relative}/` : relative);
    },
  };
}
