// The languages the symbol index parses, by file extension, and the grammar
// file each one loads. The grammars are served from the root of the origin.

const GRAMMAR_BY_EXTENSION: Record<string, string> = {
  js: 'javascript',
  jsx: 'javascript',
  ts: 'typescript',
  tsx: 'tsx',
  py: 'python',
  rb: 'ruby',
  go: 'go',
  rs: 'rust',
};

/** The extension key of a path: the word characters after its last ".", case kept ("" when none). */
export function extensionKeyOf(path: string): string {
  const match = /\.(\w+)$/.exec(path);
  return match ? match[1] : '';
}

/** The grammar name for an extension key ("tsx", "python"), or null when the index does not parse it. */
export function grammarFor(extension: string): string | null {
  return Object.prototype.hasOwnProperty.call(GRAMMAR_BY_EXTENSION, extension) ? GRAMMAR_BY_EXTENSION[extension] : null;
}

export function grammarFileOf(grammar: string): string {
  return `/tree-sitter-${grammar}.wasm`;
}

export function isIndexedPath(path: string): boolean {
  return grammarFor(extensionKeyOf(path)) !== null;
}
