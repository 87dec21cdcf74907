// The page's symbol index: the declarations of each file with the hash of the
// text they were parsed from. A browser workspace fills it by parsing saved
// files in the parser worker; a Remote Control workspace fills it from the
// desktop's snapshot and deltas. Touched only from the page's main thread.
import type { Declaration, DeclarationChunk } from './declarations';
import { isIndexedPath } from './languages';
import { indexedDbSymbolStore, type SymbolStore } from './symbolStore';
import { WorkerClient, type WorkerPort } from './workerClient';

export type IndexedFileSource = 'ast-worker' | 'symbol-index';

export interface IndexedFile {
  filePath: string;
  code: string;
  hash: string;
  declarations: readonly Declaration[];
  source: IndexedFileSource;
}

export type IndexedFileListener = (file: IndexedFile) => void | Promise<void>;

export interface IndexProgress {
  current: number;
  total: number;
}

export interface IndexStatusReport {
  status: 'idle' | 'ready';
  progress: IndexProgress;
}

export type IndexStatusListener = (report: IndexStatusReport) => void;

/** A symbol as the desktop sends it in a snapshot or a delta. */
export interface SnapshotSymbol {
  filePath?: string;
  name?: string;
  type?: string;
  exported?: boolean;
  parent?: string | null;
  startByte?: number;
  endByte?: number;
}

export interface SymbolDelta {
  filePath?: string;
  symbols?: SnapshotSymbol[];
  oldPath?: string;
}

/** The hash of entries that came from the desktop rather than from a parse. */
export const SNAPSHOT_HASH = 'cli-snapshot';

interface IndexEntry {
  hash: string;
  declarations: Declaration[];
}

export interface IndexManagerOptions {
  /** Makes the parser worker; called on the first parse only. */
  createWorker: () => WorkerPort;
  /** The write-through copy; null keeps the index in memory only. */
  store?: SymbolStore | null;
}

export function normalizeLineEnds(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** h = h × 31 + code unit over 32 bits, as the hex digits of its absolute value. */
export function rollingHash(text: string): string {
  let hash = 0;
  for (let i = 0; i < text.length; i += 1) hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  return Math.abs(hash).toString(16);
}

/** The first 8 bytes of the SHA-256 of the text's UTF-8, in hex; the rolling hash where the page has no digest. */
export async function contentHash(text: string): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return rollingHash(text);
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(text));
  return hex(new Uint8Array(digest, 0, 8));
}

function declarationOf(chunk: Declaration): Declaration {
  if (chunk.type === 'nested_function' && chunk.parent) return { ...chunk, fullName: `${chunk.parent}.${chunk.name}` };
  return chunk;
}

const offset = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function snapshotDeclaration(symbol: SnapshotSymbol): Declaration {
  return declarationOf({
    type: String(symbol.type ?? ''),
    name: String(symbol.name ?? ''),
    exported: symbol.exported === true,
    parent: typeof symbol.parent === 'string' ? symbol.parent : null,
    startByte: offset(symbol.startByte),
    endByte: offset(symbol.endByte),
  });
}

export class IndexManager {
  private readonly client: WorkerClient;
  private readonly store: SymbolStore | null;
  private readonly files = new Map<string, IndexEntry>();
  private listener: IndexedFileListener | null = null;
  private statusListener: IndexStatusListener | null = null;
  private status: IndexStatusReport['status'] = 'idle';
  private progress: IndexProgress = { current: 0, total: 0 };
  // A parse answered after a reset, or after a newer save of the same file,
  // is dropped: `generation` counts resets, `latest` holds each path's newest save.
  private generation = 0;
  private saves = 0;
  private readonly latest = new Map<string, number>();

  constructor(options: IndexManagerOptions) {
    this.client = new WorkerClient(options.createWorker);
    this.store = options.store ?? null;
  }

