// The parser worker's handling run in node, with the grammar files the npm
// packages ship.
import { createRequire } from 'node:module';

import { createParseHost } from '../../src/symbols/parseHost';

const require = createRequire(import.meta.url);

const GRAMMAR_FILES: Record<string, string> = {
  javascript: 'tree-sitter-javascript/tree-sitter-javascript.wasm',
  typescript: 'tree-sitter-typescript/tree-sitter-typescript.wasm',
  tsx: 'tree-sitter-typescript/tree-sitter-tsx.wasm',
  python: 'tree-sitter-python/tree-sitter-python.wasm',
  ruby: 'tree-sitter-ruby/tree-sitter-ruby.wasm',
  go: 'tree-sitter-go/tree-sitter-go.wasm',
  rust: 'tree-sitter-rust/tree-sitter-rust.wasm',
};

export const grammarFile = (grammar: string) => require.resolve(GRAMMAR_FILES[grammar]);

/** `grammarInput` may point a grammar elsewhere, e.g. at a missing file. */
export function nodeParseHost(grammarInput: (grammar: string) => string = grammarFile) {
  return createParseHost({ grammarInput });
}
