// The window's calls to the core's Roduzazed commands and its subscription to the job events.
// Each wrapper trims its texts, checks what the core would refuse, and turns a failure into an
// Error with the core's message (or the wrapper's own text).
import {
  invokeCore,
  isDesktopShell,
  listenGlobal,
  type CommandAnswer,
  type CommandArgs,
  type CommandArgsParameter,
  type PageCommand,
  type Unlisten,
  type Writable,
} from '../core/bridge';
import {
  readRoduzazedJobReport,
  readRoduzazedJobTable,
  readRoduzazedWake,
  type RoduzazedJobReport,
  type RoduzazedJobTable,
  type RoduzazedWake,
} from '../core/pageRecords.generated';
import { normaliseRoduzazedJob, type RoduzazedJob } from './jobRecord';

export const DESKTOP_ONLY = 'Roduzazed requires the Quorvex desktop app.';
export const LITE_DESKTOP_ONLY = 'Roduzazed Lite requires the Quorvex desktop app.';
export const JOB_ID_REQUIRED = 'jobId is required.';
export const THREAD_ID_REQUIRED = 'threadId is required.';
export const START_NOT_SEATED = 'Roduzazed start did not seat distinct coding chats.';
export const START_FAILED = 'Roduzazed could not start.';
export const RESUME_FAILED = 'Roduzazed could not resume that job.';
export const LITE_START_FAILED = 'Roduzazed Lite could not start.';
export const BRIEFING_EMPTY = 'Briefing cannot be empty.';
export const BRIEFING_FAILED = 'Could not update the Roduzazed briefing.';
export const INTERJECT_EMPTY = 'Interject text is required.';
export const INTERJECT_FAILED = 'Could not interject to Roduzazed.';

type Raw = Record<string, unknown>;
const isObject = (value: unknown): value is Raw => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const firstText = (raw: Raw, ...keys: string[]) => keys.map((key) => text(raw[key])).find(Boolean) ?? '';

/**
 * The message of a failed call: a non-empty text as it is, else a non-empty `message`, else (when
 * `asJson`) the JSON of a value that is not a text, unless it says nothing, else the fallback.
 */
export function roduzazedFailureText(reason: unknown, fallback: string, asJson = false): string {
  if (typeof reason === 'string' && reason.trim()) return reason;
  if (reason !== null && typeof reason === 'object') {
    const message = (reason as { message?: unknown }).message;
    if (typeof message === 'string' && message.trim()) return message;
  }
  if (asJson && typeof reason !== 'string' && !(reason instanceof Error)) {
    let json: string | undefined;
    try {
      json = JSON.stringify(reason);
    } catch {
      json = undefined;
    }
    if (json && json !== '{}' && json !== 'null') return json;
  }
  return fallback;
}

async function call<K extends PageCommand>(cmd: K, args: CommandArgs<K>, fallback: string, asJson = false): Promise<CommandAnswer<K>> {
  try {
    return await invokeCore<K>(cmd, ...([args] as CommandArgsParameter<K>));
  } catch (reason) {
    throw new Error(roduzazedFailureText(reason, fallback, asJson));
  }
}

function requireDesktop(message = DESKTOP_ONLY): void {
  if (!isDesktopShell()) throw new Error(message);
}

function requireJobId(jobId: unknown): string {
  const id = text(jobId);
  if (!id) throw new Error(JOB_ID_REQUIRED);
  return id;
}

/** Copies the optional texts that are not empty. */
function withOptional<T extends object, K extends string>(base: T, optional: Partial<Record<K, unknown>>): T & Partial<Record<K, string>> {
  const out: T & Partial<Record<K, string>> = { ...base };
  for (const [key, value] of Object.entries(optional) as [K, unknown][]) if (text(value)) out[key] = text(value) as (T & Partial<Record<K, string>>)[K];
  return out;
}

/** The LLM fields of a start or resume: the resolved request fields of the user's settings. */
export interface RoduzazedLlmFields {
  apiKey?: string;
  model?: string;
  provider?: string;
  endpoint?: string;
  byokKey?: string;
  openRouterApiKey?: string;
}

export interface AttachedFolder {
  folder: string;
  isWritable: boolean;
}

export interface StartRoduzazedInput extends RoduzazedLlmFields {
  projectFolder: string;
  outcomeIntent: string;
  notesForCodingAgentSupervisor?: string;
  attached?: readonly { folder?: string | null; isWritable?: boolean }[];
}

/** What the core answers a start or a resume of a job. */
export type RoduzazedStartedAnswer = CommandAnswer<'vantor_roduzazed_start'>;

export interface StartedRoduzazedJob {
  jobId: string;
  threadId: string;
  threadIdB: string;
  answer: RoduzazedStartedAnswer | null;
}

