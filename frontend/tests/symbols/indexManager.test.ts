// @vitest-environment node
import { createHash } from 'node:crypto';

import { afterEach, describe, expect, it, vi } from 'vitest';

import { IndexManager, rollingHash, type IndexedFile } from '../../src/symbols/indexManager';
import { ChannelWorker } from './channelWorker';

const workers: ChannelWorker[] = [];

afterEach(() => {
  workers.splice(0).forEach((worker) => worker.close());
  vi.restoreAllMocks();
});

/** A manager on a channel worker, with every listener call recorded in order. */
function setup() {
  const worker = new ChannelWorker();
  workers.push(worker);
  const createWorker = vi.fn(() => worker);
  const manager = new IndexManager({ createWorker });
  const calls: IndexedFile[] = [];
  let wake: (() => void) | null = null;
  manager.setIndexedFileListener((file) => {
    calls.push(file);
    wake?.();
  });
  /** Resolves once the listener has been called `count` times in all. */
  const called = (count: number) =>
    new Promise<IndexedFile[]>((resolve) => {
      const check = () => calls.length >= count && resolve(calls);
      wake = check;
      check();
    });
  return { worker, manager, createWorker, calls, called };
}

const sha = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex').slice(0, 16);

/** Resolves with the arguments of the first console.warn call whose text starts with `prefix`. */
function warned(prefix: string): Promise<unknown[]> {
  return new Promise((resolve) => {
    vi.spyOn(console, 'warn').mockImplementation((...args: unknown[]) => {
      if (String(args[0]).startsWith(prefix)) resolve(args);
    });
  });
}

const CLASS_FILE = 'export class Cart {\r\n  add(item) {}\r\n}\r\n';

