// The file commands the browser emulates over the working copy: listings,
// reads, counts, sorting and the small changes (mkdir, touch, rm, cp, mv).
// Every path is resolved against the command's folder (the root unless a
// `cd` changed it) and may not leave the root, nothing is written under a
// folder of the system the project does not have, and files are named in
// the output as the command was given them, as a shell's commands do. The
// reading commands take the text piped into them when they name no file.
// A file's bytes stay bytes: cp and mv copy them, a text in another encoding
// than UTF-8 (Latin-1) is printed as the terminal shows it, and a binary
// file (one with NUL bytes) is said to be one instead of being printed. The
// commands that change files print nothing when they succeed, as a shell's do.
import type { FileTreeNode } from '../types';
import { filesUnder, findNode, resolveCommandPath, shownUnder, walkNodes, writableCommandPath, type BrowserCommandTools } from './commandTools';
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
  /** The command's folder, a workspace path. */
  cwd: string;
}

type FileCommand = (args: string[], scope: FileCommandScope) => Promise<string>;

const isFlag = (arg: string) => arg.startsWith('-') && arg.length > 1;
/** Windows switches of del, copy and move ("/s", "/q", "/y", "/f"). */
const isSwitch = (arg: string) => /^\/[sqyf]$/i.test(arg);
const operands = (args: readonly string[], windows = false) => args.filter((arg) => !isFlag(arg) && !(windows && isSwitch(arg)));
/** The letters of the short options ("-la" gives l and a). */
const shortFlags = (args: readonly string[]) => new Set(args.filter((arg) => isFlag(arg) && !arg.startsWith('--')).flatMap((arg) => [...arg.slice(1)]));

const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);
const joinPath = (folder: string, name: string) => (folder === '/' ? `/${name}` : `${folder}/${name}`);
const at = (scope: FileCommandScope, path: string) => resolveCommandPath(path, scope.cwd);

const WINDOWS_NAMES = new Set(['del', 'copy', 'move']);

function requireOperands(program: string, args: readonly string[], count = 1): string[] {
  const list = operands(args, WINDOWS_NAMES.has(program));
  if (list.length < count) throw new Error(`${program}: missing file operand.`);
  return list;
}

async function exists(scope: FileCommandScope, path: string): Promise<boolean> {
  if (findNode(scope.tree(), path)) return true;
  try {
    await scope.tools.readBytes(path);
    return true;
  } catch {
    return false;
  }
}

const byName = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export const binaryFile = (program: string, shown: string, size: number) =>
  `${program}: ${shown}: binary file (${size} bytes); the browser edition prints no binary content.`;

/** Whether the bytes are a binary file's, as the text tools tell one: a NUL byte among the first 8,000. */
const holdsNul = (bytes: Uint8Array) => bytes.subarray(0, 8000).includes(0);

/**
 * A file's text for the reading commands, decoded as the terminal decodes what a command prints (a byte that
 * is no UTF-8 shows as U+FFFD); a binary file fails with a word.
 */
async function textOf(scope: FileCommandScope, program: string, shown: string): Promise<string> {
  const bytes = await scope.tools.readBytes(at(scope, shown)).catch(() => {
    throw new Error(`${program}: ${shown}: No such file or directory`);
  });
  if (holdsNul(bytes)) throw new Error(binaryFile(program, shown, bytes.length));
  return new TextDecoder().decode(bytes);
}

