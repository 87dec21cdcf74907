import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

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

export default defineConfig({
  plugins: [react(), keepRootLinks()],
  // Module and style addresses stay relative ("./assets/..."): every window's
  // page is "/index.html" at the root of the application's own origin.
  base: './',
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
    sourcemap: false,
    // Font files stay files, however small: the style sheet names them by
    // Unicode range and WebKit fetches only those the page's text needs,
    // while a font inlined as a data address is parsed with the sheet and
    // decoded at start whether any text uses it or not.
    assetsInlineLimit: (file) => (/\.woff2?$/.test(file) ? false : undefined),
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
  },
});
