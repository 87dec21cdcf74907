// What kind of file a workspace path is to the file-index records: a code
// file with its language, a style sheet, a text file, or anything else.
import { extensionKeyOf } from './languages';

const CODE_LANGUAGES: Record<string, string> = {
  js: 'javascript',
  jsx: 'javascriptreact',
  ts: 'typescript',
  tsx: 'typescriptreact',
  py: 'python',
  rb: 'ruby',
  go: 'go',
  rs: 'rust',
};

const STYLE_LANGUAGES: Record<string, string> = { css: 'css', scss: 'scss', sass: 'sass', less: 'less' };

const TEXT_LANGUAGES: Record<string, string> = {
  md: 'markdown',
  mdx: 'markdown',
  json: 'json',
  jsonc: 'json',
  yaml: 'yaml',
  yml: 'yaml',
  html: 'html',
  htm: 'html',
  txt: 'text',
};

const LOCK_FILES = new Set(['package-lock.json', 'npm-shrinkwrap.json', 'pnpm-lock.yaml', 'yarn.lock', 'bun.lockb']);
const KNOWN_TEXT_FILES = new Set(['.env', '.env.example', '.gitignore', 'dockerfile', 'makefile', 'package.json', 'readme', 'readme.md']);
const BINARY_EXTENSIONS = new Set(
  '7z avif bin bmp db dll dmg doc docx exe gif gz heic ico jar jpeg jpg lockb mov mp3 mp4 otf pdf png sqlite tar ttf wasm webp woff woff2 zip'.split(' '),
);

const own = (table: Record<string, string>, key: string) => (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : null);

function fileNameOf(path: string): string {
  const slashed = path.replace(/\\/g, '/');
  return slashed.slice(slashed.lastIndexOf('/') + 1).toLowerCase();
}

/** The lower-cased extension of the file name, "" when it has no dot. */
function dottedExtensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1);
}

/** The code language of a path ("typescriptreact"), "" when the index does not parse it. */
export function codeLanguageOf(path: string): string {
  return own(CODE_LANGUAGES, extensionKeyOf(path)) ?? '';
}

/** "css", "scss", "sass" or "less" for a style sheet, else null. */
export function styleLanguageOf(path: string): string | null {
  return own(STYLE_LANGUAGES, dottedExtensionOf(fileNameOf(path)));
}

export function textLanguageOf(path: string): string {
  const extension = dottedExtensionOf(fileNameOf(path));
  if (!extension) return 'text';
  return own(TEXT_LANGUAGES, extension) ?? extension;
}

export function isTextFile(path: string): boolean {
  const name = fileNameOf(path);
  if (LOCK_FILES.has(name)) return false;
  if (KNOWN_TEXT_FILES.has(name)) return true;
  // A name without a dot is its own extension.
  const extension = name.includes('.') ? dottedExtensionOf(name) : name;
  return !own(CODE_LANGUAGES, extension) && !own(STYLE_LANGUAGES, extension) && !BINARY_EXTENSIONS.has(extension);
}