interface Listed {
  name: string;
  kind: 'file' | 'directory';
  size: number;
  lastModified: number;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');
function longTime(ms: number): string {
  if (!ms) return '                ';
  const d = new Date(ms);
  return `${d.getFullYear()}-${twoDigits(d.getMonth() + 1)}-${twoDigits(d.getDate())} ${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}`;
}

/** The owner and group a long listing names: the copy's files are the user's own. */
const OWNER = 'user';
/** The size a long listing gives a folder, as a file system's folder block. */
const FOLDER_BYTES = 4096;
const listedBytes = (entry: Listed) => (entry.kind === 'directory' ? FOLDER_BYTES : entry.size);
/** The 1 KiB blocks an entry takes on a file system of 4 KiB blocks, as the "total" line of a long listing sums them. */
const listedBlocks = (entry: Listed) => Math.ceil(listedBytes(entry) / 4096) * 4;

/** One entry as ls prints it; with -l its mode, links, owner, group, size (right-aligned to `width`), time and name. */
function listedLine(entry: Listed, shown: string, flags: Set<string>, width = 0): string {
  const name = `${shown}${entry.kind === 'directory' && (flags.has('F') || flags.has('p')) ? '/' : ''}`;
  if (!flags.has('l')) return name;
  const mode = entry.kind === 'directory' ? 'drwxr-xr-x' : '-rw-r--r--';
  const links = entry.kind === 'directory' ? 2 : 1;
  return `${mode} ${links} ${OWNER} ${OWNER} ${String(listedBytes(entry)).padStart(width)} ${longTime(entry.lastModified)} ${name}`;
}

const sizeWidth = (entries: readonly Listed[]) => entries.reduce((widest, entry) => Math.max(widest, String(listedBytes(entry)).length), 0);

/** The entry at `path` as ls finds it: a folder with its entries, a file, or nothing. */
async function lookUp(scope: FileCommandScope, path: string): Promise<{ kind: 'directory'; entries: Listed[] } | { kind: 'file'; entry: Listed } | null> {
  const entries = await scope.tools.listEntries(path).catch(() => null);
  if (entries) return { kind: 'directory', entries };
  const bytes = await scope.tools.readBytes(path).catch(() => null);
  if (!bytes) return null;
  const node = findNode(scope.tree(), path);
  return { kind: 'file', entry: { name: baseName(path), kind: 'file', size: bytes.length, lastModified: 0, ...(typeof node?.size === 'number' ? { size: node.size } : {}) } };
}

/**
 * ls as a shell runs it, one name a line: each file named, then each
 * folder's entries (under a "folder:" heading when more than one thing was
 * named); names starting with "." only with -a or -A (-a adds "." and ".."),
 * a "/" after folders with -F or -p, and with -l a "total" line of blocks
 * over each folder's entries and each entry's mode, links, owner, group,
 * size and time.
 */
const list: FileCommand = async (args, scope) => {
  const flags = shortFlags(args);
  const named = operands(args);
  const targets = named.length > 0 ? named : ['.'];
  const files: { shown: string; entry: Listed }[] = [];
  const folders: { shown: string; entries: Listed[] }[] = [];
  const missing: string[] = [];
  for (const shown of targets) {
    const found = await lookUp(scope, at(scope, shown));
    if (!found) missing.push(`ls: cannot access '${shown}': No such file or directory`);
    else if (found.kind === 'file') files.push({ shown, entry: found.entry });
    else if (flags.has('d')) files.push({ shown, entry: { name: shown, kind: 'directory', size: 0, lastModified: 0 } });
    else folders.push({ shown, entries: found.entries });
  }
  if (missing.length > 0 && files.length === 0 && folders.length === 0) throw new Error(missing.join('\n'));
  const sections: string[] = [...missing];
  const fileWidth = sizeWidth(files.map((file) => file.entry));
  if (files.length > 0) sections.push(files.sort((a, b) => byName(a.shown, b.shown)).map((file) => listedLine(file.entry, file.shown, flags, fileWidth)).join('\n'));
  const headed = targets.length > 1;
  const showsDotted = flags.has('a') || flags.has('A');
  for (const folder of folders) {
    const shownEntries = folder.entries.filter((entry) => showsDotted || !entry.name.startsWith('.')).sort((a, b) => byName(a.name, b.name));
    // -a lists the folder itself and its parent first, as "." and "..".
    if (flags.has('a')) shownEntries.unshift({ name: '.', kind: 'directory', size: 0, lastModified: 0 }, { name: '..', kind: 'directory', size: 0, lastModified: 0 });
    const width = sizeWidth(shownEntries);
    const lines = shownEntries.map((entry) => listedLine(entry, entry.name, flags, width));
    if (flags.has('l')) lines.unshift(`total ${shownEntries.reduce((sum, entry) => sum + listedBlocks(entry), 0)}`);
    const entries = lines.join('\n');
    sections.push(headed ? `${folder.shown}:\n${entries}` : entries);
  }
  return sections.filter((section) => section !== '').join(headed ? '\n\n' : '\n');
};

/** A number an option takes, or the word that the value is wrong. */
function optionNumber(program: string, option: string, value: string | undefined): number {
  const number = Number(value);
  if (value === undefined || !Number.isInteger(number) || number < 0) throw new Error(`${program}: invalid argument '${value ?? ''}' for '${option}'.`);
  return number;
}

/** tree as it prints a folder: its entries by name, drawn as branches, to the depth -L allows, then the counts. */
const tree: FileCommand = async (args, scope) => {
  let depthLimit = Infinity;
  let dotted = false;
  let foldersOnly = false;
  const roots: string[] = [];
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === '-L') depthLimit = optionNumber('tree', '-L', args[++i]);
    else if (/^-L\d+$/.test(arg)) depthLimit = optionNumber('tree', '-L', arg.slice(2));
    else if (arg === '-a') dotted = true;
    else if (arg === '-d') foldersOnly = true;
    else if (!isFlag(arg)) roots.push(arg);
  }
  const outputs: string[] = [];
  let folders = 0;
  let files = 0;
  for (const shown of roots.length > 0 ? roots : ['.']) {
    const node = findNode(scope.tree(), at(scope, shown));
    if (!node) {
      outputs.push(`${shown} [error opening dir]`);
      continue;
    }
    const lines = [shown];
    const draw = (children: readonly FileTreeNode[] | null | undefined, prefix: string, depth: number) => {
      if (depth > depthLimit) return;
      const shownChildren = (children ?? [])
        .filter((child) => (dotted || !child.name.startsWith('.')) && (!foldersOnly || child.kind === 'directory'))
        .sort((a, b) => a.name.localeCompare(b.name));
      shownChildren.forEach((child, index) => {
        const last = index === shownChildren.length - 1;
        lines.push(`${prefix}${last ? '└── ' : '├── '}${child.name}`);
        if (child.kind === 'directory') {
          folders += 1;
          draw(child.children, `${prefix}${last ? '    ' : '│   '}`, depth + 1);
        } else files += 1;
      });
    };
    if (node.kind === 'directory') draw(node.children, '', 1);
    outputs.push(lines.join('\n'));
  }
  const counted = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;
  const counts = counted(folders, 'directory', 'directories') + (foldersOnly ? '' : `, ${counted(files, 'file', 'files')}`);
  return `${outputs.join('\n')}\n\n${counts}`;
};

