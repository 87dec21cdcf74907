import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

import { pagePolicyFile } from './build/page-policy.mjs';
import { startFaceFetches } from './build/start-face-fetches.mjs';

// The manifest and icon links of the page shell name root files
// ("/favicon.ico"); the relative base below would otherwise rewrite them to
// "./favicon.ico", which breaks for pages served below the root.
function keepRootLinks(): Plugin {
  return {
    name: 'quorvex-keep-root-links',
    enforce: 'post',
    transformIndexHtml: {
      order: 'post',
      handler: (html) => html.replace(/href="\.\/(manifest\.webmanifest|favicon\.(?:ico|png|svg))"/g, 'href="/$1"'),
    },
  };
}

// The tree-sitter grammars the symbol index loads, published with their npm
// packages; the page fetches them from the root of its origin.
const GRAMMARS = [
  'tree-sitter-javascript/tree-sitter-javascript.wasm',
  'tree-sitter-typescript/tree-sitter-typescript.wasm',
  'tree-sitter-typescript/tree-sitter-tsx.wasm',
  'tree-sitter-python/tree-sitter-python.wasm',
  'tree-sitter-ruby/tree-sitter-ruby.wasm',
  'tree-sitter-go/tree-sitter-go.wasm',
  'tree-sitter-rust/tree-sitter-rust.wasm',
  'tree-sitter-css/tree-sitter-css.wasm',
];

function treeSitterGrammars(): Plugin {
  const require = createRequire(import.meta.url);
  return {
    name: 'quorvex-tree-sitter-grammars',
    apply: 'build',
    generateBundle() {
      for (const grammar of GRAMMARS) {
        this.emitFile({ type: 'asset', fileName: basename(grammar), source: readFileSync(require.resolve(grammar)) });
      }
    },
  };
}

// What only the web edition loads (its history database and thread history,
// symbol index, browser folder and chat runtime, and their libraries) is
// written under web/, which the app's embedded asset table leaves out: the
// window never asks for it. A chunk goes there only when every module in it is such.
const WEB_EDITION_MODULES = [
  '/node_modules/@sqlite.org/sqlite-wasm/',
  '/node_modules/web-tree-sitter/',
  '/node_modules/js-tiktoken/',
  '/node_modules/ignore/',
  '/src/history/',
  '/src/symbols/',
  '/src/workspace/browser/',
  '/src/turn/browser/',
  '/src/threads/browserThreadHistory',
];

function webEditionOnly(moduleIds: readonly string[]): boolean {
  const real = moduleIds.filter((id) => !id.startsWith('\0'));
  return real.length > 0 && real.every((id) => WEB_EDITION_MODULES.some((part) => id.includes(part)));
}

const webEditionOutput = {
  entryFileNames: 'web/[name]-[hash].js',
  chunkFileNames: 'web/[name]-[hash].js',
  assetFileNames: 'web/[name]-[hash][extname]',
};

export default defineConfig({
  plugins: [react(), keepRootLinks(), treeSitterGrammars(), startFaceFetches(), pagePolicyFile()],
  // Module and style addresses stay relative ("./assets/..."): every window's
  // page is "/index.html" at the root of the application's own origin.
  base: './',
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  // Scripts and style sheets come out ASCII-only (other characters as escapes, the same
  // strings at run time). WebKit keeps a script's text as the bytes it loaded when they
  // are ASCII, but as a second, 16-bit copy when one character is beyond Latin-1: for the
  // first script, 1.1 MB more in the web process for as long as the page lives.
  esbuild: { charset: 'ascii' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
    sourcemap: false,
    // Font files stay files, however small: the style sheet names them by
    // Unicode range and WebKit fetches only those the page's text needs,
    // while a font inlined as a data address is parsed with the sheet and
    // decoded at start whether any text uses it or not.
    assetsInlineLimit: (file) => (/\.woff2?$/.test(file) ? false : /\.wasm$/.test(file) ? false : undefined),
    rollupOptions: {
      // web-tree-sitter's own loader uses eval; that is the package's, not a finding in this code.
      onwarn(warning, warn) {
        if (warning.code === 'EVAL' && (warning.id ?? '').includes('/node_modules/web-tree-sitter/')) return;
        warn(warning);
      },
      output: {
        chunkFileNames: (chunk) =>
          webEditionOnly(chunk.moduleIds) ? 'web/[name]-[hash].js' : 'assets/[name]-[hash].js',
        assetFileNames: (asset) =>
          (asset.names ?? (asset.name ? [asset.name] : [])).some((name) => name.endsWith('.wasm')) ? 'web/[name]-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  worker: {
    format: 'es',
    rollupOptions: { output: webEditionOutput },
  },
  test: {
    environment: 'jsdom',
    // Workers as threads of one process, not child processes: the same files and cases, each file in
    // its own module graph and page as before, for some 6% less CPU (a worker's start and its IPC).
    pool: 'threads',
    // The suite runs beside the core's tests on a loaded machine: a test checks what the page does,
    // never how fast, so its limit only catches a test that hangs. Tokenizer loads, the page's
    // whole-chat checks and the module scans take seconds on a busy core.
    testTimeout: 30000,
    hookTimeout: 30000,
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
    // Tests against the core's test broker run after the core is built (vitest.broker.config.ts).
    exclude: ['tests/**/*.broker.test.ts', 'node_modules/**'],
  },
});
