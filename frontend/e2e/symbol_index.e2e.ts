// The symbol index in headless chromium: a page holding only the index, built
// with the app's build settings (the parser worker under web/, the runtime's
// WebAssembly beside it, the grammars at the root), parses saved files in the
// worker, hands a browser folder its file records and keeps its copy in
// IndexedDB.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startChromium, type Chromium } from './harness/chromium';
import { waitFor, type WebDriverSession } from './harness/webdriver';

const frontendDir = resolve(new URL('.', import.meta.url).pathname, '..');
const MIME: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

let outDir = '';
let server: Server | null = null;
let browser: Chromium | null = null;
let session: WebDriverSession | null = null;
let origin = '';

function serve(root: string): Promise<Server> {
  const files = createServer((request, response) => {
    const file = normalize(join(root, decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname)));
    if (!file.startsWith(root + sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((done) => files.listen(0, '127.0.0.1', () => done(files)));
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'quorvex-symbol-page-'));
  await build({
    configFile: join(frontendDir, 'vite.config.ts'),
    root: frontendDir,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, rollupOptions: { input: join(frontendDir, 'e2e/fixtures/symbolIndexPage.html') } },
  });
  server = await serve(outDir);
  const address = server.address();
  origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;

  browser = await startChromium('desktop');
  session = browser.session;
}, 120000);

afterAll(async () => {
  await browser?.stop();
  server?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

// Runs in the page: saves files through the index the way a browser folder does and reads back what it kept.
const SAVE_FILES = `
const done = arguments[arguments.length - 1];
(async () => {
  const { attachBrowserSymbolIndex, symbolIndex } = window.symbolIndexPage;
  const readStored = (path) => new Promise((resolve, reject) => {
    const open = indexedDB.open('vantor-symbol-index', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const read = open.result.transaction('symbols').objectStore('symbols').get(path);
      read.onsuccess = () => { open.result.close(); resolve(read.result); };
      read.onerror = () => reject(read.error);
    };
  });
  const arrivals = [];
  let wake = null;
  const arrived = (count) => new Promise((resolve) => {
    const check = () => arrivals.length >= count && resolve(arrivals.slice());
    wake = check;
    check();
  });

  attachBrowserSymbolIndex((path, record) => { arrivals.push({ path, record }); wake && wake(); });
  await symbolIndex.reindexSavedFile('src/App.JS', 'const a = 1;');
  await symbolIndex.reindexSavedFile('src/cart.ts', "import { Item } from './item';\\nexport class Cart {\\n  add(item: Item) {}\\n}\\n");
  const [first] = await arrived(1);
  const stored = await readStored('src/cart.ts');

  arrivals.length = 0;
  symbolIndex.setIndexedFileListener((file) => { arrivals.push({ path: file.filePath, source: file.source }); wake && wake(); });
  await symbolIndex.reindexSavedFile('src/cart.ts', "import { Item } from './item';\\nexport class Cart {\\n  add(item: Item) {}\\n}\\n");
  await symbolIndex.reindexSavedFile('src/cart.ts', 'export const empty = true;\\n');
  const sources = (await arrived(2)).map((entry) => entry.source);
  const restored = await readStored('src/cart.ts');
  done({ first, stored, hash: symbolIndex.hashOf('src/cart.ts'), sources, restored });
})().catch((error) => done({ error: String(error && error.stack || error) }));
`;

describe('the symbol index in a browser', () => {
  it('parses saved files in the worker, hands over their records and keeps them in IndexedDB', async () => {
    await session!.execute('location.assign(arguments[0]);', `${origin}/e2e/fixtures/symbolIndexPage.html`);
    await waitFor('the symbol index page', () => session!.execute<boolean>('return Boolean(window.symbolIndexPage);'), 30000);
    const result = await session!.executeAsync<Record<string, any>>(SAVE_FILES);
    expect(result.error).toBeUndefined();

    expect(result.first.path).toBe('src/cart.ts');
    const record = result.first.record;
    expect(record).toMatchObject({ kind: 'vantor_workspace.file_mise_en_place', language: 'typescript', parse_status: 'parsed', line_count: 5 });
    expect(record.import_block.imports).toEqual([expect.objectContaining({ source: './item', imported_symbols: ['Item'] })]);
    expect(record.classes_or_type_blocks.map((entry: { name: string }) => entry.name)).toEqual(['Cart']);
    expect(record.functions.map((entry: { name: string; parent: string }) => [entry.name, entry.parent])).toEqual([['Cart.add', 'Cart']]);

    expect(result.stored).toMatchObject({ hash: expect.stringMatching(/^[0-9a-f]{16}$/), chunks: [{ type: 'import' }, { type: 'class', name: 'Cart' }, { type: 'nested_function', name: 'add' }] });
    expect(typeof result.stored.timestamp).toBe('number');
    expect(result.sources).toEqual(['symbol-index', 'ast-worker']);
    expect(result.restored).toMatchObject({ hash: result.hash, chunks: [{ type: 'variable', name: 'empty', exported: true }] });
  });
});