const FIND_TESTS = '-name, -iname, -path, -ipath, -wholename, -type, -maxdepth, -mindepth, -not, ! and -print';

type FindTest = (candidate: FileTreeNode, shown: string) => boolean;

/** find over the tree: the starting points given (the command's folder by default), named as find names them, with its tests joined by "and". */
const find: FileCommand = async (args, scope) => {
  const starts: string[] = [];
  let index = 0;
  while (index < args.length && !args[index].startsWith('-') && args[index] !== '!' && args[index] !== '(') starts.push(args[index++]);
  const tests: FindTest[] = [];
  let maxDepth = Infinity;
  let minDepth = 0;
  let negate = false;
  const add = (test: FindTest) => {
    const negated = negate;
    negate = false;
    tests.push(negated ? (candidate, shown) => !test(candidate, shown) : test);
  };
  const value = (option: string) => {
    const next = args[++index];
    if (next === undefined) throw new Error(`find: missing argument to '${option}'.`);
    return next;
  };
  for (; index < args.length; index += 1) {
    const arg = args[index];
    if (arg === '!' || arg === '-not') negate = !negate;
    else if (arg === '-name' || arg === '-iname') {
      const pattern = globToRegExp(value(arg), arg === '-iname');
      add((candidate) => pattern.test(candidate.name));
    } else if (arg === '-path' || arg === '-ipath' || arg === '-wholename') {
      const pattern = globToRegExp(value(arg), arg === '-ipath');
      add((_, shown) => pattern.test(shown));
    } else if (arg === '-type') {
      const kind = value(arg);
      if (kind !== 'f' && kind !== 'd') throw new Error(`find: -type ${kind} is not available in the browser edition (it has f and d).`);
      add((candidate) => candidate.kind === (kind === 'd' ? 'directory' : 'file'));
    } else if (arg === '-maxdepth') maxDepth = optionNumber('find', arg, value(arg));
    else if (arg === '-mindepth') minDepth = optionNumber('find', arg, value(arg));
    else if (arg === '-print' || arg === '-a' || arg === '-and') continue;
    else throw new Error(`find: ${arg} is not available in the browser edition's find (it has ${FIND_TESTS}).`);
  }
  const found: string[] = [];
  const consider = (candidate: FileTreeNode, shown: string, depth: number) => {
    if (depth < minDepth || depth > maxDepth) return;
    if (tests.every((test) => test(candidate, shown))) found.push(shown);
  };
  for (const start of starts.length > 0 ? starts : ['.']) {
    const root = at(scope, start);
    const node = findNode(scope.tree(), root);
    if (!node) throw new Error(`find: '${start}': No such file or directory`);
    consider(node, start, 0);
    if (node.kind === 'directory') walkNodes(node.children, (child, depth) => consider(child, shownUnder(start, root, child.path), depth + 1));
  }
  return found.length > 0 || scope.piped ? found.join('\n') : 'No matching paths.';
};

