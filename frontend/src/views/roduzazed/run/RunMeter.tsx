// The ring's meter: the job's usage in short (the long form as its tooltip)
// and what the run changed on disk.
import { isLiveJob, type RoduzazedJob } from '../../../roduzazed/jobRecord';
import { diskPulseParts, showsDiskPulse, usageLongLine, usageShortLine } from '../../../roduzazed/runFormat';

export function RunMeter({ job }: { job: RoduzazedJob | null }) {
  const usage = job ? usageShortLine(job.usage) : '';
  const pulse = job && showsDiskPulse(isLiveJob(job), job.diskPulse) ? diskPulseParts(job.diskPulse) : null;
  return (
    <div className="roduzazed-meter" data-testid="roduzazed-meter">
      {usage && (
        <span className="roduzazed-meter-usage" title={usageLongLine(job?.usage)}>
          {usage}
        </span>
      )}
      {pulse && (pulse.files || pulse.added || pulse.removed) && (
        <span className="roduzazed-disk-pulse" aria-label={pulse.label} title={pulse.label}>
          {pulse.files && <span className="roduzazed-disk-files">{pulse.files}</span>}
          {pulse.added && <span className="roduzazed-disk-added">{pulse.added}</span>}
          {pulse.removed && <span className="roduzazed-disk-removed">{pulse.removed}</span>}
        </span>
      )}
    </div>
  );
}
