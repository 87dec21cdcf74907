// The frames around what the agent reads of a file or a folder: a snapshot
// of exact lines with an id the agent can name, and a complete listing.

export interface ReadFrameOptions {
  startLine?: number | null;
  maxLines?: number | null;
  fullFile?: boolean;
  showLineNumbers?: boolean;
}

const BLOCK_ID_PREFIX = 'editable_block_id_';
const BLOCK_ID_SPACE = 36 ** 6;
/** Files shorter than this are read whole when no range is asked for. */
const WHOLE_FILE_LINES = 600;
const LONG_FILE_WINDOW = 400;
const SHORT_FILE_WINDOW = 600;
const MIN_WINDOW = 120;
const MAX_WINDOW = 2_000;

/** A fresh block id: the prefix and six base-36 characters. */
export function newEditableBlockId(random: () => number = Math.random): string {
  const value = Math.min(BLOCK_ID_SPACE - 1, Math.floor(random() * BLOCK_ID_SPACE));
  return `${BLOCK_ID_PREFIX}${value.toString(36).padStart(6, '0')}`;
}

/** The file's lines; a final line feed ends the last line rather than starting another. */
function fileLines(text: string): string[] {
  if (text === '') return [];
  const lines = text.split(/\r?\n/);
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

const wholeNumber = (value: number | null | undefined): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? Math.floor(value) : null;

/** Which lines a read shows: the first (1-based) and how many at most. */
function readWindow(total: number, options: ReadFrameOptions): { start: number; count: number } {
  const start = wholeNumber(options.startLine);
  const max = wholeNumber(options.maxLines);
  if (start === null && max === null && total < WHOLE_FILE_LINES) return { start: 1, count: total };
  const first = Math.max(1, start ?? 1);
  if (options.fullFile) return { start: first, count: Math.min(total, MAX_WINDOW) };
  const wanted = max ?? (total >= WHOLE_FILE_LINES ? LONG_FILE_WINDOW : SHORT_FILE_WINDOW);
  return { start: first, count: Math.min(MAX_WINDOW, Math.max(MIN_WINDOW, wanted)) };
}

/** The snapshot text of a read of `text`, the file at `path`. */
export function frameRead(path: string, text: string, options: ReadFrameOptions = {}): string {
  const lines = fileLines(String(text ?? ''));
  const { start, count } = readWindow(lines.length, options);
  const shown = lines.slice(start - 1, start - 1 + count);
  const body = options.showLineNumbers
    ? shown.map((line, index) => `${String(start + index).padStart(4)} | ${line}`)
    : shown;
  const out = [`Current snapshot. Exact content for ${path}.`, `Exact block ID: ${newEditableBlockId()}`, `File: ${path}`, '', ...body];
  const last = start + shown.length - 1;
  if (last < lines.length) {
    out.push(
      '',
      `[Output truncated at line ${last}. Use workspace.read_files on ${path} with chunk_request_id when more of the current file is needed.]`,
    );
  }
  return out.join('\n');
}

/** The workspace path of a listing entry's name under the listed folder. */
function entryPath(folder: string, name: string): string {
  const base = folder.replace(/\\/g, '/').replace(/\/+$/, '');
  const relative = name.replace(/\\/g, '/').replace(/\/+$/, '');
  if (relative.startsWith('/')) return relative;
  return `${base.startsWith('/') ? base : `/${base}`}/${relative}`.replace(/\/{2,}/g, '/');
}

/**
 * The listing text of a folder: its entries (one a line, possibly prefixed
 * "dir: " or "file: ") without empty lines and without what `isHidden` hides.
 */
export function frameListing(path: string, entries: string | readonly string[], isHidden: (path: string) => boolean = () => false): string {
  const lines = typeof entries === 'string' ? entries.split(/\r?\n/) : entries;
  const kept = lines.filter((line) => {
    if (line.trim() === '') return false;
    const name = line.replace(/^(dir|file): /, '').trim();
    return !isHidden(entryPath(path, name));
  });
  return [
    `Current snapshot. Complete listing for ${path}. Re-run only after file tree changes or for a different directory.`,
    '',
    ...(kept.length > 0 ? kept : ['(empty directory)']),
  ].join('\n');
}