  /** Parses a saved file again unless its text is unchanged, refreshes its entry and tells the listener. */
  async reindexSavedFile(path: string, text: string): Promise<void> {
    if (typeof path !== 'string' || !isIndexedPath(path)) return;
    const code = typeof text === 'string' ? text : '';
    const generation = this.generation;
    this.saves += 1;
    const save = this.saves;
    this.latest.set(path, save);
    const current = () => generation === this.generation && this.latest.get(path) === save;
    try {
      const hash = await contentHash(code);
      if (!current()) return;
      const stored = this.files.get(path);
      if (stored && stored.hash === hash) {
        this.notify({ filePath: path, code, hash, declarations: stored.declarations, source: 'symbol-index' });
        return;
      }
      const answer = await this.client.request<{ chunks?: DeclarationChunk[] }>({ type: 'parse', filePath: path, code: normalizeLineEnds(code) });
      if (!current()) return;
      const chunks = Array.isArray(answer.chunks) ? answer.chunks : [];
      const declarations = chunks.map(declarationOf);
      this.files.set(path, { hash, declarations });
      this.notify({ filePath: path, code, hash, declarations, source: 'ast-worker' });
      await this.store?.put(path, { hash, chunks, timestamp: Date.now() });
    } catch (error) {
      console.warn(`[IndexManager] Re-index failed for ${path}:`, error);
    } finally {
      if (this.latest.get(path) === save) this.latest.delete(path);
    }
  }

  /** The one indexed-file listener; null removes it. */
  setIndexedFileListener(listener: IndexedFileListener | null): void {
    this.listener = listener;
  }

  /** The one status listener, told when a snapshot has been hydrated; null removes it. */
  setStatusListener(listener: IndexStatusListener | null): void {
    this.statusListener = listener;
  }

  reset(): void {
    this.generation += 1;
    this.files.clear();
    this.latest.clear();
    this.status = 'idle';
    this.progress = { current: 0, total: 0 };
  }

  /** Replaces the index with the desktop's snapshot; false (index untouched) when it has no symbol list. */
  hydrateFromSnapshot(snapshot: { symbols?: SnapshotSymbol[] } | null | undefined): boolean {
    const symbols = snapshot && Array.isArray(snapshot.symbols) ? snapshot.symbols : null;
    if (!symbols) return false;
    console.info(`[index] Hydrating from CLI snapshot: ${symbols.length} symbols`);
    this.generation += 1;
    this.files.clear();
    this.latest.clear();
    let stored = 0;
    for (const symbol of symbols) {
      if (!symbol || typeof symbol.filePath !== 'string') continue;
      let entry = this.files.get(symbol.filePath);
      if (!entry) {
        entry = { hash: SNAPSHOT_HASH, declarations: [] };
        this.files.set(symbol.filePath, entry);
      }
      entry.declarations.push(snapshotDeclaration(symbol));
      stored += 1;
    }
    this.status = 'ready';
    this.progress = { current: 0, total: 0 };
    this.statusListener?.(this.statusReport());
    console.info(`[index] Hydration complete: ${this.files.size} files, ${stored} symbols`);
    return true;
  }

  /** One file's symbols from the desktop: a move drops the old path; an empty list drops the file. */
  applyDelta(delta: SymbolDelta | null | undefined): boolean {
    const filePath = delta?.filePath;
    if (typeof filePath !== 'string' || !filePath) return false;
    if (typeof delta?.oldPath === 'string' && delta.oldPath && delta.oldPath !== filePath) this.drop(delta.oldPath);
    this.drop(filePath);
    const symbols = Array.isArray(delta?.symbols) ? delta.symbols : [];
    if (symbols.length > 0) {
      this.files.set(filePath, { hash: SNAPSHOT_HASH, declarations: symbols.filter(Boolean).map(snapshotDeclaration) });
    }
    return true;
  }

  declarationsOf(path: string): readonly Declaration[] {
    return this.files.get(path)?.declarations ?? [];
  }

  hashOf(path: string): string | null {
    return this.files.get(path)?.hash ?? null;
  }

  statusReport(): IndexStatusReport {
    return { status: this.status, progress: { ...this.progress } };
  }

  private drop(path: string): void {
    this.files.delete(path);
    this.latest.delete(path);
  }

  private notify(file: IndexedFile): void {
    const listener = this.listener;
    if (!listener) return;
    Promise.resolve()
      .then(() => listener(file))
      .catch((error) => console.warn('[IndexManager] Indexed file rerireda failed:', error));
  }
}

/** The page's one symbol index. Its parser worker starts on the first parse, which the desktop never asks for. */
export const symbolIndex = new IndexManager({
  createWorker: () => new Worker(new URL('./astWorker.ts', import.meta.url), { type: 'module', name: 'ast-worker' }),
  store: indexedDbSymbolStore(),
});
