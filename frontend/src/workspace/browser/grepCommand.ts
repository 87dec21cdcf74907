// `grep` and `rg` over the working copy, or over the text piped in: the
// matching lines (or, with -v, the lines that do not match) as grep prints
// them. A file is named before its lines ("path:text") when more than one
// file is searched (a folder, several operands), as the command was given
// it; grep numbers lines with -n, rg always (-N not). Context lines
// ("path-line-text") only when asked for with -A, -B, -C or -NUM, with "--"
// between groups. A file that is not text is only said to match.
import type { FileTreeNode } from '../types';
import { filesUnder, findNode, isBinaryBytes, resolveCommandPath, shownUnder, type BrowserCommandTools } from './commandTools';
import { globToRegExp, searchRegExp } from './textMatching';

export const MAX_MATCHES = 200;
export const NO_MATCHES = 'No matches found.';
/** What grep -l names piped text by. */
export const STANDARD_INPUT = '(standard input)';
const FILES_PER_YIELD = 64;

interface GrepOptions {
  patterns: string[];
  paths: string[];
  ignoreCase: boolean | null;
  smartCase: boolean;
  fixed: boolean;
  extended: boolean;
  wholeWord: boolean;
  invert: boolean;
  lineNumbers: boolean;
  filesOnly: boolean;
  countOnly: boolean;
  /** -H (true) or -h (false); null leaves it to how many files are searched. */
  withNames: boolean | null;
  before: number;
  after: number;
  globs: string[];
}

const VALUE_FLAGS = new Set(['e', 'A', 'B', 'C', 'm', 'g', 'f', 't', 'T']);

function contextCount(flag: string, value: string | null): number {
  const count = Number(value);
  if (value === null || !Number.isInteger(count) || count < 0) throw new Error(`grep: -${flag}: invalid context length argument: ${value ?? '(none)'}.`);
  return count;
}

