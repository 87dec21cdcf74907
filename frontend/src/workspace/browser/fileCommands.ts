// The file commands the browser emulates over the working copy: listings,
// reads, counts and the small changes (mkdir, touch, rm, cp, mv, echo). Every
// path is resolved against the root and may not leave it.
import type { FileTreeNode } from '../types';
import { filesUnder, findNode, resolveCommandPath, walkNodes, type BrowserCommandTools } from './commandTools';
import { runGrep } from './grepCommand';
import { globToRegExp } from './textMatching';

export interface FileCommandScope {
  tools: BrowserCommandTools;
  /** The tree of the copy as the agent may see it. */
  tree(): FileTreeNode[];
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

const list: FileCommand = async (args, scope) => scope.tools.listDir(resolveCommandPath(operands(args)[0] ?? '/'));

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
  return found.length > 0 ? found.join('\n') : 'No matching paths.';
};

const cat: FileCommand = async (args, scope) => {
  const texts: string[] = [];
  for (const path of requireOperands('cat', args)) texts.push(await scope.tools.readFile(resolveCommandPath(path), { bounded: true }));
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
    if (paths.length === 0) throw new Error(`${take}: missing file operand.`);
    const outputs: string[] = [];
    for (const path of paths) {
      const resolved = resolveCommandPath(path);
      const lines = (await scope.tools.readFile(resolved)).split('\n');
      if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
      const picked = take === 'head' ? lines.slice(0, count) : fromStart ? lines.slice(Math.max(0, count - 1)) : count === 0 ? [] : lines.slice(-count);
      outputs.push(paths.length > 1 ? `==> ${resolved} <==\n${picked.join('\n')}` : picked.join('\n'));
    }
    return outputs.join('\n\n');
  };
}

const encoder = new TextEncoder();
const column = (value: number) => String(value).padStart(7);

const wc: FileCommand = async (args, scope) => {
  const paths = requireOperands('wc', args);
  const flags = args.filter(isFlag).join('');
  const pick = { lines: flags.includes('l'), words: flags.includes('w'), bytes: flags.includes('c') || flags.includes('m') };
  const all = !pick.lines && !pick.words && !pick.bytes;
  const row = (counts: { lines: number; words: number; bytes: number }, label: string) =>
    [
      all || pick.lines ? column(counts.lines) : null,
      all || pick.words ? column(counts.words) : null,
      all || pick.bytes ? column(counts.bytes) : null,
    ]
      .filter((part) => part !== null)
      .join('') + ` ${label}`;
  const total = { lines: 0, words: 0, bytes: 0 };
  const rows: string[] = [];
  for (const path of paths) {
    const resolved = resolveCommandPath(path);
    const text = await scope.tools.readFile(resolved);
    const counts = { lines: (text.match(/\n/g) ?? []).length, words: text.split(/\s+/).filter(Boolean).length, bytes: encoder.encode(text).length };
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
    const resolved = resolveCommandPath(path);
    await scope.tools.createFolder(resolved);
    lines.push(`Created directory ${resolved}.`);
  }
  return lines.join('\n');
};

const touch: FileCommand = async (args, scope) => {
  const lines: string[] = [];
  for (const path of requireOperands('touch', args)) {
    const resolved = resolveCommandPath(path);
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
  let to = resolveCommandPath(target);
  const currentTree = scope.tree();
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

const grep: FileCommand = async (args, scope) => runGrep('grep', args, scope.tree(), scope.tools);
const rg: FileCommand = async (args, scope) => runGrep('rg', args, scope.tree(), scope.tools);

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

