// What a workspace file is to the viewers: its file type, the highlighter's
// language for it, and the mode a new tab of it starts in.
import { baseName } from './paths';
import type { FileType, TabMode } from './types';

const CODE_EXTENSIONS = new Set(
  'bash cjs css csv diff env go java js jsx json kt kts less mjs patch php py rb rs sass scss sh sql toml ts tsx txt xml yaml yml zsh'.split(' '),
);

function extensionOf(path: string): string {
  const name = baseName(path).toLowerCase();
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1);
}

export function fileTypeOfPath(path: string): FileType {
  const name = baseName(path).toLowerCase();
  const extension = extensionOf(path);
  if (extension === 'md' || extension === 'mdx') return 'markdown';
  if (extension === 'html' || extension === 'htm') return 'html';
  if (name === 'dockerfile' || CODE_EXTENSIONS.has(extension)) return 'code';
  return 'unsupported';
}

/** Code, markdown and HTML tabs can be edited once loaded. */
export function isEditableType(type: FileType): boolean {
  return type === 'code' || type === 'markdown' || type === 'html';
}

export function defaultModeFor(type: FileType): TabMode {
  return isEditableType(type) ? 'preview' : 'edit';
}

/** The highlighter's languages, each with a grammar of its own. */
export const KNOWN_LANGUAGES = [
  'bash', 'css', 'diff', 'docker', 'go', 'html', 'java', 'javascript', 'json', 'jsx', 'kotlin', 'markdown',
  'php', 'python', 'ruby', 'rust', 'scss', 'sql', 'toml', 'tsx', 'typescript', 'xml', 'yaml',
] as const;

export type LanguageId = (typeof KNOWN_LANGUAGES)[number] | 'text';

const BY_EXTENSION: Record<string, LanguageId> = {
  js: 'javascript', mjs: 'javascript', cjs: 'javascript',
  jsx: 'jsx', ts: 'typescript', tsx: 'tsx',
  css: 'css', scss: 'scss', sass: 'scss', json: 'json',
  md: 'markdown', mdx: 'markdown', html: 'html', htm: 'html',
  py: 'python', rb: 'ruby', go: 'go', rs: 'rust', java: 'java', kt: 'kotlin', kts: 'kotlin', php: 'php',
  sh: 'bash', bash: 'bash', zsh: 'bash', yml: 'yaml', yaml: 'yaml', xml: 'xml', sql: 'sql', toml: 'toml',
  diff: 'diff', patch: 'diff',
};

/** The highlighter's language for a path, decided on its lower-cased name. */
export function languageIdForPath(path: string): LanguageId {
  const lower = String(path ?? '').toLowerCase();
  if (baseName(lower) === 'dockerfile' || lower.endsWith('.dockerfile')) return 'docker';
  return BY_EXTENSION[extensionOf(lower)] ?? 'text';
}