/** Lines printed at most by one cat that is not piped on: more goes to the agent as a word on how to read it. */
export const CAT_LINES_SHOWN = 2000;

/** cat as a shell runs it: the files' texts one after the other ("-" the piped text), numbered with -n. */
const cat: FileCommand = async (args, scope) => {
  const flags = shortFlags(args);
  const named = operands(args);
  if (named.length === 0 && scope.stdin === null) throw new Error('cat: missing file operand.');
  let text = '';
  for (const path of named.length > 0 ? named : ['-']) text += path === '-' ? (scope.stdin ?? '') : await textOf(scope, 'cat', path);
  if (flags.has('n')) {
    const lines = text.split('\n');
    const ends = text.endsWith('\n');
    if (ends) lines.pop();
    text = lines.map((line, i) => `${String(i + 1).padStart(6)}\t${line}`).join('\n') + (ends ? '\n' : '');
  }
  if (scope.piped) return text;
  const lines = text.split('\n');
  if (lines.length > CAT_LINES_SHOWN + 1) {
    return `${lines.slice(0, CAT_LINES_SHOWN).join('\n')}\n[Output cut after ${CAT_LINES_SHOWN} of ${lines.length - (text.endsWith('\n') ? 1 : 0)} lines: read the rest with sed -n 'FROM,TOp' or tail -n +LINE.]`;
  }
  return text;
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

/** The lines of a text, without the empty one after its last line feed. */
function textLines(text: string): string[] {
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function lineSlicer(take: 'head' | 'tail'): FileCommand {
  return async (args, scope) => {
    const { count, fromStart, paths } = lineArgs(args);
    const pick = (text: string) => {
      const lines = textLines(text);
      return take === 'head' ? lines.slice(0, count) : fromStart ? lines.slice(Math.max(0, count - 1)) : count === 0 ? [] : lines.slice(-count);
    };
    if (paths.length === 0 && scope.stdin !== null) return pick(scope.stdin).join('\n');
    if (paths.length === 0) throw new Error(`${take}: missing file operand.`);
    const outputs: string[] = [];
    for (const path of paths) {
      const picked = pick(await textOf(scope, take, path));
      outputs.push(paths.length > 1 ? `==> ${path} <==\n${picked.join('\n')}` : picked.join('\n'));
    }
    return outputs.join('\n\n');
  };
}

const column = (value: number) => String(value).padStart(7);

interface Counts {
  lines: number;
  words: number;
  bytes: number;
}

const countsOf = (text: string, bytes: number): Counts => ({ lines: (text.match(/\n/g) ?? []).length, words: text.split(/\s+/).filter(Boolean).length, bytes });

const wc: FileCommand = async (args, scope) => {
  const paths = operands(args);
  const flags = args.filter(isFlag).join('');
  const pick = { lines: flags.includes('l'), words: flags.includes('w'), bytes: flags.includes('c') || flags.includes('m') };
  const all = !pick.lines && !pick.words && !pick.bytes;
  const figures = (counts: Counts) =>
    [all || pick.lines ? counts.lines : null, all || pick.words ? counts.words : null, all || pick.bytes ? counts.bytes : null].filter((part) => part !== null);
  const row = (counts: Counts, label: string) => figures(counts).map(column).join('') + ` ${label}`;
  if (paths.length === 0 && scope.stdin !== null) {
    // Piped text has no name: one count stands alone, several keep their columns.
    const shown = figures(countsOf(scope.stdin, new TextEncoder().encode(scope.stdin).length));
    return shown.length === 1 ? String(shown[0]) : shown.map(column).join('');
  }
  if (paths.length === 0) throw new Error('wc: missing file operand.');
  const total: Counts = { lines: 0, words: 0, bytes: 0 };
  const rows: string[] = [];
  for (const path of paths) {
    const bytes = await scope.tools.readBytes(at(scope, path)).catch(() => {
      throw new Error(`wc: ${path}: No such file or directory`);
    });
    const counts = countsOf(new TextDecoder().decode(bytes), bytes.length);
    total.lines += counts.lines;
    total.words += counts.words;
    total.bytes += counts.bytes;
    rows.push(row(counts, path));
  }
  if (paths.length > 1) rows.push(row(total, 'total'));
  return rows.join('\n');
};

/** The text of the files named, or the piped text when none is. */
async function inputText(program: string, paths: readonly string[], scope: FileCommandScope): Promise<string> {
  if (paths.length === 0 && scope.stdin !== null) return scope.stdin;
  if (paths.length === 0) throw new Error(`${program}: missing file operand.`);
  let text = '';
  for (const path of paths) {
    const part = await textOf(scope, program, path);
    text += part === '' || part.endsWith('\n') ? part : `${part}\n`;
  }
  return text;
}

/** sort: -r reversed, -n by number, -f without case, -u each line once. */
const sort: FileCommand = async (args, scope) => {
  const flags = shortFlags(args);
  const lines = textLines(await inputText('sort', operands(args), scope));
  const key = (line: string) => (flags.has('f') ? line.toLowerCase() : line);
  const number = (line: string) => Number.parseFloat(line.trim()) || 0;
  lines.sort((a, b) => (flags.has('n') ? number(a) - number(b) || byName(a, b) : byName(key(a), key(b))));
  if (flags.has('r')) lines.reverse();
  const out = flags.has('u') ? lines.filter((line, i) => i === 0 || key(line) !== key(lines[i - 1])) : lines;
  return out.join('\n');
};

/** uniq: repeated neighbouring lines once; -c with their counts, -d only the repeated ones, -u only the others. */
const uniq: FileCommand = async (args, scope) => {
  const flags = shortFlags(args);
  const groups: { line: string; count: number }[] = [];
  for (const line of textLines(await inputText('uniq', operands(args), scope))) {
    const last = groups[groups.length - 1];
    if (last && last.line === line) last.count += 1;
    else groups.push({ line, count: 1 });
  }
  return groups
    .filter((group) => (!flags.has('d') || group.count > 1) && (!flags.has('u') || group.count === 1))
    .map((group) => (flags.has('c') ? `${String(group.count).padStart(7)} ${group.line}` : group.line))
    .join('\n');
};

const SED_FORMS = "sed -n 'Np', sed -n 'N,Mp' and sed -n '/pattern/p' (printing lines)";

/** sed as far as printing lines goes (-n with a line, a range or a pattern and "p"); any other script is refused, and nothing changes. */
const sed: FileCommand = async (args, scope) => {
  const quiet = args.includes('-n') || args.includes('--quiet');
  const rest = args.filter((arg) => arg !== '-n' && arg !== '--quiet');
  if (rest.some((arg) => arg === '-i' || arg.startsWith('-i') || arg === '--in-place')) {
    throw new Error(`sed: editing files in place is not available in the browser edition; change files with the edit tools. It has ${SED_FORMS}.`);
  }
  const [script = '', ...paths] = rest.filter((arg) => !isFlag(arg) || /^-e$/.test(arg)).filter((arg) => arg !== '-e');
  const address = /^\s*(?:(\d+|\$)(?:\s*,\s*(\d+|\$))?|\/((?:[^/\\]|\\.)*)\/)\s*p\s*;?\s*$/.exec(script);
  if (!quiet || !address) throw new Error(`sed: '${script}' is not available in the browser edition; it has ${SED_FORMS}.`);
  const lines = textLines(await inputText('sed', paths, scope));
  const lineOf = (value: string) => (value === '$' ? lines.length : Number(value));
  if (address[3] !== undefined) {
    const pattern = new RegExp(address[3]);
    return lines.filter((line) => pattern.test(line)).join('\n');
  }
  const from = lineOf(address[1]);
  const to = address[2] === undefined ? from : lineOf(address[2]);
  return lines.slice(Math.max(0, from - 1), Math.max(from - 1, to)).join('\n');
};

const mkdir: FileCommand = async (args, scope) => {
  for (const path of requireOperands('mkdir', args)) {
    const resolved = writableCommandPath(path, scope.tree(), scope.cwd);
    await scope.tools.createFolder(resolved);
  }
  return '';
};

const touch: FileCommand = async (args, scope) => {
  for (const path of requireOperands('touch', args)) {
    const resolved = writableCommandPath(path, scope.tree(), scope.cwd);
    if (!(await exists(scope, resolved))) await scope.tools.writeFile(resolved, '', { source: 'browser-command', assumeNew: true });
  }
  return '';
};

/** "-r", "-rf", "-R" or Windows "/s" ask for a recursive removal or copy. */
const isRecursive = (args: readonly string[]) => args.some((arg) => (isFlag(arg) && !arg.startsWith('--') && /r/i.test(arg)) || arg === '--recursive' || /^\/s$/i.test(arg));

const removal = (program: string): FileCommand => async (args, scope) => {
  const recursive = isRecursive(args);
  for (const path of requireOperands(program, args)) {
    const resolved = at(scope, path);
    if (resolved === '/') throw new Error(`${program}: refusing to remove the workspace root.`);
    const node = findNode(scope.tree(), resolved);
    if (node?.kind === 'directory' && !recursive) throw new Error(`${program}: cannot remove ${resolved}: it is a directory (use -r).`);
    await scope.tools.deleteEntry(resolved, { recursive });
  }
  return '';
};

/** Copies a file, or a folder's files with -r, byte for byte; a target that is a folder receives the source by name. */
async function copyEntry(program: string, args: string[], scope: FileCommandScope): Promise<{ from: string; to: string }> {
  const [source, target] = requireOperands(program, args, 2);
  const from = at(scope, source);
  const currentTree = scope.tree();
  let to = writableCommandPath(target, currentTree, scope.cwd);
  const sourceNode = findNode(currentTree, from);
  if (findNode(currentTree, to)?.kind === 'directory') to = joinPath(to, baseName(from));
  if (from === to) throw new Error(`${program}: ${from} and ${to} are the same file.`);
  if (to.startsWith(`${from}/`)) throw new Error(`${program}: cannot copy ${from} into itself.`);
  if (sourceNode?.kind === 'directory') {
    if (program !== 'mv' && program !== 'move' && !isRecursive(args)) throw new Error(`${program}: ${from} is a directory (use -r).`);
    await scope.tools.createFolder(to);
    for (const file of filesUnder(currentTree, from)) await scope.tools.copyFile(file.path, `${to}${file.path.slice(from.length)}`, { source: 'browser-command' });
  } else {
    await scope.tools.copyFile(from, to, { source: 'browser-command' });
  }
  return { from, to };
}

const copier = (program: string): FileCommand => async (args, scope) => {
  await copyEntry(program, args, scope);
  return '';
};

const mover = (program: string): FileCommand => async (args, scope) => {
  // Where the source lands (as copyEntry says), and whether nothing was there before: then the move made it.
  const [source, target] = requireOperands(program, args, 2);
  const before = scope.tree();
  let landing = writableCommandPath(target, before, scope.cwd);
  if (findNode(before, landing)?.kind === 'directory') landing = joinPath(landing, baseName(at(scope, source)));
  const fresh = !findNode(before, landing);
  const { from, to } = await copyEntry(program, args, scope);
  try {
    await scope.tools.deleteEntry(from, { recursive: true });
  } catch (error) {
    // The source may not be removed (it holds what the agent may not touch): the move leaves no copy of it behind.
    if (fresh && to === landing) await scope.tools.deleteEntry(to, { recursive: true }).catch(() => undefined);
    throw error;
  }
  return '';
};

const grepInput = (scope: FileCommandScope) => ({ tree: scope.tree(), tools: scope.tools, stdin: scope.stdin, piped: scope.piped, cwd: scope.cwd });
const grep: FileCommand = async (args, scope) => runGrep('grep', args, grepInput(scope));
const rg: FileCommand = async (args, scope) => runGrep('rg', args, grepInput(scope));

export const FILE_COMMANDS: Readonly<Record<string, FileCommand>> = {
  pwd: async (_, scope) => scope.cwd,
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
  sort,
  uniq,
  sed,
  mkdir,
  touch,
  rm: removal('rm'),
  del: removal('del'),
  cp: copier('cp'),
  copy: copier('copy'),
  mv: mover('mv'),
  move: mover('move'),
};
