// Line counts of a change: how many lines the shortest edit from one text to
// the other adds and removes (Myers' algorithm over lines). A binary file's
// change (a text with a NUL character, as a binary file's bytes read) counts
// no lines: it is marked binary instead.
import type { BinarySizes, DiffStats } from './types';

/** Whether the text is a binary file's bytes as read: it holds a NUL character. */
export const isBinaryText = (text: string) => text.includes('\u0000');

/** The stats of a binary file's change, with its sizes where they are known. */
export const binaryDiffStats = (sizes: BinarySizes = { before: null, after: null }): DiffStats => ({ added: 0, removed: 0, binary: sizes });

/** A size in bytes as people read it: "812 B", "39.1 KB", "2.4 MB". */
export function byteSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** "binary", then the sizes known: "binary 39.1 KB" for a file made or removed, "binary 12 B → 39.1 KB" for one changed. */
export function binaryChangeText(sizes: BinarySizes): string {
  const { before, after } = sizes;
  if (before !== null && after !== null) return `binary ${byteSizeText(before)} → ${byteSizeText(after)}`;
  if (after !== null) return `binary ${byteSizeText(after)}`;
  if (before !== null) return `binary ${byteSizeText(before)}`;
  return 'binary';
}

/** The stats with the binary sizes given, when they are a binary file's. */
export function withBinarySizes(stats: DiffStats, sizes: BinarySizes | null | undefined): DiffStats {
  return stats.binary && sizes ? { ...stats, binary: { before: sizes.before ?? stats.binary.before, after: sizes.after ?? stats.binary.after } } : stats;
}

function lines(text: string): string[] {
  if (text === '') return [];
  const parts = text.replace(/\r\n/g, '\n').split('\n');
  if (parts[parts.length - 1] === '') parts.pop();
  return parts;
}

export function lineDiffStats(before: string, after: string): DiffStats {
  if (before !== after && (isBinaryText(before) || isBinaryText(after))) return binaryDiffStats();
  const a = lines(before);
  const b = lines(after);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA -= 1;
    endB -= 1;
  }
  const n = endA - start;
  const m = endB - start;
  if (n === 0 || m === 0) return { added: m, removed: n };
  // The edit distance D (insertions plus deletions); common lines = (n + m - D) / 2.
  const max = n + m;
  const v = new Int32Array(2 * max + 2);
  for (let d = 0; d <= max; d += 1) {
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[max + k - 1] < v[max + k + 1]) ? v[max + k + 1] : v[max + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[start + x] === b[start + y]) {
        x += 1;
        y += 1;
      }
      v[max + k] = x;
      if (x >= n && y >= m) {
        const common = (n + m - d) / 2;
        return { added: m - common, removed: n - common };
      }
    }
  }
  return { added: m, removed: n };
}
