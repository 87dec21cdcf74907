// The browser edition's own build: every call of the core bridge's desktop check written as `false`,
// so that what only the desktop window draws leaves the browser edition's first script, while the
// window's build keeps it. The app's root is bundled here as the page's build bundles it, both ways.
// @vitest-environment node
import { resolve } from 'node:path';
import { build, type Plugin, type Rollup } from 'vite';
import { describe, expect, it } from 'vitest';

import { webEditionPage, withDesktopCheckFolded } from '../../build/web-edition-page.mjs';

const srcFolder = resolve(__dirname, '../../src');
const ENTRY = '\0web-edition-entry';

describe('the desktop check in the browser edition build', () => {
  it.each([
    ['a view that takes it from the core bridge', '/f/src/views/a.tsx', "import { isDesktopShell } from '../core/bridge';\nconst d = isDesktopShell();", "import { isDesktopShell } from '../core/bridge';\nconst d = false;"],
    ['a module beside the bridge, the import over lines', '/f/src/core/b.ts', "import {\n  invokeCore,\n  isDesktopShell,\n} from './bridge';\nif (isDesktopShell() && x) y();", "import {\n  invokeCore,\n  isDesktopShell,\n} from './bridge';\nif (false && x) y();"],
    ['a module two folders down', '/f/src/views/shell/c.tsx', "import { failureText, isDesktopShell } from '../../core/bridge';\nreturn isDesktopShell() ? a : b;", "import { failureText, isDesktopShell } from '../../core/bridge';\nreturn false ? a : b;"],
    ['the bridge itself, which defines it', '/f/src/core/bridge.ts', 'export function isDesktopShell(): boolean { return true; }\nconst d = isDesktopShell();', null],
    ['a function of its own by that name', '/f/src/views/d.ts', 'function isDesktopShell() { return true; }\nconst d = isDesktopShell();', null],
    ['the name passed, not called', '/f/src/views/e.ts', "import { isDesktopShell } from '../core/bridge';\nuse(isDesktopShell);", null],
    ['a package outside the page', '/f/node_modules/p/index.js', "import { isDesktopShell } from '../core/bridge';\nisDesktopShell();", null],
  ])('%s', (_case, id, code, folded) => {
    expect(withDesktopCheckFolded(code, id)).toBe(folded);
  });
});

/** The page's source modules the app root's first chunks hold, by their path under src/. */
async function firstChunkModules(webEdition: boolean): Promise<string[]> {
  const entry: Plugin = {
    name: 'web-edition-entry',
    resolveId: (id) => (id === ENTRY ? ENTRY : null),
    load: (id) => (id === ENTRY ? `export { App } from ${JSON.stringify(`${srcFolder}/App.tsx`)};` : null),
  };
  const output = (await build({
    configFile: false,
    logLevel: 'silent',
    mode: 'production',
    plugins: webEdition ? [webEditionPage()[0] as Plugin, entry] : [entry],
    build: { write: false, minify: true, target: 'es2020', rollupOptions: { input: ENTRY, preserveEntrySignatures: 'exports-only', onwarn: (warning, warn) => (warning.code === 'EVAL' ? undefined : warn(warning)) } },
    worker: { format: 'es' },
  })) as Rollup.RollupOutput | Rollup.RollupOutput[];
  // The entry and the chunks it imports statically: what the page loads before its first render.
  const chunks = new Map((Array.isArray(output) ? output : [output]).flatMap((one) => one.output).flatMap((file) => (file.type === 'chunk' ? [[file.fileName, file] as const] : [])));
  const first = [...chunks.values()].find((chunk) => chunk.facadeModuleId === ENTRY);
  if (!first) throw new Error('no first chunk');
  const reached = new Set<string>();
  const walk = (fileName: string) => {
    if (reached.has(fileName)) return;
    reached.add(fileName);
    for (const next of chunks.get(fileName)?.imports ?? []) walk(next);
  };
  walk(first.fileName);
  return [...reached]
    .flatMap((fileName) => Object.keys(chunks.get(fileName)?.modules ?? {}))
    .filter((id) => id.startsWith(`${srcFolder}/`))
    .map((id) => id.slice(srcFolder.length + 1));
}

describe("the app root's first chunk", { timeout: 120000 }, () => {
  it("holds what only the desktop window draws in the window's build and leaves it out of the browser edition's", async () => {
    const [windowBuild, webEditionBuild] = [await firstChunkModules(false), await firstChunkModules(true)];
    for (const desktopOnly of ['views/chat/sideChats/SideChatDock.tsx', 'views/shell/feedback/FeedbackForm.tsx', 'views/roduzazed/sidebar/RoduzazedSidebarToggle.tsx', 'workspace/sync/coreDiskFeed.ts']) {
      expect(windowBuild).toContain(desktopOnly);
      expect(webEditionBuild).not.toContain(desktopOnly);
    }
    // The browser edition's start view stays in both.
    for (const browserStart of ['views/start/BrowserPickerStage.tsx', 'views/files/WorkspaceFooter.tsx', 'turn/browser/BrowserRuntimeSlot.tsx', 'views/shell/AppShell.tsx']) {
      expect(windowBuild).toContain(browserStart);
      expect(webEditionBuild).toContain(browserStart);
    }
  });
});
