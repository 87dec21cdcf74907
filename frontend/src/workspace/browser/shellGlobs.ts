// Glob expansion of a command's words, as a shell does it before the command
// runs: a word with unquoted "*", "?" or "[...]" becomes the paths of the
// copy it matches (relative words stay relative, absolute ones absolute),
// sorted; a word that matches nothing stays as it was typed. A glob never
// reaches a name starting with "." unless its part starts with one, and
// sees only what the agent may see.
import type { FileTreeNode } from '../types';
import type { CommandWord } from './commandLine';
import { globToRegExp } from './textMatching';

const GLOB_CHARACTER = /(^|[^\\])[*?[]/;
const unescaped = (part: string) => part.replace(/\\(.)/g, '$1');

/** The entries of the folder at the matched path so far ('' for the root). */
interface Match {
  shown: string;
  children: readonly FileTreeNode[];
  directory: boolean;
}

function step(matches: Match[], part: string, last: boolean, join: (shown: string, name: string) => string): Match[] {
  if (part === '.' || part === '') return matches.map((match) => ({ ...match, shown: join(match.shown, part) }));
  const glob = GLOB_CHARACTER.test(part);
  const test = glob ? globToRegExp(part) : null;
  const literal = unescaped(part);
  const next: Match[] = [];
  for (const match of matches) {
    const candidates = glob
      ? match.children.filter((node) => (node.name.startsWith('.') ? part.startsWith('.') : true) && test!.test(node.name))
      : match.children.filter((node) => node.name === literal);
    for (const node of candidates) {
      if (!last && node.kind !== 'directory') continue;
      next.push({ shown: join(match.shown, node.name), children: node.children ?? [], directory: node.kind === 'directory' });
    }
  }
  return next;
}

/** The children of the folder at `path` ("/" the tree itself); none when there is no such folder. */
function childrenAt(tree: readonly FileTreeNode[], path: string): readonly FileTreeNode[] {
  let nodes = tree;
  for (const name of path.split('/').filter(Boolean)) {
    const next = nodes.find((node) => node.name === name && node.kind === 'directory');
    if (!next) return [];
    nodes = next.children ?? [];
  }
  return nodes;
}

/** The words a shell would pass for `word`; a relative glob matches under the folder `cwd`. */
export function expandWord(word: CommandWord, tree: readonly FileTreeNode[], cwd = '/'): string[] {
  if (word.glob === null) return [word.text];
  const absolute = word.glob.startsWith('/');
  const parts = word.glob.split('/');
  if (absolute) parts.shift();
  // "src/*/" names folders only, each with its slash.
  const foldersOnly = parts.length > 1 && parts[parts.length - 1] === '';
  if (foldersOnly) parts.pop();
  if (parts.some((part) => part === '..')) return [word.text];
  const join = (shown: string, name: string) => (shown === '' ? (absolute ? `/${name}` : name) : `${shown}/${name}`);
  let matches: Match[] = [{ shown: '', children: absolute ? tree : childrenAt(tree, cwd), directory: true }];
  parts.forEach((part, index) => {
    matches = step(matches, part, index === parts.length - 1, join);
  });
  const found = matches.filter((match) => match.shown !== '' && (!foldersOnly || match.directory)).map((match) => (foldersOnly ? `${match.shown}/` : match.shown));
  if (found.length === 0) return [word.text];
  return found.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** Every word of a command expanded, in order. */
export function expandWords(words: readonly CommandWord[], tree: readonly FileTreeNode[], cwd = '/'): string[] {
  return words.flatMap((word) => expandWord(word, tree, cwd));
}
