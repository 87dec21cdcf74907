// @vitest-environment node
// The page is built twice from these sources. The browser edition's first
// module draws its start view from its own markup and asks for its shell's
// module; the desktop window's first module is its entry, the shell itself.
// Both shells hold what the start view draws; the views it does not show load
// as chunks of their own when first needed. A static import from a module's
// graph would pull such a view back into it, so the graphs are walked here the
// way the bundler follows them.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { transformSync } from 'esbuild';
import { describe, expect, it } from 'vitest';

import { BROWSER_EDITION_ENTRY, WINDOW_ENTRY, windowEntry } from '../build/window-entry.mjs';
import viteConfig from '../vite.config';

const srcRoot = resolve(__dirname, '../src');

// Static imports and re-exports (`import type` and `export type` erase at build; `import()` splits).
const STATIC_IMPORT = /(?:^|\n)\s*(?:import|export)\s+(type\s+)?(?:[^;'"]*?\s+from\s+)?['"]([^'"]+)['"]/g;

function resolveModule(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate)) return candidate;
  }
  return null;
}

function staticGraph(entry: string): Set<string> {
  const seen = new Set<string>();
  const walk = (file: string) => {
    if (seen.has(file)) return;
    seen.add(file);
    const text = readFileSync(file, 'utf8');
    for (const match of text.matchAll(STATIC_IMPORT)) {
      if (match[1]) continue;
      const next = resolveModule(file, match[2]);
      if (next) walk(next);
    }
  };
  walk(entry);
  return new Set([...seen].map((file) => relative(srcRoot, file)));
}

const BARE_IMPORT = /(?:^|\n)\s*(?:import|export)\s+(type\s+)?(?:[^;'"]*?\s+from\s+)?['"]([^'".][^'"]*)['"]/g;

const MODULE_SCRIPT = /<script type="module"[^>]* src="([^"]+)"/g;

describe('the two pages\' first modules', () => {
  const page = readFileSync(resolve(__dirname, '../index.html'), 'utf8');
  const transform = windowEntry().transformIndexHtml as { handler: (html: string) => string };

  it('are the browser edition\'s start module and the window\'s entry, each the page\'s one module script', () => {
    expect([...page.matchAll(MODULE_SCRIPT)].map((match) => match[1])).toEqual([BROWSER_EDITION_ENTRY]);
    const windowPage = transform.handler(page);
    expect([...windowPage.matchAll(MODULE_SCRIPT)].map((match) => match[1])).toEqual([WINDOW_ENTRY]);
    // Nothing but the module script differs: the inline scripts the policy allows by hash stay as they are.
    expect(windowPage.replace(WINDOW_ENTRY, BROWSER_EDITION_ENTRY)).toBe(page);
    expect([BROWSER_EDITION_ENTRY, WINDOW_ENTRY].map((entry) => existsSync(join(srcRoot, '..', entry)))).toEqual([true, true]);
  });

  it('leave the window\'s page unbuilt when its module script is not the one the window\'s build swaps', () => {
    expect(() => transform.handler(page.replace(BROWSER_EDITION_ENTRY, '/src/other.ts'))).toThrow(BROWSER_EDITION_ENTRY);
  });
});

describe('the browser edition\'s first module', () => {
  const graph = staticGraph(join(srcRoot, 'startEntry.ts'));

  it('holds the start view\'s drawing and faces, and asks for the shell\'s module without holding it', () => {
    expect(graph).toContain('startView.ts');
    expect(graph).toContain('theme/startFacesReady.ts');
    expect(readFileSync(join(srcRoot, 'startEntry.ts'), 'utf8')).toContain("import('./browserMain')");
    for (const module of ['browserMain.tsx', 'main.tsx', 'App.tsx', 'startViewTakeOver.tsx', 'views/shell/AppShell.tsx', 'core/bridge.ts', 'core/pageRecords.generated.ts', 'llm/LlmProvider.tsx', 'workspace/WorkspaceProvider.tsx']) expect(graph).not.toContain(module);
  });

  it('imports no package but the style sheets', () => {
    const packages = [...graph].flatMap((module) =>
      [...readFileSync(join(srcRoot, module), 'utf8').matchAll(BARE_IMPORT)].filter((match) => !match[1]).map((match) => match[2]),
    );
    expect(packages.filter((name) => !name.endsWith('.css'))).toEqual([]);
  });
});

describe('the window\'s entry', () => {
  const graph = staticGraph(join(srcRoot, 'main.tsx'));

  it('holds the style sheets and faces, and none of the browser edition\'s drawn start view', () => {
    expect(graph).toContain('theme/startFacesReady.ts');
    expect(graph).toContain('theme/fonts.ts');
    for (const module of ['startEntry.ts', 'browserMain.tsx', 'startView.ts', 'startViewTakeOver.tsx']) expect(graph).not.toContain(module);
  });
});

