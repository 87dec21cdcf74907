// The file commands the browser emulates over the working copy: listings,
// reads, counts and the small changes (mkdir, touch, rm, cp, mv). Every path
// is resolved against the root and may not leave it, and nothing is written
// under a folder of the system the project does not have. The reading
// commands take the text piped into them when they name no file; piped on
// (or into a file), what they print is only their output, without framing.
import type { FileTreeNode } from '../types';
import { filesUnder, findNode, resolveCommandPath, walkNodes, writableCommandPath, type BrowserCommandTools } from './commandTools';
import { runGrep } from './grepCommand';
import { globToRegExp } from './textMatching';

export interface FileCommandScope {
  tools: BrowserCommandTools;
  /** The tree of the copy as the agent may see it. */
  tree(): FileTreeNode[];
  /** The text piped in (null when the command starts the pipeline). */
  stdin: string | null;
  /** The output goes on to another command or a file. */
  piped: boolean;
}

type FileCommand = (args: string[], scope: FileCommandScope) => Promise<string>;

const isFlag = (arg: string) => arg.startsWith('-') && arg.length > 1;
/** Windows switches of del, copy and move ("/s", "/q", "/y", "/f"). */
const isSwitch = (arg: string) => /^\/[sqyf]$/i.test(arg);
const operands = (args: readonly string[], windows = false) => args.filter((arg) => !isFlag(arg) && !(windows && isSwitch(arg)));

const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);
const joinPath = (folder: string, name: string) => (folder === '/' ? `/${name}` : `${folder}/${name}`);

const WINDOWS_NAMES = new Set(['del', 'copy', 'move']);

function requireOperands(program: string, args: readonly string[], count = 1): string[] {
  const list = operands(args, WINDOWS_NAMES.has(program));
  if (list.length < count) throw new Error(`${program}: missing file operand.`);
  return list;
}

async function exists(scope: FileCommandScope, path: string): Promise<boolean> {
  if (findNode(scope.tree(), path)) return true;
  try {
    await scope.tools.readFile(path);
    return true;
  } catch {
    return false;
  }
}

const byName = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/**
 * ls as a shell runs it: each file named is printed as named, then each
 * folder's entries (under a "folder:" heading when more than one thing was
 * named), as a glob like "src/*.py" expands to. Piped on, the names alone,
 * one a line.
 */
const list: FileCommand = async (args, scope) => {
  const named = operands(args);
  const targets = named.length > 0 ? named : ['/'];
  const files: string[] = [];
  const folders: { shown: string; path: string; node: FileTreeNode | null }[] = [];
  const missing: string[] = [];
  for (const shown of targets) {
    const path = resolveCommandPath(shown);
    const node = findNode(scope.tree(), path);
    if (node?.kind === 'file') files.push(shown);
    else if (node) folders.push({ shown, path, node });
    // A folder the tree does not show yet (made by a command just before) is listed from the copy.
    else if (!scope.piped && (await scope.tools.listDir(path).then(() => true, () => false))) folders.push({ shown, path, node: null });
    else missing.push(`ls: cannot access ${shown}: No such file or directory`);
  }
  if (missing.length > 0 && files.length === 0 && folders.length === 0) throw new Error(missing.join('\n'));
  const sections: string[] = [...missing];
  if (files.length > 0) sections.push(files.sort(byName).join('\n'));
  const headed = targets.length > 1;
  for (const folder of folders) {
    const entries = scope.piped
      ? (folder.node?.children ?? []).map((child) => child.name).sort(byName).join('\n')
      : await scope.tools.listDir(folder.path);
    sections.push(headed ? `${folder.shown}:\n${entries}` : entries);
  }
  return sections.join(headed && !scope.piped ? '\n\n' : '\n');
};

const tree: FileCommand = async (args, scope) => {
  const root = resolveCommandPath(operands(args)[0] ?? '/');
  const node = findNode(scope.tree(), root);
  if (!node) throw new Error(`tree: ${root}: No such file or directory`);
  const lines = [root];
  walkNodes(node.kind === 'directory' ? node.children : [node], (child, depth) =>
    lines.push(`${'  '.repeat(depth + 1)}${child.name}${child.kind === 'directory' ? '/' : ''}`),
  );
  return lines.join('\n');
};

