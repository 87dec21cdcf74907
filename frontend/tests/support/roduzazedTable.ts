// The Roduzazed table as the core writes it (`vantor://roduzazed-changed`, the snapshot command's answer):
// every job with each member its record requires, the test's own members over them.
import type { RoduzazedJobReport, RoduzazedJobTable, RoduzazedWake } from '../../src/core/pageRecords.generated';

type TableJob = RoduzazedJobTable['jobs'][number];

const NO_DISK_PULSE = { created: 0, edited: 0, deleted: 0, files: 0, addedLines: 0, removedLines: 0, hasActivity: false };
const NO_USAGE = { promptTokens: 0, completionTokens: 0, totalTokens: 0, cachedTokens: 0, wakeCount: 0, cost: 0 };

/** One job of the table: the core's empty values for what the test leaves out. */
export function coreJob(job: Record<string, unknown>): TableJob {
  return {
    id: '',
    status: '',
    outcomeIntent: '',
    summary: '',
    projectFolder: '',
    runOwner: '',
    kind: 'full',
    rounds: 0,
    startedAtMs: 0,
    hasSeal: false,
    diskPulse: NO_DISK_PULSE,
    usage: NO_USAGE,
    ...job,
  } as TableJob;
}

/** One wake as `vantor://roduzazed-wake` carries it: the core's empty values for what the test leaves out. */
export function coreWake(wake: Record<string, unknown>): RoduzazedWake {
  return {
    wakeId: '',
    jobId: '',
    atMs: 0,
    actor: '',
    model: '',
    usage: { promptTokens: 0, completionTokens: 0, totalTokens: 0 },
    messages: [],
    resultSummary: '',
    reasoning: '',
    result: '',
    elapsedMs: 0,
    ...wake,
  } as RoduzazedWake;
}

/** How a job paused or ended as `vantor://roduzazed-finished` and `-paused` carry it: the core's empty values for what the test leaves out. */
export function coreReport(report: Record<string, unknown>): RoduzazedJobReport {
  return {
    kind: 'codingRoduzazedFinished',
    jobId: '',
    status: '',
    summary: '',
    source: 'vantor_roduzazed',
    outcomeIntent: '',
    projectFolder: '',
    rounds: 0,
    wakes: [],
    usage: { promptTokens: 0, completionTokens: 0, totalTokens: 0, cachedTokens: 0, wakeCount: 0, cost: 0 },
    hasSeal: false,
    ...report,
  } as RoduzazedJobReport;
}

/** The table of these jobs. */
export function coreTable(jobs: readonly Record<string, unknown>[], runningCount = 0): RoduzazedJobTable {
  return { runningCount, jobs: jobs.map(coreJob) };
}