export async function startRoduzazedJob(input: StartRoduzazedInput): Promise<StartedRoduzazedJob> {
  requireDesktop();
  const attached: AttachedFolder[] = (input.attached ?? [])
    .filter((entry) => text(entry?.folder))
    .map((entry) => ({ folder: text(entry.folder), isWritable: entry.isWritable === true }));
  const request: CommandArgs<'vantor_roduzazed_start'>['request'] = {
    ...withOptional(
      {
        projectFolder: text(input.projectFolder),
        outcomeIntent: text(input.outcomeIntent),
        notesForCodingAgentSupervisor: text(input.notesForCodingAgentSupervisor),
        apiKey: text(input.apiKey),
        model: text(input.model),
        provider: text(input.provider) || 'openrouter',
      },
      { endpoint: input.endpoint, openRouterApiKey: input.openRouterApiKey, byokKey: input.byokKey },
    ),
    attached,
  };
  const answer = await call('vantor_roduzazed_start', { request }, START_FAILED, true);
  const started = isObject(answer) ? answer : null;
  const threadId = text(started?.threadId);
  const threadIdB = text(started?.threadIdB);
  if (!threadId || !threadIdB || threadId === threadIdB) throw new Error(START_NOT_SEATED);
  return { jobId: text(started?.jobId), threadId, threadIdB, answer: started };
}

/** Cancels every job; how many were cancelled (0 outside the desktop shell). */
export async function cancelAllRoduzazedJobs(): Promise<number> {
  if (!isDesktopShell()) return 0;
  return invokeCore('vantor_roduzazed_cancel');
}

/** Cancels one job; how many were cancelled (0 outside the desktop shell). */
export async function cancelRoduzazedJob(jobId: string): Promise<number> {
  if (!isDesktopShell()) return 0;
  const id = requireJobId(jobId);
  return invokeCore('vantor_roduzazed_cancel_job', { request: { jobId: id } });
}

/** Pauses one job; how many were paused. */
export async function pauseRoduzazedJob(jobId: string): Promise<number> {
  requireDesktop();
  const id = requireJobId(jobId);
  return invokeCore('vantor_roduzazed_pause_job', { request: { jobId: id } });
}

export interface ResumeRoduzazedInput {
  jobId: string;
  projectFolder: string;
  threadId?: string | null;
  apiKey?: string;
  model?: string;
  provider?: string;
  endpoint?: string;
  byokKey?: string;
}

/** Resumes a paused job; resolves with the core's job id (else ""). */
export async function resumeRoduzazedJob(input: ResumeRoduzazedInput): Promise<{ jobId: string; answer: RoduzazedStartedAnswer | null }> {
  requireDesktop();
  const jobId = requireJobId(input.jobId);
  const request = withOptional(
    {
      jobId,
      projectFolder: text(input.projectFolder),
      threadId: text(input.threadId) || null,
      apiKey: text(input.apiKey),
      model: text(input.model),
      provider: text(input.provider) || 'openrouter',
    },
    { endpoint: input.endpoint, byokKey: input.byokKey },
  );
  const answer = await call('vantor_roduzazed_resume_job', { request }, RESUME_FAILED, true);
  const resumed = isObject(answer) ? answer : null;
  return { jobId: text(resumed?.jobId), answer: resumed };
}

/** Whether the core holds a pause seal for the job; false on any doubt. */
export async function roduzazedSealExists(jobId: string, projectFolder: string): Promise<boolean> {
  const id = text(jobId);
  const folder = text(projectFolder);
  if (!isDesktopShell() || !id || !folder) return false;
  try {
    return (await invokeCore('vantor_roduzazed_seal_exists', { request: { jobId: id, projectFolder: folder } })) === true;
  } catch {
    return false;
  }
}

export interface RoduzazedSnapshot {
  runningCount: number;
  /** The jobs as listed, each normalised; entries without an id are dropped. */
  jobs: RoduzazedJob[];
}

/** The window's list of the core's job table (the snapshot command's answer or a `changed` payload). */
export function readRoduzazedSnapshot(table: RoduzazedJobTable | null): RoduzazedSnapshot {
  if (!table) return { runningCount: 0, jobs: [] };
  const running = Number.isFinite(table.runningCount) ? table.runningCount : 0;
  const jobs = table.jobs.map(normaliseRoduzazedJob).filter((job): job is RoduzazedJob => job !== null);
  return { runningCount: running, jobs };
}

export async function fetchRoduzazedSnapshot(): Promise<RoduzazedSnapshot> {
  if (!isDesktopShell()) return { runningCount: 0, jobs: [] };
  return readRoduzazedSnapshot(readRoduzazedJobTable(await invokeCore('vantor_roduzazed_snapshot')));
}