const find: FileCommand = async (args, scope) => {
  let root = '/';
  let name: RegExp | null = null;
  let type: 'file' | 'directory' | null = null;
  let maxDepth = Infinity;
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === '-name' || arg === '-iname') name = globToRegExp(args[++i] ?? '*', arg === '-iname');
    else if (arg === '-type') type = args[++i] === 'd' ? 'directory' : 'file';
    else if (arg === '-maxdepth') maxDepth = Number(args[++i] ?? Infinity);
    else if (i === 0 && !isFlag(arg)) root = arg;
  }
  const start = resolveCommandPath(root);
  const node = findNode(scope.tree(), start);
  if (!node) throw new Error(`find: ${start}: No such file or directory`);
  const found: string[] = [];
  const consider = (candidate: FileTreeNode) => {
    if (type && candidate.kind !== type) return;
    if (name && !name.test(candidate.name)) return;
    found.push(candidate.path);
  };
  if (node.kind === 'file') consider(node);
  else walkNodes(node.children, (child, depth) => {
    if (depth < maxDepth) consider(child);
  });
  return found.length > 0 || scope.piped ? found.join('\n') : 'No matching paths.';
};

const cat: FileCommand = async (args, scope) => {
  const paths = operands(args);
  if (paths.length === 0 && scope.stdin !== null) return scope.stdin;
  if (paths.length === 0) throw new Error('cat: missing file operand.');
  // Piped on, the files' bytes one after the other, as cat gives them.
  if (scope.piped) {
    let text = '';
    for (const path of paths) text += path === '-' ? (scope.stdin ?? '') : await scope.tools.readFile(resolveCommandPath(path));
    return text;
  }
  const texts: string[] = [];
  for (const path of paths) texts.push(path === '-' ? (scope.stdin ?? '').replace(/\n$/, '') : await scope.tools.readFile(resolveCommandPath(path), { bounded: true }));
  return texts.join('\n\n');
};

/** The line count of `head`/`tail`: -n N, -nN, --lines=N or -N; ten when none. A "+N" for tail starts at line N. */
function lineArgs(args: readonly string[]): { count: number; fromStart: boolean; paths: string[] } {
  let count = 10;
  let fromStart = false;
  const paths: string[] = [];
  const read = (value: string | undefined) => {
    const text = String(value ?? '').trim();
    fromStart = text.startsWith('+');
    const number = Number(text.replace(/^[+-]/, ''));
    if (!Number.isInteger(number) || number < 0) throw new Error(`Invalid number of lines: ${text || '(none)'}.`);
    count = number;
  };
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === '-n' || arg === '--lines') read(args[++i]);
    else if (arg.startsWith('--lines=')) read(arg.slice(8));
    else if (/^-n[+-]?\d+$/.test(arg)) read(arg.slice(2));
    else if (/^-\d+$/.test(arg)) read(arg.slice(1));
    else if (!isFlag(arg)) paths.push(arg);
  }
  return { count, fromStart, paths };
}

function lineSlicer(take: 'head' | 'tail'): FileCommand {
  return async (args, scope) => {
    const { count, fromStart, paths } = lineArgs(args);
    const pick = (text: string) => {
      const lines = text.split('\n');
      if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
      if (text === '') lines.pop();
      return take === 'head' ? lines.slice(0, count) : fromStart ? lines.slice(Math.max(0, count - 1)) : count === 0 ? [] : lines.slice(-count);
    };
    if (paths.length === 0 && scope.stdin !== null) return pick(scope.stdin).join('\n');
    if (paths.length === 0) throw new Error(`${take}: missing file operand.`);
    const outputs: string[] = [];
    for (const path of paths) {
      const resolved = resolveCommandPath(path);
      const picked = pick(await scope.tools.readFile(resolved));
      outputs.push(paths.length > 1 ? `==> ${resolved} <==\n${picked.join('\n')}` : picked.join('\n'));
    }
    return outputs.join('\n\n');
  };
}

const encoder = new TextEncoder();
const column = (value: number) => String(value).padStart(7);

const countsOf = (text: string) => ({ lines: (text.match(/\n/g) ?? []).length, words: text.split(/\s+/).filter(Boolean).length, bytes: encoder.encode(text).length });

const wc: FileCommand = async (args, scope) => {
  const paths = operands(args);
  const flags = args.filter(isFlag).join('');
  const pick = { lines: flags.includes('l'), words: flags.includes('w'), bytes: flags.includes('c') || flags.includes('m') };
  const all = !pick.lines && !pick.words && !pick.bytes;
  const figures = (counts: { lines: number; words: number; bytes: number }) =>
    [all || pick.lines ? counts.lines : null, all || pick.words ? counts.words : null, all || pick.bytes ? counts.bytes : null].filter((part) => part !== null);
  const row = (counts: { lines: number; words: number; bytes: number }, label: string) => figures(counts).map(column).join('') + ` ${label}`;
  if (paths.length === 0 && scope.stdin !== null) {
    // Piped text has no name: one count stands alone, several keep their columns.
    const shown = figures(countsOf(scope.stdin));
    return shown.length === 1 ? String(shown[0]) : shown.map(column).join('');
  }
  if (paths.length === 0) throw new Error('wc: missing file operand.');
  const total = { lines: 0, words: 0, bytes: 0 };
  const rows: string[] = [];
  for (const path of paths) {
    const resolved = resolveCommandPath(path);
    const counts = countsOf(await scope.tools.readFile(resolved));
    total.lines += counts.lines;
    total.words += counts.words;
    total.bytes += counts.bytes;
    rows.push(row(counts, resolved));
  }
  if (paths.length > 1) rows.push(row(total, 'total'));
  return rows.join('\n');
};