function readOptions(program: string, args: readonly string[]): GrepOptions {
  const options: GrepOptions = {
    patterns: [],
    paths: [],
    ignoreCase: null,
    smartCase: false,
    fixed: false,
    extended: program === 'rg',
    wholeWord: false,
    invert: false,
    lineNumbers: program === 'rg',
    filesOnly: false,
    countOnly: false,
    withNames: null,
    before: 0,
    after: 0,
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
      case 'v': case 'invert-match': options.invert = true; break;
      case 'n': case 'line-number': options.lineNumbers = true; break;
      case 'N': case 'no-line-number': options.lineNumbers = false; break;
      case 'l': case 'files-with-matches': options.filesOnly = true; break;
      case 'c': case 'count': options.countOnly = true; break;
      case 'H': case 'with-filename': options.withNames = true; break;
      case 'h': case 'no-filename': options.withNames = false; break;
      case 'A': case 'after-context': options.after = contextCount(flag, value); break;
      case 'B': case 'before-context': options.before = contextCount(flag, value); break;
      case 'C': case 'context': options.before = options.after = contextCount(flag, value); break;
      case 'e': case 'regexp': if (value !== null) options.patterns.push(value); break;
      case 'g': case 'glob': case 'include': if (value !== null) options.globs.push(value); break;
      default: break; // Recursion is always on.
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
    } else if (/^-\d+$/.test(arg)) {
      options.before = options.after = Number(arg.slice(1));
    } else if (arg.startsWith('-') && arg.length > 1) {
      for (let k = 1; k < arg.length; k += 1) {
        const flag = arg[k];
        if (VALUE_FLAGS.has(flag)) {
          const value = k + 1 < arg.length ? arg.slice(k + 1) : (args[++i] ?? null);
          apply(flag, value);
          break;
        }
        apply(flag, null);
      }
    } else {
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

/** How one source's lines are printed: "path:" before each (files), and the line's number. */
interface LineForm {
  label: string | null;
  lineNumbers: boolean;
}

function formatLine(form: LineForm, index: number, text: string, selected: boolean): string {
  const mark = selected ? ':' : '-';
  return `${form.label !== null ? `${form.label}${mark}` : ''}${form.lineNumbers ? `${index + 1}${mark}` : ''}${text}`;
}

/** The groups of one source's selected lines with the context asked for, in grep's form. */
function matchGroups(form: LineForm, lines: readonly string[], selected: readonly number[], before: number, after: number): string[][] {
  const groups: string[][] = [];
  const chosen = new Set(selected);
  let shownUntil = -1;
  for (const index of selected) {
    const from = Math.max(0, index - before, shownUntil + 1);
    const to = Math.min(lines.length - 1, index + after);
    if (groups.length === 0 || from > shownUntil + 1) groups.push([]);
    const group = groups[groups.length - 1];
    for (let line = from; line <= to; line += 1) group.push(formatLine(form, line, lines[line], chosen.has(line)));
    shownUntil = Math.max(shownUntil, to);
  }
  return groups;
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function linesOf(text: string): string[] {
  const lines = text.split(/\r?\n/);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

export interface GrepInput {
  tree: readonly FileTreeNode[];
  tools: Pick<BrowserCommandTools, 'readBytes'>;
  /** The text piped in; searched when no path is named. */
  stdin: string | null;
  /** The output goes on to another command or a file: nothing but what grep prints (no "No matches found."). */
  piped: boolean;
  /** The command's folder. */
  cwd: string;
}

export async function runGrep(program: 'grep' | 'rg', args: readonly string[], input: GrepInput): Promise<string> {
  const options = readOptions(program, args);
  const pattern = options.patterns[0];
  if (pattern === undefined) throw new Error(`${program}: a search pattern is required.`);
  const ignoreCase = options.ignoreCase ?? (options.smartCase && pattern === pattern.toLowerCase());
  const expressions = options.patterns.map((p) =>
    searchRegExp({ pattern: p, fixed: options.fixed, basic: !options.extended, ignoreCase, wholeWord: options.wholeWord }),
  );
  const context = options.before > 0 || options.after > 0;
  const groups: string[][] = [];
  const out: string[] = [];
  let matchCount = 0;
  let truncated = false;

  /** Adds one source's output; false once the match limit is reached. */
  const search = (form: LineForm, name: string, text: string): boolean => {
    const lines = linesOf(text);
    const selected: number[] = [];
    for (let index = 0; index < lines.length; index += 1) {
      if (expressions.some((re) => re.test(lines[index])) === options.invert) continue;
      if (matchCount >= MAX_MATCHES) {
        truncated = true;
        break;
      }
      selected.push(index);
      matchCount += 1;
    }
    if (options.countOnly) {
      if (form.label === null) out.push(String(selected.length));
      else if (selected.length > 0) out.push(`${name}:${selected.length}`);
    }
    else if (selected.length > 0 && options.filesOnly) out.push(name);
    else if (selected.length > 0) groups.push(...matchGroups(form, lines, selected, options.before, options.after));
    return !truncated;
  };

  if (options.paths.length === 0 && input.stdin !== null) {
    search({ label: null, lineNumbers: options.lineNumbers }, STANDARD_INPUT, input.stdin);
  } else {
    const accepts = globFilter(options.globs);
    const roots = (options.paths.length > 0 ? options.paths : [null]).map((shown) => ({ shown, path: resolveCommandPath(shown ?? '.', input.cwd) }));
    for (const root of roots) {
      if (!findNode(input.tree, root.path)) throw new Error(`${program}: ${root.shown ?? '.'}: No such file or directory`);
    }
    // One file named alone is searched without its name, as grep does; a folder or several files with it.
    const several = roots.length > 1 || roots.some((root) => findNode(input.tree, root.path)?.kind === 'directory');
    const named = options.withNames ?? several;
    const seen = new Set<string>();
    let read = 0;
    searching: for (const root of roots) {
      for (const node of filesUnder(input.tree, root.path)) {
        if (seen.has(node.path) || !accepts(node.name)) continue;
        seen.add(node.path);
        if (++read % FILES_PER_YIELD === 0) await nextTask();
        let bytes: Uint8Array;
        try {
          bytes = await input.tools.readBytes(node.path);
        } catch {
          continue;
        }
        const name = shownUnder(root.shown, root.path, node.path, input.cwd);
        if (isBinaryBytes(bytes)) {
          // Its matches are no lines to print: only that it matches is said.
          const text = new TextDecoder().decode(bytes);
          if (expressions.some((re) => re.test(text)) !== options.invert) out.push(options.filesOnly ? name : `Binary file ${name} matches`);
          continue;
        }
        if (!search({ label: named ? name : null, lineNumbers: options.lineNumbers }, name, new TextDecoder().decode(bytes))) break searching;
      }
    }
  }
  // Without context the lines follow each other; with it, "--" parts groups that do not touch.
  if (groups.length > 0) out.push(...(context ? groups.flatMap((group, index) => (index === 0 ? group : ['--', ...group])) : groups.flat()));
  if (out.length === 0) return input.piped ? '' : NO_MATCHES;
  if (truncated && !input.piped) out.push(`[Output stopped after ${MAX_MATCHES} matches.]`);
  return out.join('\n');
}
