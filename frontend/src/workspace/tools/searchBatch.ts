// Searching file contents through the core's workspace tools: up to eight
// requests, each a read (query "*") or a query, combined into one result.
import { invokeCore } from '../../core/bridge';

export interface SearchRequest {
  path?: string;
  query?: string;
  purpose?: string;
  mode?: string;
  max_results?: number;
  limit?: number;
  context_lines?: number;
  use_regex?: boolean;
  case_sensitive?: boolean;
  chunk_request_id?: string;
}

export interface SearchOptions {
  threadId?: string;
  runId?: string;
  turnId?: string;
  signal?: AbortSignal;
}

export interface SearchResult {
  text: string;
  observation: Record<string, unknown>;
}

const MAX_REQUESTS = 8;
const LOCK_FILES = new Set(['package-lock.json', 'npm-shrinkwrap.json', 'pnpm-lock.yaml', 'yarn.lock', 'bun.lockb']);
const GENERATED_FOLDERS = new Set(['dist', 'build', 'coverage', 'node_modules']);

export function isGeneratedArtifact(path: string): boolean {
  const segments = path.replace(/\\/g, '/').split('/').filter(Boolean);
  if (segments.length === 0) return false;
  if (LOCK_FILES.has(segments[segments.length - 1])) return true;
  return segments.slice(0, -1).some((segment) => GENERATED_FOLDERS.has(segment));
}

export function normalizeSearchRequests(requests: readonly SearchRequest[]): SearchRequest[] {
  const out: SearchRequest[] = [];
  for (const request of requests.slice(0, MAX_REQUESTS)) {
    if (!request || typeof request.path !== 'string' || typeof request.query !== 'string') continue;
    if (!request.path.trim() || !request.query.trim()) continue;
    const { path, query, purpose, mode, max_results, limit, context_lines, use_regex, case_sensitive, chunk_request_id } = request;
    out.push({ path, query, purpose, mode, max_results, limit, context_lines, use_regex, case_sensitive, chunk_request_id });
  }
  return out;
}

export function generatedArtifactResult(path: string): SearchResult {
  return {
    text: [
      `FILE INSPECTED: ${path}`,
      '',
      'This file is a generated artifact and is not surfaced as a chat-editable source file.',
      'Regenerate it with the appropriate package manager or build command instead of spending chat tokens inspecting it.',
    ].join('\n'),
    observation: {
      kind: 'workspace.read_files',
      source: 'vovovedi_blocks',
      summary: 'Generated artifact routing returned a non-editable file receipt.',
      path,
      paths: [path],
      files: [{ path, ranges: [] }],
      blocks: [],
      contextBlocks: [],
      inspections: [],
    },
  };
}

function abortError(): DOMException {
  return new DOMException('Aborted', 'AbortError');
}

/** Runs the two kinds of request; the core's workspace tools unless a backend brings its own. */
export interface SearchRunner {
  read(path: string, options: SearchOptions): Promise<SearchResult>;
  query(request: SearchRequest, options: SearchOptions): Promise<SearchResult>;
}

async function runTool(name: string, args: Record<string, unknown>, options: SearchOptions): Promise<SearchResult> {
  const answer = await invokeCore('vantor_run_tool', {
    name,
    args,
    run: { runId: options.runId || 'workspace:search', threadId: options.threadId ?? '', turnId: options.turnId ?? '', itemId: null },
  });
  const { observation } = answer;
  return {
    text: answer.text,
    observation: observation !== null && typeof observation === 'object' && !Array.isArray(observation) ? { ...(observation as Record<string, unknown>) } : {},
  };
}

const coreRunner: SearchRunner = {
  read: (path, options) => runTool('workspace.read_files', { paths: [path] }, options),
  query: (request, options) =>
    runTool(
      'workspace.query',
      { query: request.query, queries: [request.query], path: request.path, max_results: request.max_results ?? request.limit ?? 20 },
      options,
    ),
};

function distinct(values: unknown[]): string[] {
  return Array.from(new Set(values.filter((value): value is string => typeof value === 'string' && value !== '')));
}

export async function searchBatch(
  requests: readonly SearchRequest[],
  options: SearchOptions = {},
  runner: SearchRunner = coreRunner,
): Promise<SearchResult> {
  const list = normalizeSearchRequests(requests);
  if (list.length === 0) return { text: '', observation: { kind: 'workspace.query', results: [] } };
  const results: SearchResult[] = [];
  for (const request of list) {
    if (options.signal?.aborted) throw abortError();
    const path = request.path as string;
    const query = request.query as string;
    if (query === '*') {
      if (isGeneratedArtifact(path)) {
        results.push(generatedArtifactResult(path));
        continue;
      }
      const result = await runner.read(path, options);
      const blocks = Array.isArray(result.observation.blocks) ? (result.observation.blocks as Record<string, unknown>[]) : [];
      const folderScope = blocks.every((block) => !block?.content) ? path : undefined;
      result.observation = { ...result.observation, kind: 'workspace.read_files', query, path, ...(folderScope ? { scope: folderScope } : {}) };
      results.push(result);
    } else {
      const result = await runner.query(request, options);
      result.observation = { ...result.observation, kind: 'workspace.query', query, scope: path };
      results.push(result);
    }
  }
  if (results.length === 1) {
    const [only] = results;
    return { text: only.text, observation: { ...only.observation, results: [only.observation] } };
  }
  const observations = results.map((result) => result.observation);
  const sum = (key: string) => observations.reduce((total, o) => total + (typeof o[key] === 'number' ? (o[key] as number) : 0), 0);
  const files = observations.flatMap((o) => (Array.isArray(o.files) ? (o.files as Record<string, unknown>[]) : []));
  return {
    text: results.map((result) => result.text).join('\n\n---\n\n'),
    observation: {
      kind: observations[0].kind,
      batched: true,
      query: distinct(observations.map((o) => o.query)).join(', '),
      paths: distinct(observations.flatMap((o) => (Array.isArray(o.paths) ? o.paths : [o.path]))),
      searchedFiles: sum('searchedFiles'),
      matchCount: sum('matchCount'),
      fileCount: distinct(files.map((file) => file?.path)).length,
      files,
      blocks: observations.flatMap((o) => (Array.isArray(o.blocks) ? o.blocks : [])),
      results: observations,
    },
  };
}
