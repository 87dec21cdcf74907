// Credentials the user hands to the browser edition for this page's life:
// environment keys to values, kept only in the workspace store's memory.

const GITHUB_KEYS = ['GITHUB_TOKEN', 'GH_TOKEN'];

export const ENV_KEY_REQUIRED = 'An environment key is required.';

/** Upper case; every run of characters outside A-Z, 0-9 and "_" becomes one "_". */
export function normalizeEnvKey(key: string): string {
  return String(key ?? '')
    .trim()
    .toUpperCase()
    .replace(/[^A-Z0-9_]+/g, '_');
}

/** The map with the key set to the trimmed value; an empty value removes the key. */
export function withCredential(credentials: Readonly<Record<string, unknown>>, key: string, value: string): Record<string, unknown> {
  const name = normalizeEnvKey(key);
  if (!name) throw new Error(ENV_KEY_REQUIRED);
  const next = { ...credentials };
  const trimmed = String(value ?? '').trim();
  if (trimmed) next[name] = trimmed;
  else delete next[name];
  return next;
}

export function credentialOf(credentials: Readonly<Record<string, unknown>>, key: string): string {
  const value = credentials[normalizeEnvKey(key)];
  return typeof value === 'string' ? value : '';
}

/** The GitHub token of the browser folder, "" when none. */
export function githubTokenOf(credentials: Readonly<Record<string, unknown>>): string {
  for (const key of GITHUB_KEYS) {
    const token = credentialOf(credentials, key);
    if (token) return token;
  }
  return '';
}
