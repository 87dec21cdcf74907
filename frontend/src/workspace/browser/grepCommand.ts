// `grep` and `rg` over the working copy: the matching lines of every file the
// agent may see under the named paths, each with three lines of context, in
// grep's "path:line:text" / "path-line-text" form with "--" between groups.
import type { FileTreeNode } from '../types';
import { filesUnder, findNode, resolveCommandPath, type BrowserCommandTools } from './commandTools';
import { globToRegExp, searchRegExp } from './textMatching';

export const CONTEXT_LINES = 3;
export const MAX_MATCHES = 200;
export const NO_MATCHES = 'No matches found.';
const FILES_PER_YIELD = 64;

interface GrepOptions {
  patterns: string[];
  paths: string[];
  ignoreCase: boolean | null;
  smartCase: boolean;
  fixed: boolean;
  extended: boolean;
  wholeWord: boolean;
  filesOnly: boolean;
  countOnly: boolean;
  globs: string[];
}

const VALUE_FLAGS = new Set(['e', 'A', 'B', 'C', 'm', 'g', 'f', 't', 'T']);

function readOptions(program: string, args: readonly string[]): GrepOptions {
  const options: GrepOptions = {
    patterns: [],
    paths: [],
    ignoreCase: null,
    smartCase: false,
    fixed: false,
    extended: program === 'rg',
    wholeWord: false,
    filesOnly: false,
    countOnly: false,
    globs: [],
  };
  const positional: string[] = [];
  const apply = (flag: string, value: string | null) => {
    switch (flag) {
      case 'i': case 'ignore-case': options.ignoreCase = true; break;
      case 's': case 'case-sensitive': options.ignoreCase = program === 'rg' ? false : options.ignoreCase; break;
      case 'S': case 'smart-case': options.smartCase = true; break;
      case 'F': case 'fixed-strings': options.fixed = true; break;
      case 'E': case 'P': case 'extended-regexp': case 'perl-regexp': options.extended = true; break;
      case 'w': case 'word-regexp': options.wholeWord = true; break;
      case 'l': case 'files-with-matches': options.filesOnly = true; break;
      case 'c': case 'count': options.countOnly = true; break;
      case 'e': case 'regexp': if (value !== null) options.patterns.push(value); break;
      case 'g': case 'glob': case 'include': if (value !== null) options.globs.push(value); break;
      default: break; // Line numbers, recursion and context sizes are always on.
    }
  };
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === '--') {
      positional.push(...args.slice(i + 1));
      break;
    }
    if (arg.startsWith('--')) {
      const [name, attached] = arg.slice(2).split(/=(.*)/s, 2);
      const needsValue = ['regexp', 'glob', 'include', 'context', 'after-context', 'before-context', 'max-count', 'type'].includes(name);
      const value = attached ?? (needsValue ? (args[++i] ?? null) : null);
      apply(name, value);
    } else if (arg.startsWith('-') && arg.length > 1 && !/^-\d+$/.test(arg)) {
      for (let k = 1; k < arg.length; k += 1) {
        const flag = arg[k];
        if (VALUE_FLAGS.has(flag)) {
          const value = k + 1 < arg.length ? arg.slice(k + 1) : (args[++i] ?? null);
          apply(flag, value);
          break;
        }
        apply(flag, null);
      }
    } else if (!/^-\d+$/.test(arg)) {
      positional.push(arg);
    }
  }
  if (options.patterns.length === 0 && positional.length > 0) options.patterns.push(positional.shift() as string);
  options.paths = positional;
  return options;
}

function globFilter(globs: readonly string[]): (name: string) => boolean {
  if (globs.length === 0) return () => true;
  const include = globs.filter((g) => !g.startsWith('!')).map((g) => globToRegExp(g));
  const exclude = globs.filter((g) => g.startsWith('!')).map((g) => globToRegExp(g.slice(1)));
  return (name) => (include.length === 0 || include.some((re) => re.test(name))) && !exclude.some((re) => re.test(name));
}

/** The groups of one file's matches with their context, in grep's form. */
function matchGroups(path: string, lines: readonly string[], matches: readonly number[]): string[] {
  const out: string[] = [];
  let shownUntil = -1;
  const matched = new Set(matches);
  for (const index of matches) {
    const from = Math.max(0, index - CONTEXT_LINES, shownUntil + 1);
    const to = Math.min(lines.length - 1, index + CONTEXT_LINES);
    if (shownUntil >= 0 && from > shownUntil + 1) out.push('--');
    for (let line = from; line <= to; line += 1) {
      out.push(`${path}${matched.has(line) ? ':' : '-'}${line + 1}${matched.has(line) ? ':' : '-'}${lines[line]}`);
    }
    shownUntil = Math.max(shownUntil, to);
  }
  return out;
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function runGrep(program: 'grep' | 'rg', args: readonly string[], tree: readonly FileTreeNode[], tools: Pick<BrowserCommandTools, 'readFile'>): Promise<string> {
  const options = readOptions(program, args);
  const pattern = options.patterns[0];
  if (pattern === undefined) throw new Error(`${program}: a search pattern is required.`);
  const ignoreCase = options.ignoreCase ?? (options.smartCase && pattern === pattern.toLowerCase());
  const expressions = options.patterns.map((p) =>
    searchRegExp({ pattern: p, fixed: options.fixed, basic: !options.extended, ignoreCase, wholeWord: options.wholeWord }),
  );
  const accepts = globFilter(options.globs);
  const roots = (options.paths.length > 0 ? options.paths : ['/']).map(resolveCommandPath);
  const out: string[] = [];
  let matchCount = 0;
  let truncated = false;
  let read = 0;
  const seen = new Set<string>();
  for (const root of roots) {
    if (!findNode(tree, root)) throw new Error(`${program}: ${root}: No such file or directory`);
    for (const node of filesUnder(tree, root)) {
      if (seen.has(node.path) || !accepts(node.name)) continue;
      seen.add(node.path);
      if (++read % FILES_PER_YIELD === 0) await nextTask();
      let text: string;
      try {
        text = await tools.readFile(node.path);
      } catch {
        continue;
      }
      const lines = text.split(/\r?\n/);
      if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
      const matches: number[] = [];
      for (let index = 0; index < lines.length; index += 1) {
        if (!expressions.some((re) => re.test(lines[index]))) continue;
        if (matchCount >= MAX_MATCHES) {
          truncated = true;
          break;
        }
        matches.push(index);
        matchCount += 1;
      }
      if (matches.length === 0) continue;
      if (options.filesOnly) out.push(node.path);
      else if (options.countOnly) out.push(`${node.path}:${matches.length}`);
      else {
        if (out.length > 0) out.push('--');
        out.push(...matchGroups(node.path, lines, matches));
      }
      if (truncated) break;
    }
    if (truncated) break;
  }
  if (out.length === 0) return NO_MATCHES;
  if (truncated) out.push(`[Output stopped after ${MAX_MATCHES} matches.]`);
  return out.join('\n');
}