/** The `llm` object of a chat (the provider record) as Lite start and interject read it. */
function liteLlmFields(llm: unknown) {
  const raw = isObject(llm) ? llm : {};
  return withOptional(
    {
      apiKey: firstText(raw, 'apiKey', 'api_key'),
      model: text(raw.model),
      provider: text(raw.provider) || 'openrouter',
    },
    { endpoint: raw.endpoint, byokKey: firstText(raw, 'byokKey', 'byok_key') },
  );
}

export interface StartRoduzazedLiteInput {
  threadId: string;
  triggerQuery: string;
  workspaceRoot?: string | null;
  llm?: unknown;
  wakeToolPrefs?: unknown;
}

/** Starts a Lite takeover of a chat; resolves with the core's job id ("" when it gave none). */
export async function startRoduzazedLite(
  input: StartRoduzazedLiteInput,
): Promise<{ jobId: string; answer: CommandAnswer<'vantor_roduzazed_lite_start'> }> {
  requireDesktop(LITE_DESKTOP_ONLY);
  const threadId = text(input.threadId);
  if (!threadId) throw new Error(THREAD_ID_REQUIRED);
  const request: Writable<CommandArgs<'vantor_roduzazed_lite_start'>['request']> = {
    threadId,
    triggerQuery: text(input.triggerQuery),
    ...(text(input.workspaceRoot) ? { workspaceRoot: text(input.workspaceRoot) } : {}),
    ...liteLlmFields(input.llm),
  };
  if (input.wakeToolPrefs !== undefined && input.wakeToolPrefs !== null) request.wakeToolPrefs = input.wakeToolPrefs;
  const answer = await call('vantor_roduzazed_lite_start', { request }, LITE_START_FAILED);
  return { jobId: text(answer?.jobId), answer };
}

export async function setRoduzazedLiteBriefing(jobId: string, briefing: string): Promise<void> {
  requireDesktop(LITE_DESKTOP_ONLY);
  const id = requireJobId(jobId);
  const value = text(briefing);
  if (!value) throw new Error(BRIEFING_EMPTY);
  await call('vantor_roduzazed_lite_set_briefing', { request: { jobId: id, briefing: value } }, BRIEFING_FAILED);
}

export interface InterjectRoduzazedLiteInput {
  jobId: string;
  text: string;
  now?: boolean;
  llm?: unknown;
}

export async function interjectRoduzazedLite(input: InterjectRoduzazedLiteInput): Promise<void> {
  requireDesktop(LITE_DESKTOP_ONLY);
  const jobId = requireJobId(input.jobId);
  const said = text(input.text);
  if (!said) throw new Error(INTERJECT_EMPTY);
  const request: CommandArgs<'vantor_roduzazed_lite_interject'>['request'] = { jobId, text: said, now: input.now === true, ...liteLlmFields(input.llm) };
  await call('vantor_roduzazed_lite_interject', { request }, INTERJECT_FAILED);
}

/** Tells the core this window answers Roduzazed requests; a failure is only logged. */
export async function markRoduzazedCodingReady(workspaceRoot: string | null | undefined): Promise<void> {
  try {
    await invokeCore('vantor_roduzazed_coding_ready', { request: { ready: true, workspaceRoot: text(workspaceRoot) } });
  } catch (error) {
    console.warn('[roduzazed-coding] failed to mark window ready:', error);
  }
}

/** A job event as heard: each payload read as the core's record of it (null when it is not one). */
export type RoduzazedEvent =
  | { changed: RoduzazedJobTable | null }
  | { finished: RoduzazedJobReport | null }
  | { paused: RoduzazedJobReport | null }
  | { wake: RoduzazedWake | null };

const EVENTS: readonly [string, (payload: unknown) => RoduzazedEvent][] = [
  ['vantor://roduzazed-changed', (payload) => ({ changed: readRoduzazedJobTable(payload) })],
  ['vantor://roduzazed-finished', (payload) => ({ finished: readRoduzazedJobReport(payload) })],
  ['vantor://roduzazed-paused', (payload) => ({ paused: readRoduzazedJobReport(payload) })],
  ['vantor://roduzazed-wake', (payload) => ({ wake: readRoduzazedWake(payload) })],
];

/**
 * Hears the four job events of every window. The returned function removes all of them, also
 * those whose subscription is still on its way.
 */
export function subscribeRoduzazedEvents(callback: (event: RoduzazedEvent) => void): () => void {
  let closed = false;
  const unlistens: Unlisten[] = [];
  for (const [name, wrap] of EVENTS) {
    listenGlobal(name, (event) => {
      if (!closed) callback(wrap(event.payload ?? null));
    }).then(
      (unlisten) => {
        if (closed) unlisten();
        else unlistens.push(unlisten);
      },
      (error) => console.warn(`[roduzazed] could not hear ${name}:`, error),
    );
  }
  return () => {
    if (closed) return;
    closed = true;
    for (const unlisten of unlistens.splice(0)) unlisten();
  };
}