describe.each(['main.tsx', 'browserMain.tsx'])('the shell\'s module %s', (shell) => {
  const graph = staticGraph(join(srcRoot, shell));

  it('holds the start view', () => {
    expect(graph).toContain('views/start/GetStartedStage.tsx');
    expect(graph).toContain('views/shell/AppShell.tsx');
    expect(graph).toContain('views/chat/lazyChatLane.tsx');
    // What the start view's header and overlays show or hear at once stays.
    expect(graph).toContain('views/mcp/McpButton.tsx');
    expect(graph).toContain('views/roduzazed/sidebar/RoduzazedSidebarToggle.tsx');
    expect(graph).toContain('views/shell/whiteboard/whiteboardPayload.ts');
    expect(graph).toContain('views/settings/ProviderStartView.tsx');
  });

  it.each([
    'views/chat/ChatLane.tsx',
    'views/chat/composer/Composer.tsx',
    'views/shell/HelpDocsDialog.tsx',
    'views/settings/ApiKeysDialog.tsx',
    // Parts without a face, loaded beside the first frame: the desktop's listeners (the browser edition
    // never fetches them), the job events' watch and the session health probe.
    'views/shell/DesktopListeners.tsx',
    'turn/hostTurn/HostTurnListener.tsx',
    'turn/hostTurn/feedRecords.ts',
    'roduzazed/coding/RoduzazedCodingResponder.tsx',
    'turn/queuedSendsKept.tsx',
    'roduzazed/run/runWatch.ts',
    'analytics/health/sessionHealthProbe.ts',
    // The desktop's workspace tools, made on the first call that needs them.
    'workspace/tools/workspaceTools.ts',
    'workspace/tools/desktopBackend.ts',
    // Rooms and sheets a person opens: split columns, side chats, the folder's chats, the whiteboard,
    // the pairing sheet, the Extensions sheet, the custom endpoint dialog.
    'views/chat/columns/SplitColumns.tsx',
    'views/chat/sideChats/FloatingSideChat.tsx',
    'views/chat/history/ThreadHistoryDock.tsx',
    'views/shell/whiteboard/WhiteboardPanel.tsx',
    'views/remoteControl/PairingSheet.tsx',
    'views/mcp/ExtensionsSheet.tsx',
    'views/settings/EndpointDialog.tsx',
    'views/files/find/ProjectFindDialog.tsx',
    'views/files/find/findLanes.ts',
    'views/files/tabs/TabStrip.tsx',
    // What a person does to the folder after the start: undoing a change, moving, deleting, uploading.
    'workspace/actions/changeUndo.ts',
    'workspace/actions/pathUndo.ts',
    'workspace/actions/revertAll.ts',
    'workspace/actions/ledgerSteps.ts',
    'workspace/actions/createdFolders.ts',
    'workspace/actions/entryOperations.ts',
    'workspace/actions/entryMoves.ts',
    'workspace/actions/entryDeletes.ts',
    'workspace/actions/uploads.ts',
  ])(
    'leaves out %s, which the start view does not show',
    (module) => {
      expect(graph).not.toContain(module);
    },
  );

  // The browser edition's shell draws its start view from its own module, with nothing more to fetch;
  // its chat runtime (the turn loop, the agent's tools, the thread history) loads once it is drawn.
  it('holds the browser edition\'s start view and leaves out its chat runtime', () => {
    expect(graph).toContain('views/start/BrowserPickerStage.tsx');
    expect(graph).toContain('views/files/WorkspaceFooter.tsx');
    expect(graph).toContain('turn/browser/BrowserRuntimeSlot.tsx');
    expect(graph).not.toContain('turn/browser/BrowserChatRuntime.tsx');
    expect(graph).not.toContain('turn/browser/browserChatRuntime.ts');
  });
});

describe('the page\'s style sheet', () => {
  it('keeps font files out of the style sheet, however small', () => {
    const inline = viteConfig.build?.assetsInlineLimit;
    expect(typeof inline).toBe('function');
    const decide = inline as (file: string, content: Buffer) => boolean | undefined;
    expect(decide('/x/geist-vietnamese-400-normal.woff2', Buffer.alloc(100))).toBe(false);
    expect(decide('/x/geist-cyrillic-ext-400-normal.woff', Buffer.alloc(100))).toBe(false);
    expect(decide('/x/icon.svg', Buffer.alloc(100))).toBeUndefined();
  });
});

// Every front-end module of the page's scripts, the first and the chunks loaded later.
function frontEndModules(folder = srcRoot): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return frontEndModules(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts') ? [relative(srcRoot, path)] : [];
  });
}

// WebKit keeps a script's text as the bytes it loaded only when they are ASCII; otherwise it keeps
// a decoded copy of the whole text beside them, 16-bit when one character is beyond Latin-1. Each
// module is minified as the build minifies it (Vite's esbuild options, its charset UTF-8 unless they
// name one); esbuild leaves regular expression literals as they are written.
describe('the page\'s scripts', () => {
  it('come out ASCII-only, so that the page keeps their text once', () => {
    const options = viteConfig.esbuild === false ? {} : (viteConfig.esbuild ?? {});
    const beyondAscii = frontEndModules()
      .filter((module) => {
        const output = transformSync(readFileSync(join(srcRoot, module), 'utf8'), {
          loader: module.endsWith('.tsx') ? 'tsx' : 'ts',
          jsx: 'automatic',
          minify: true,
          target: 'es2020',
          charset: options.charset ?? 'utf8',
        }).code;
        return /[^\x00-\x7f]/.test(output);
      })
      .sort();
    expect(beyondAscii).toEqual([]);
  });
});
