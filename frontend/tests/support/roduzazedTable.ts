// The Roduzazed table as the core writes it (`vantor://roduzazed-changed`, the snapshot command's answer):
// every job with each member its record requires, the test's own members over them.
import type { BeginPrepNotice, ReleaseNotice, RoduzazedJobReport, RoduzazedJobTable, RoduzazedWake, SeatedNotice } from '../../src/core/pageRecords.generated';
import type { DiskPulseEntry, JobEntry, RoduzazedUsageEntry } from '../../src/roduzazed/jobRecord';

export type JobEntryFields = Partial<Omit<JobEntry, 'diskPulse' | 'usage'>> & {
  diskPulse?: Partial<DiskPulseEntry>;
  usage?: Partial<RoduzazedUsageEntry>;
};

/** A disk pulse as the core writes it: its files counted from its changes and its activity from both, unless given. */
export function diskPulseEntry(fields: Partial<DiskPulseEntry> = {}): DiskPulseEntry {
  const created = fields.created ?? 0;
  const edited = fields.edited ?? 0;
  const deleted = fields.deleted ?? 0;
  const files = fields.files ?? created + edited + deleted;
  const addedLines = fields.addedLines ?? 0;
  const removedLines = fields.removedLines ?? 0;
  const hasActivity = fields.hasActivity ?? (files > 0 || addedLines > 0 || removedLines > 0);
  return { created, edited, deleted, files, addedLines, removedLines, hasActivity };
}

/** A usage as the core writes it: its total the prompt and completion counts, unless given. */
export function usageEntry(fields: Partial<RoduzazedUsageEntry> = {}): RoduzazedUsageEntry {
  const promptTokens = fields.promptTokens ?? 0;
  const completionTokens = fields.completionTokens ?? 0;
  return {
    promptTokens,
    completionTokens,
    totalTokens: fields.totalTokens ?? promptTokens + completionTokens,
    cachedTokens: fields.cachedTokens ?? 0,
    wakeCount: fields.wakeCount ?? 0,
    cost: fields.cost ?? 0,
  };
}


/** One job of the table: the core's empty values for what the test leaves out. */
export function coreJob(fields: JobEntryFields): JobEntry {
  const { diskPulse, usage, ...rest } = fields;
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
    ...rest,
    diskPulse: diskPulseEntry(diskPulse),
    usage: usageEntry(usage),
  };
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

/** A "release" host-turn notice as the core writes it: the core's empty values for what the test leaves out. */
export function coreRelease(jobId: string, completion: Partial<ReleaseNotice['completion']> = {}): ReleaseNotice {
  return { jobId, completion: { status: '', summary: '', rounds: 0, ...completion } };
}

/** A "begin_prep" host-turn notice as the core writes it. */
export function coreBeginPrep(fields: Partial<BeginPrepNotice>): BeginPrepNotice {
  return { jobId: '', threadId: '', salienceQuery: '', hostOwnsWorkspaceMap: true, ...fields };
}

/** A "roduzazed_seated" host-turn notice as the core writes it. */
export function coreSeated(fields: Partial<SeatedNotice>): SeatedNotice {
  return {
    jobId: '',
    threadId: '',
    threadIdB: '',
    rootPath: '',
    resume: false,
    runOwner: 'vantor_host',
    workspaceFileTree: '',
    workspaceHasSourceFiles: false,
    ...fields,
  };
}

/** The table of these jobs. */
export function coreTable(jobs: readonly JobEntryFields[], runningCount = 0): RoduzazedJobTable {
  return { runningCount, jobs: jobs.map(coreJob) };
}
