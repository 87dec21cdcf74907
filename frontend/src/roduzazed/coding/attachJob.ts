// The core attaching a job to this window's two seated coding threads: the
// checks (ids, owner, distinct threads, for a peer's job the open project and
// a runnable provider), then the binding, YOLO, the lock and the first card.
import { invokeCore, type CommandAnswer } from '../../core/bridge';
import { isObject, text } from '../../feed/feedItem';
import { llmSettingsController } from '../../llm/LlmProvider';
import { isLlmSettingsRunnable, overlayRequestLlm } from '../../llm/providerRecord';
import type { LlmSettings } from '../../llm/types';
import { NO_WORKSPACE_NAME, sameRoot } from '../../workspace/paths';
import { getWorkspaceSnapshot } from '../../workspace/store';
import { RUN_OWNER_HOST, RUN_OWNER_PEER } from '../jobRecord';
import { forgetKilledJob } from '../../turn/hostTurn/hostTurnRuns';
import { bindSlots, jobSlots, recordOwner, sendLock, settledJobs, endCardJobs, finishedJobs, stoppedJobs, yoloForJobThreads } from './jobBindings';
import { writeSessionCard } from './sessionCards';

export type Refusal = { ok: false; error: string; [key: string]: unknown };
export type Answer = Record<string, unknown>;

export const refuse = (error: string, extra: Record<string, unknown> = {}): Refusal => ({ ok: false, error, ...extra });

export const NO_PROVIDER = 'No runnable LLM provider. Connect OpenRouter or an OpenAI-compatible endpoint in Quorvex.';
export const WRONG_WINDOW = 'Quorvex attached Roduzazed to the wrong project window.';
export const NO_FOLDER_OPEN = 'Open a workspace folder before starting Roduzazed.';
export const NOT_SEATED = 'Roduzazed attach requires seated threadId and threadIdB; the core seats the coding chats, the window does not create them.';

const CREDENTIAL_READS = 21;
const CREDENTIAL_GAP_MS = 50;

/** The open desktop folder and whether a project is open. */
function openProject(): { folder: string; open: boolean } {
  const state = getWorkspaceSnapshot();
  const folder = state.desktopWorkspace?.active ? text(state.desktopWorkspace.rootPath) : '';
  const name = text(state.projectName);
  return { folder, open: Boolean(name) && name !== NO_WORKSPACE_NAME && name !== 'Connecting\u2026' };
}

/** The LLM override a peer's attach carries, reduced to provider, key, model and endpoint; null when it carries none. */
export function attachLlmOverride(body: Record<string, unknown>): Record<string, string> | null {
  const hasOwn = (raw: Record<string, unknown>) => Boolean(text(raw.apiKey) || text(raw.api_key) || text(raw.endpoint) || (text(raw.provider) && text(raw.model)));
  const source = isObject(body.llm) ? body.llm : isObject(body.provider) ? body.provider : hasOwn(body) ? body : null;
  if (!source) return null;
  const kind = `${text(source.kind)} ${text(source.provider)}`.toLowerCase();
  const endpoint = text(source.endpoint);
  const custom = kind.includes('openai_compatible') || kind.includes('openai-compatible') || Boolean(endpoint);
  return {
    provider: custom ? 'openai_compatible' : 'openrouter',
    apiKey: text(source.apiKey) || text(source.api_key),
    model: text(source.model),
    endpoint,
  };
}

/** The settings with the core's session credentials laid over them. */
function withCredentials(settings: LlmSettings, credentials: CommandAnswer<'gateway_get_session_credentials'>): LlmSettings {
  if (!credentials) return settings;
  const out: LlmSettings = { ...settings };
  if (credentials.provider === 'openai_compatible' || credentials.provider === 'openrouter') out.provider = credentials.provider;
  if (text(credentials.openRouterApiKey)) out.openRouterApiKey = text(credentials.openRouterApiKey);
  if (text(credentials.model)) out.model = text(credentials.model);
  if (isObject(credentials.customProvider)) out.customProvider = { ...(settings.customProvider ?? {}), ...credentials.customProvider } as LlmSettings['customProvider'];
  return out;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Whether the window's settings, with the override, can run; reads the core's session credentials while they cannot. */
async function providerReady(override: Record<string, string> | null): Promise<boolean> {
  let settings = overlayRequestLlm(llmSettingsController().get(), override ?? {});
  if (isLlmSettingsRunnable(settings)) return true;
  for (let read = 0; read < CREDENTIAL_READS; read += 1) {
    if (read > 0) await pause(CREDENTIAL_GAP_MS);
    const credentials = await invokeCore('gateway_get_session_credentials').catch(() => null);
    settings = withCredentials(settings, credentials);
    if (isLlmSettingsRunnable(settings)) return true;
  }
  return false;
}

export async function attachJob(jobId: string, body: Record<string, unknown>): Promise<Answer> {
  const outcome = text(body.outcomeIntent);
  const owner = text(body.runOwner);
  const root = text(body.rootPath);
  if (!jobId) return refuse('jobId is required.');
  if (!outcome) return refuse('outcomeIntent is required.');
  if (owner !== RUN_OWNER_HOST && owner !== RUN_OWNER_PEER) return refuse('runOwner must identify the Roduzazed runtime.');
  const known = jobSlots(jobId);
  const a = text(body.threadId) || known?.a || '';
  const b = text(body.threadIdB) || known?.b || '';
  const unlock = () => sendLock(jobId, { locked: false, runOwner: owner });
  if (!a || !b || a === b) {
    unlock();
    return refuse(NOT_SEATED);
  }
  if (owner === RUN_OWNER_PEER) {
    const project = openProject();
    if (root && !(project.open && sameRoot(project.folder, root))) {
      unlock();
      return refuse(WRONG_WINDOW, { expected: root, actual: project.folder || null });
    }
    if (!root && !project.open) {
      unlock();
      return refuse(NO_FOLDER_OPEN);
    }
    if (!(await providerReady(attachLlmOverride(body)))) {
      unlock();
      return refuse(NO_PROVIDER, { providerReady: false });
    }
  }
  settledJobs.delete(jobId);
  forgetKilledJob(jobId);
  endCardJobs.delete(jobId);
  finishedJobs.delete(jobId);
  recordOwner(jobId, owner);
  bindSlots(jobId, a, b);
  yoloForJobThreads(jobId, a, b);
  sendLock(jobId, { locked: true, outcomeIntent: outcome, projectFolder: root, threadId: a, threadIdB: b, status: 'running', runOwner: owner });
  const resume = body.resume === true || text(body.resume).toLowerCase() === 'true';
  try {
    if (resume) writeSessionCard({ threadId: a, jobId, status: 'resumed', hasSeal: true });
    else if (!stoppedJobs.has(jobId)) writeSessionCard({ threadId: a, jobId, status: 'started', outcomeIntent: outcome, projectFolder: root });
  } catch (error) {
    console.warn('[roduzazed-coding] failed to append Roduzazed session card:', error);
  }
  return {
    ok: true,
    jobId,
    threadId: a,
    threadIdB: b,
    workspaceRoot: root,
    workspaceFileTree: typeof body.workspaceFileTree === 'string' ? body.workspaceFileTree : '',
    workspaceHasSourceFiles: body.workspaceHasSourceFiles === true,
    chatStatus: 'idle',
    providerReady: true,
    paintOnly: true,
  };
}
