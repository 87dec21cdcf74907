// A change's size as the file lists show it: the lines it added and removed,
// or for a binary file, which has no lines, "binary" and its sizes.
import { binaryChangeText } from '../../workspace/lineDiff';
import type { DiffStats } from '../../workspace/types';

export function DiffCounts({ stats }: { stats: DiffStats | null | undefined }) {
  if (stats?.binary) return <span className="stat-binary">{binaryChangeText(stats.binary)}</span>;
  return (
    <>
      <span className="stat-added">+{stats?.added ?? 0}</span> <span className="stat-removed">-{stats?.removed ?? 0}</span>
    </>
  );
}
