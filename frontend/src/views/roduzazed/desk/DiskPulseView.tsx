// What a run changed on disk, as the run lists show it: the created, edited
// and deleted counts and the added and removed lines.
import type { DiskPulse } from '../../../roduzazed/jobRecord';
import { diskPulseParts, showsDiskPulse } from '../../../roduzazed/runFormat';

export function DiskPulseView({ pulse, live }: { pulse: DiskPulse; live: boolean }) {
  if (!showsDiskPulse(live, pulse)) return null;
  const parts = diskPulseParts(pulse);
  return (
    <span className="roduzazed-disk-pulse" aria-label={parts.label} role="group">
      {parts.files && <span className="roduzazed-disk-files">{parts.files}</span>}
      {parts.added && <span className="roduzazed-disk-added">{parts.added}</span>}
      {parts.removed && <span className="roduzazed-disk-removed">{parts.removed}</span>}
    </span>
  );
}
