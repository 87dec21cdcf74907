// The web service's routes the browser edition uses, on the page's own
// origin: one research command, and the GitHub import and publish. Bodies and
// answers are JSON; a refused request fails with the service's `error` or the
// route's fixed text.

export const COMMAND_FAILED = 'Browser research command failed';
export const WORKSPACE_REQUEST_FAILED = 'Browser workspace request failed';
/** The `reason` of the failure of a request the page's server cannot pass on: it has no web service (503). */
export const WEB_SERVICE_MISSING = 'web-service-missing';

export interface WebServiceOptions {
  /** The service's origin; the page's own origin when absent. */
  baseUrl?: string;
  signal?: AbortSignal;
}

export interface CommandAnswer {
  stdout: string;
  stderr: string;
  exitCode: number;
}

export interface RepoFile {
  path: string;
  content: string;
}

export interface ImportAnswer {
  files: RepoFile[];
  source: { repoUrl: string; branch: string | null };
  saveTarget: Record<string, unknown> | null;
}

export interface PublishRequest {
  files: RepoFile[];
  repoUrl: string;
  token: string;
  baseBranch: string | null;
  branch: string | null;
  message: string;
  projectName: string;
}

export interface PublishAnswer {
  repoUrl: string;
  branch: string;
  commitSha: string;
  branchUrl: string;
}

type Json = Record<string, unknown>;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const optionalText = (value: unknown): string | null => (typeof value === 'string' && value.trim() ? value : null);

async function post(route: string, body: Json, fixed: string, options: WebServiceOptions): Promise<Json> {
  let response: Response;
  try {
    response = await fetch(`${options.baseUrl ?? ''}${route}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify(body),
      credentials: 'same-origin',
      signal: options.signal,
    });
  } catch (error) {
    if ((error as { name?: unknown })?.name === 'AbortError') throw error;
    throw new Error(fixed);
  }
  let answer: unknown = null;
  try {
    answer = await response.json();
  } catch {
    answer = null;
  }
  const record = answer && typeof answer === 'object' && !Array.isArray(answer) ? (answer as Json) : null;
  if (!response.ok || !record) {
    const message = text(record?.error).trim();
    const failure = new Error(message || fixed);
    if (response.status === 503) Object.assign(failure, { reason: WEB_SERVICE_MISSING });
    throw failure;
  }
  return record;
}

export async function runResearchCommand(command: string, options: WebServiceOptions = {}): Promise<CommandAnswer> {
  const answer = await post('/api/browser/commands/execute', { command }, COMMAND_FAILED, options);
  const exitCode = Number(answer.exitCode);
  return { stdout: text(answer.stdout), stderr: text(answer.stderr), exitCode: Number.isFinite(exitCode) ? exitCode : 0 };
}

function repoFiles(value: unknown): RepoFile[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry): entry is Json => Boolean(entry) && typeof entry === 'object' && typeof (entry as Json).path === 'string')
    .map((entry) => ({ path: entry.path as string, content: text(entry.content) }));
}

export async function importRepository(
  request: { repoUrl: string; token: string; branch: string | null },
  options: WebServiceOptions = {},
): Promise<ImportAnswer> {
  const answer = await post('/api/browser/github/import', { ...request }, WORKSPACE_REQUEST_FAILED, options);
  const source = answer.source && typeof answer.source === 'object' ? (answer.source as Json) : {};
  const saveTarget = answer.saveTarget && typeof answer.saveTarget === 'object' && !Array.isArray(answer.saveTarget) ? (answer.saveTarget as Json) : null;
  return {
    files: repoFiles(answer.files),
    source: { repoUrl: text(source.repoUrl) || request.repoUrl, branch: optionalText(source.branch) ?? request.branch },
    saveTarget,
  };
}

export async function publishRepository(request: PublishRequest, options: WebServiceOptions = {}): Promise<PublishAnswer> {
  const answer = await post('/api/browser/github/publish', { ...request }, WORKSPACE_REQUEST_FAILED, options);
  return {
    repoUrl: text(answer.repoUrl) || request.repoUrl,
    branch: text(answer.branch),
    commitSha: text(answer.commitSha),
    branchUrl: text(answer.branchUrl),
  };
}