const mkdir: FileCommand = async (args, scope) => {
  const lines: string[] = [];
  for (const path of requireOperands('mkdir', args)) {
    const resolved = writableCommandPath(path, scope.tree());
    await scope.tools.createFolder(resolved);
    lines.push(`Created directory ${resolved}.`);
  }
  return lines.join('\n');
};

const touch: FileCommand = async (args, scope) => {
  const lines: string[] = [];
  for (const path of requireOperands('touch', args)) {
    const resolved = writableCommandPath(path, scope.tree());
    if (!(await exists(scope, resolved))) await scope.tools.writeFile(resolved, '', { source: 'browser-command', assumeNew: true });
    lines.push(`Touched ${resolved}.`);
  }
  return lines.join('\n');
};

/** "-r", "-rf", "-R" or Windows "/s" ask for a recursive removal or copy. */
const isRecursive = (args: readonly string[]) => args.some((arg) => (isFlag(arg) && !arg.startsWith('--') && /r/i.test(arg)) || arg === '--recursive' || /^\/s$/i.test(arg));

const removal = (program: string): FileCommand => async (args, scope) => {
  const recursive = isRecursive(args);
  const lines: string[] = [];
  for (const path of requireOperands(program, args)) {
    const resolved = resolveCommandPath(path);
    if (resolved === '/') throw new Error(`${program}: refusing to remove the workspace root.`);
    const node = findNode(scope.tree(), resolved);
    if (node?.kind === 'directory' && !recursive) throw new Error(`${program}: cannot remove ${resolved}: it is a directory (use -r).`);
    await scope.tools.deleteEntry(resolved, { recursive });
    lines.push(`Removed ${resolved}.`);
  }
  return lines.join('\n');
};

/** Copies a file, or a folder's files with -r; a target that is a folder receives the source by name. */
async function copyEntry(program: string, args: string[], scope: FileCommandScope): Promise<{ from: string; to: string }> {
  const [source, target] = requireOperands(program, args, 2);
  const from = resolveCommandPath(source);
  const currentTree = scope.tree();
  let to = writableCommandPath(target, currentTree);
  const sourceNode = findNode(currentTree, from);
  if (findNode(currentTree, to)?.kind === 'directory') to = joinPath(to, baseName(from));
  if (from === to) throw new Error(`${program}: ${from} and ${to} are the same file.`);
  if (to.startsWith(`${from}/`)) throw new Error(`${program}: cannot copy ${from} into itself.`);
  if (sourceNode?.kind === 'directory') {
    if (program !== 'mv' && program !== 'move' && !isRecursive(args)) throw new Error(`${program}: ${from} is a directory (use -r).`);
    await scope.tools.createFolder(to);
    for (const file of filesUnder(currentTree, from)) {
      await scope.tools.writeFile(`${to}${file.path.slice(from.length)}`, await scope.tools.readFile(file.path), { source: 'browser-command' });
    }
  } else {
    await scope.tools.writeFile(to, await scope.tools.readFile(from), { source: 'browser-command' });
  }
  return { from, to };
}

const copier = (program: string): FileCommand => async (args, scope) => {
  const { from, to } = await copyEntry(program, args, scope);
  return `Copied ${from} to ${to}.`;
};

const mover = (program: string): FileCommand => async (args, scope) => {
  const { from, to } = await copyEntry(program, args, scope);
  await scope.tools.deleteEntry(from, { recursive: true });
  return `Moved ${from} to ${to}.`;
};

const grepInput = (scope: FileCommandScope) => ({ tree: scope.tree(), tools: scope.tools, stdin: scope.stdin, piped: scope.piped });
const grep: FileCommand = async (args, scope) => runGrep('grep', args, grepInput(scope));
const rg: FileCommand = async (args, scope) => runGrep('rg', args, grepInput(scope));

export const FILE_COMMANDS: Readonly<Record<string, FileCommand>> = {
  pwd: async () => '/',
  ls: list,
  dir: list,
  tree,
  find,
  cat,
  head: lineSlicer('head'),
  tail: lineSlicer('tail'),
  grep,
  rg,
  wc,
  mkdir,
  touch,
  rm: removal('rm'),
  del: removal('del'),
  cp: copier('cp'),
  copy: copier('copy'),
  mv: mover('mv'),
  move: mover('move'),
};

