// A change's size as the file lists show it: the lines it added and removed,
// or for a binary file, which has no lines, "binary" and its sizes.
import type { BinarySizes, DiffStats } from '../../workspace/types';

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

export function DiffCounts({ stats }: { stats: DiffStats | null | undefined }) {
  if (stats?.binary) return <span className="stat-binary">{binaryChangeText(stats.binary)}</span>;
  return (
    <>
      <span className="stat-added">+{stats?.added ?? 0}</span> <span className="stat-removed">-{stats?.removed ?? 0}</span>
    </>
  );
}