describe('re-indexing a saved file', () => {
  it('parses a changed file, keeps methods by their full name and reuses the entry for the same text', async () => {
    const { worker, manager, createWorker, called } = setup();
    expect(createWorker).not.toHaveBeenCalled();

    await manager.reindexSavedFile('src/cart.ts', CLASS_FILE);
    const [parsed] = await called(1);
    expect(parsed).toMatchObject({ filePath: 'src/cart.ts', code: CLASS_FILE, hash: sha(CLASS_FILE), source: 'ast-worker' });
    // The worker parses the text with LF line ends.
    expect(worker.received[0]).toMatchObject({ type: 'parse', filePath: 'src/cart.ts', code: 'export class Cart {\n  add(item) {}\n}\n' });
    const lf = CLASS_FILE.replace(/\r\n/g, '\n');
    expect(manager.declarationsOf('src/cart.ts')).toEqual([
      expect.objectContaining({ type: 'class', name: 'Cart', exported: true, startByte: 0, endByte: lf.lastIndexOf('}') + 1 }),
      expect.objectContaining({ type: 'nested_function', name: 'add', parent: 'Cart', fullName: 'Cart.add', startByte: lf.indexOf('add'), endByte: lf.indexOf('{}') + 2 }),
    ]);
    expect(manager.hashOf('src/cart.ts')).toBe(sha(CLASS_FILE));

    await manager.reindexSavedFile('src/cart.ts', CLASS_FILE);
    const [, reused] = await called(2);
    expect(reused).toMatchObject({ source: 'symbol-index', hash: sha(CLASS_FILE), declarations: parsed.declarations });
    expect(worker.received).toHaveLength(1);

    await manager.reindexSavedFile('src/cart.ts', 'export const total = 0;\n');
    const [, , changed] = await called(3);
    expect(changed.source).toBe('ast-worker');
    expect(manager.declarationsOf('src/cart.ts')).toEqual([expect.objectContaining({ type: 'variable', name: 'total' })]);
    expect(createWorker).toHaveBeenCalledTimes(1);
  });

  it('leaves paths of other languages alone', async () => {
    const { worker, manager, calls } = setup();
    for (const path of ['src/App.JS', 'README.md', 'Makefile', 'styles/site.css']) await manager.reindexSavedFile(path, 'x');
    expect(worker.received).toEqual([]);
    expect(calls).toEqual([]);
  });

  it('matches answers that come back out of order to their requests', async () => {
    const { worker, manager, called } = setup();
    worker.hold('a.py');
    const first = manager.reindexSavedFile('a.py', 'def first():\n  pass\n');
    await worker.heldAnswers(1);
    await manager.reindexSavedFile('b.rs', 'fn second() {}\n');
    worker.releaseOne();
    await first;
    const calls = await called(2);
    expect(calls.map((call) => call.filePath)).toEqual(['b.rs', 'a.py']);
    expect(manager.declarationsOf('a.py').map((d) => d.name)).toEqual(['first']);
    expect(manager.declarationsOf('b.rs').map((d) => d.name)).toEqual(['second']);
  });

  it('keeps the newest save of a file when an older parse answers last', async () => {
    const { worker, manager, calls } = setup();
    worker.hold('a.go');
    const older = manager.reindexSavedFile('a.go', 'package a\nfunc Old() {}\n');
    await worker.heldAnswers(1);
    const newer = manager.reindexSavedFile('a.go', 'package a\nfunc New() {}\n');
    await worker.heldAnswers(2);
    worker.releaseOne('newest');
    await newer;
    worker.releaseOne();
    await older;
    expect(manager.declarationsOf('a.go').map((d) => d.name)).toEqual(['New']);
    expect(calls.map((call) => call.code)).toEqual(['package a\nfunc New() {}\n']);
  });

  it('drops a parse that answers after the index was reset', async () => {
    const { worker, manager, calls } = setup();
    worker.hold('a.ts');
    const pending = manager.reindexSavedFile('a.ts', 'const a = 1;');
    await worker.heldAnswers(1);
    manager.reset();
    worker.releaseOne();
    await pending;
    expect(manager.hashOf('a.ts')).toBeNull();
    expect(calls).toEqual([]);
  });

  it('rejects every pending parse when the worker fails, keeps what was stored and uses the same worker next', async () => {
    const { worker, manager, createWorker, called } = setup();
    await manager.reindexSavedFile('a.ts', 'const a = 1;');
    await called(1);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failures: string[] = [];
    vi.spyOn(console, 'warn').mockImplementation((text: unknown) => void failures.push(String(text)));

    worker.hold('a.ts');
    worker.hold('b.ts');
    const pending = [manager.reindexSavedFile('a.ts', 'const changed = 2;'), manager.reindexSavedFile('b.ts', 'const b = 1;')];
    await worker.heldAnswers(2);
    worker.crash('out of memory');
    await Promise.all(pending);

    expect(errors).toHaveBeenCalledWith('[IndexManager] Worker error:', expect.anything());
    expect(failures.sort()).toEqual(['[IndexManager] Re-index failed for a.ts:', '[IndexManager] Re-index failed for b.ts:']);
    expect(manager.declarationsOf('a.ts').map((d) => d.name)).toEqual(['a']);
    expect(manager.hashOf('b.ts')).toBeNull();

    await manager.reindexSavedFile('c.ts', 'const c = 1;');
    expect(manager.declarationsOf('c.ts').map((d) => d.name)).toEqual(['c']);
    expect(createWorker).toHaveBeenCalledTimes(1);
  });

  it('logs a failing listener and keeps the entry', async () => {
    const { manager } = setup();
    const logged = warned('[IndexManager] Indexed file rerireda failed:');
    manager.setIndexedFileListener(() => Promise.reject(new Error('store full')));
    await manager.reindexSavedFile('a.ts', 'const a = 1;');
    expect((await logged)[1]).toEqual(new Error('store full'));
    expect(manager.declarationsOf('a.ts')).toHaveLength(1);
  });

  it.each([
    ['', '0'],
    ['a', '61'],
    ['ab', 'c21'],
    // 31^6 overflows 32 bits: the value wraps and its absolute value is written.
    ['zzzzzzz', Math.abs([...'zzzzzzz'].reduce((h, c) => (Math.imul(h, 31) + c.charCodeAt(0)) | 0, 0)).toString(16)],
  ])('hashes %j as %s without a digest', (text, expected) => {
    expect(rollingHash(text)).toBe(expected);
  });
});

