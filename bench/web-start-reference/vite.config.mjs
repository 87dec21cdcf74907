import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The page server sends the policy a build writes beside its page; this page
// has no inline code, so the plainest policy serves.
function pagePolicy() {
  return {
    name: 'reference-page-policy',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'page-policy.json', source: JSON.stringify({ webEditionPolicy: "default-src 'self'" }) });
    },
  };
}

// Built as the app's page is: relative addresses, the same target.
export default defineConfig({
  plugins: [react(), pagePolicy()],
  base: './',
  build: { outDir: 'dist', emptyOutDir: true, target: 'es2020', sourcemap: false },
});
