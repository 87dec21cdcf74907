// Absolute-looking paths in a command line that mean a file of the workspace
// ("cat /src/app.ts" in a workspace with a top-level "src") run relative to it.
import { isUnderFolder } from '../paths';

/** The first folders of absolute paths that name the system's folders, not the workspace's. */
export const SYSTEM_ROOTS: ReadonlySet<string> = new Set([
  'Applications', 'Library', 'System', 'Users', 'Volumes', 'bin', 'boot', 'dev', 'etc', 'home', 'opt',
  'private', 'proc', 'root', 'sbin', 'sys', 'tmp', 'usr', 'var',
]);

/** Splits at whitespace; a quoted part stays one token with its quotes (inside double quotes a backslash keeps the next character). */
export function commandTokens(command: string): string[] {
  const tokens: string[] = [];
  let current = '';
  let quote: '"' | "'" | null = null;
  for (let i = 0; i < command.length; i += 1) {
    const c = command[i];
    if (quote) {
      current += c;
      if (quote === '"' && c === '\\' && i + 1 < command.length) {
        current += command[i + 1];
        i += 1;
      } else if (c === quote) {
        quote = null;
      }
    } else if (c === '"' || c === "'") {
      quote = c;
      current += c;
    } else if (/\s/.test(c)) {
      if (current) tokens.push(current);
      current = '';
      tokens.push(c);
    } else {
      current += c;
    }
  }
  if (current) tokens.push(current);
  return tokens;
}

const PATH_TOKEN = /^([=,:]?)(\/[^\s"'`$;&|()<>{}]*)([,:;)]?)$/;

function rewriteBare(token: string, folder: string, topLevel: ReadonlySet<string>): string {
  if (token === '/') return '.';
  const match = PATH_TOKEN.exec(token);
  if (!match) return token;
  const [, lead, path, tail] = match;
  if (folder && isUnderFolder(path, folder)) return token;
  const first = path.split('/').filter(Boolean)[0] ?? '';
  if (SYSTEM_ROOTS.has(first) || !topLevel.has(first)) return token;
  return `${lead}.${path}${tail}`;
}

function rewriteToken(token: string, folder: string, topLevel: ReadonlySet<string>): string {
  const quote = token[0];
  if ((quote === '"' || quote === "'") && token.length >= 2 && token[token.length - 1] === quote) {
    const inner = token.slice(1, -1);
    const rewritten = inner.startsWith('/') ? rewriteQuoted(inner, folder, topLevel) : inner;
    return `${quote}${rewritten}${quote}`;
  }
  return rewriteBare(token, folder, topLevel);
}

function rewriteQuoted(path: string, folder: string, topLevel: ReadonlySet<string>): string {
  if (folder && isUnderFolder(path, folder)) return path;
  const first = path.split('/').filter(Boolean)[0] ?? '';
  if (SYSTEM_ROOTS.has(first) || !topLevel.has(first)) return path;
  return `.${path}`;
}

export function rewriteWorkspacePaths(command: string, folder: string, topLevelNames: readonly string[]): string {
  if (!folder && topLevelNames.length === 0) return command;
  const topLevel = new Set(topLevelNames);
  return commandTokens(command)
    .map((token) => (/^\s$/.test(token) ? token : rewriteToken(token, folder, topLevel)))
    .join('');
}
