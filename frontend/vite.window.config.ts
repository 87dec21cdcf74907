import type { UserConfig } from 'vite';

import { windowEntry } from './build/window-entry.mjs';
import base from './vite.config';

// The desktop window's page (built into dist-window, which the core embeds): the browser edition's
// build but for its first module, which is the window's entry (src/main.tsx).
const config = base as UserConfig;
export default {
  ...config,
  plugins: [...(config.plugins ?? []), windowEntry()],
  build: { ...config.build, outDir: 'dist-window' },
} satisfies UserConfig;
