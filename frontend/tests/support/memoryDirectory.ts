// An in-memory folder with the browser's File System Access shape
// (FileSystemDirectoryHandle and FileSystemFileHandle, the parts the page
// uses), for tests that run outside a browser: the user's granted folder and
// the Origin Private File System alike. The end-to-end suite drives the
// browser's own handles.

type Entry = MemoryDirectory | MemoryFile;

function notFound(name: string): DOMException {
  return new DOMException(`A requested file or directory could not be found: ${name}`, 'NotFoundError');
}

function typeMismatch(name: string): DOMException {
  return new DOMException(`The path supplied exists, but was not an entry of requested type: ${name}`, 'TypeMismatchError');
}

export class MemoryFile {
  readonly kind = 'file' as const;
  bytes: Uint8Array = new Uint8Array();
  lastModified = Date.now();

  constructor(readonly name: string) {}

  async getFile(): Promise<File> {
    return new File([this.bytes as Uint8Array<ArrayBuffer>], this.name, { lastModified: this.lastModified });
  }

  async createWritable(options: { keepExistingData?: boolean } = {}) {
    let pending: Uint8Array = options.keepExistingData ? this.bytes.slice() : new Uint8Array();
    const encoder = new TextEncoder();
    const toBytes = async (data: unknown): Promise<Uint8Array> => {
      if (typeof data === 'string') return encoder.encode(data);
      if (data instanceof Uint8Array) return data;
      if (data instanceof ArrayBuffer) return new Uint8Array(data);
      if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
      if (data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
      throw new TypeError('unsupported write');
    };
    return {
      write: async (data: unknown) => {
        const chunk = await toBytes(data);
        const next = new Uint8Array(pending.length + chunk.length);
        next.set(pending);
        next.set(chunk, pending.length);
        pending = next;
      },
      truncate: async (size: number) => {
        pending = pending.slice(0, size);
      },
      close: async () => {
        this.bytes = pending;
        this.lastModified = Date.now();
      },
      abort: async () => undefined,
    };
  }

  async isSameEntry(other: unknown): Promise<boolean> {
    return other === this;
  }
}

export class MemoryDirectory {
  readonly kind = 'directory' as const;
  readonly children = new Map<string, Entry>();

  constructor(readonly name: string) {}

  async getDirectoryHandle(name: string, options: { create?: boolean } = {}): Promise<MemoryDirectory> {
    const found = this.children.get(name);
    if (found) {
      if (found.kind !== 'directory') throw typeMismatch(name);
      return found;
    }
    if (!options.create) throw notFound(name);
    const made = new MemoryDirectory(name);
    this.children.set(name, made);
    return made;
  }

  async getFileHandle(name: string, options: { create?: boolean } = {}): Promise<MemoryFile> {
    const found = this.children.get(name);
    if (found) {
      if (found.kind !== 'file') throw typeMismatch(name);
      return found;
    }
    if (!options.create) throw notFound(name);
    const made = new MemoryFile(name);
    this.children.set(name, made);
    return made;
  }

  async removeEntry(name: string, options: { recursive?: boolean } = {}): Promise<void> {
    const found = this.children.get(name);
    if (!found) throw notFound(name);
    if (found.kind === 'directory' && found.children.size > 0 && !options.recursive) {
      throw new DOMException(`Directory not empty: ${name}`, 'InvalidModificationError');
    }
    this.children.delete(name);
  }

  async *entries(): AsyncIterableIterator<[string, Entry]> {
    for (const entry of Array.from(this.children.entries())) yield entry;
  }

  async *keys(): AsyncIterableIterator<string> {
    for (const name of Array.from(this.children.keys())) yield name;
  }

  async *values(): AsyncIterableIterator<Entry> {
    for (const entry of Array.from(this.children.values())) yield entry;
  }

  [Symbol.asyncIterator]() {
    return this.entries();
  }

  async isSameEntry(other: unknown): Promise<boolean> {
    return other === this;
  }

  async queryPermission(): Promise<PermissionState> {
    return 'granted';
  }

  async requestPermission(): Promise<PermissionState> {
    return 'granted';
  }
}

/** A folder holding the given files, by slash-separated path ("src/a.ts"); a path ending in "/" makes an empty folder. */
export async function memoryFolder(name: string, files: Record<string, string | Uint8Array> = {}): Promise<MemoryDirectory> {
  const root = new MemoryDirectory(name);
  for (const [path, content] of Object.entries(files)) {
    const parts = path.split('/').filter(Boolean);
    const folderOnly = path.endsWith('/');
    let dir = root;
    const last = folderOnly ? parts.length : parts.length - 1;
    for (let i = 0; i < last; i += 1) dir = await dir.getDirectoryHandle(parts[i], { create: true });
    if (folderOnly) continue;
    const file = await dir.getFileHandle(parts[parts.length - 1], { create: true });
    file.bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
  }
  return root;
}

/** Every file of a folder as path → text, for assertions. */
export async function folderTexts(root: MemoryDirectory, prefix = ''): Promise<Record<string, string>> {
  const out: Record<string, string> = {};
  for (const [name, entry] of root.children) {
    const path = prefix ? `${prefix}/${name}` : name;
    if (entry.kind === 'directory') Object.assign(out, await folderTexts(entry, path));
    else out[path] = new TextDecoder().decode(entry.bytes);
  }
  return out;
}