describe('the desktop snapshot and deltas', () => {
  const SNAPSHOT = {
    symbols: [
      { filePath: 'src/a.ts', name: 'A', type: 'class', exported: true, startByte: 0, endByte: 40 },
      { filePath: 'src/a.ts', name: 'run', type: 'nested_function', parent: 'A', startByte: 10, endByte: 30 },
      { filePath: 'src/b.rs', name: 'Point', type: 'struct' },
    ],
  };

  it('answers false and leaves the index alone without a symbol list', async () => {
    const { manager, called } = setup();
    await manager.reindexSavedFile('a.ts', 'const a = 1;');
    await called(1);
    const status = vi.fn();
    manager.setStatusListener(status);
    expect(manager.hydrateFromSnapshot({} as never)).toBe(false);
    expect(manager.hydrateFromSnapshot(null)).toBe(false);
    expect(manager.declarationsOf('a.ts')).toHaveLength(1);
    expect(status).not.toHaveBeenCalled();
  });

  it('replaces the index with the snapshot, grouped by file, and reports ready', () => {
    const { manager } = setup();
    manager.applyDelta({ filePath: 'old.ts', symbols: [{ name: 'x', type: 'variable' }] });
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const status = vi.fn();
    manager.setStatusListener(status);

    expect(manager.hydrateFromSnapshot(SNAPSHOT)).toBe(true);
    expect(manager.hashOf('old.ts')).toBeNull();
    expect(manager.hashOf('src/a.ts')).toBe('cli-snapshot');
    expect(manager.declarationsOf('src/a.ts')).toEqual([
      { type: 'class', name: 'A', exported: true, parent: null, startByte: 0, endByte: 40 },
      { type: 'nested_function', name: 'run', exported: false, parent: 'A', startByte: 10, endByte: 30, fullName: 'A.run' },
    ]);
    expect(manager.declarationsOf('src/b.rs')).toEqual([{ type: 'struct', name: 'Point', exported: false, parent: null, startByte: 0, endByte: 0 }]);
    expect(status).toHaveBeenCalledWith({ status: 'ready', progress: { current: 0, total: 0 } });
    expect(info.mock.calls).toEqual([['[index] Hydrating from CLI snapshot: 3 symbols'], ['[index] Hydration complete: 2 files, 3 symbols']]);

    manager.reset();
    expect(manager.statusReport()).toEqual({ status: 'idle', progress: { current: 0, total: 0 } });
    expect(manager.declarationsOf('src/a.ts')).toEqual([]);
  });

  it.each([
    ['a move drops the old path and stores the new one', { filePath: 'src/c.ts', oldPath: 'src/a.ts', symbols: [{ name: 'C', type: 'class' }] }, true, { 'src/a.ts': null, 'src/c.ts': 'cli-snapshot', 'src/b.rs': 'cli-snapshot' }],
    ['an empty list drops the file', { filePath: 'src/b.rs', symbols: [] }, true, { 'src/a.ts': 'cli-snapshot', 'src/b.rs': null }],
    ['a delta without a path changes nothing', { symbols: [{ name: 'x' }] }, false, { 'src/a.ts': 'cli-snapshot', 'src/b.rs': 'cli-snapshot' }],
  ])('%s', (_name, delta, answer, hashes) => {
    const { manager } = setup();
    vi.spyOn(console, 'info').mockImplementation(() => {});
    manager.hydrateFromSnapshot(SNAPSHOT);
    expect(manager.applyDelta(delta)).toBe(answer);
    for (const [path, hash] of Object.entries(hashes)) expect(manager.hashOf(path)).toBe(hash);
  });
});
