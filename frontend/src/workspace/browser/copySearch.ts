// The searches of the agent's workspace tools, run in the page over a
// browser folder's working copy: a read of one path, or the lines of the
// files under a path that match a query.
import { frameListing, frameRead } from '../edit/readFraming';
import { FILE_NOT_FOUND } from '../tools/resolvePath';
import { isGeneratedArtifact, type SearchRequest, type SearchResult, type SearchRunner } from '../tools/searchBatch';
import { compareCopyNodes } from './copyTree';
import { fileAt, listDirectory, normalizedWorkspacePath, readText, walkDirectory, type DirectoryHandle, type EntryKind } from './handles';

const DEFAULT_MAX_RESULTS = 20;
const DEFAULT_CONTEXT_LINES = 3;

export interface CopySearchScope {
  copy: DirectoryHandle;
  /** Paths the agent may not see: skipped by searches and listings. */
  isHidden(path: string, kind: EntryKind): boolean;
  /** Which files a query reads; every file when absent. */
  fileFilter?: (path: string) => boolean;
}

interface Match {
  path: string;
  line: number;
  start: number;
  end: number;
  preview: string;
}

function escapeRegex(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** The query as a pattern: a regular expression when asked (a broken one is read literally). */
function matcherOf(request: SearchRequest): RegExp {
  const flags = request.case_sensitive ? '' : 'i';
  const query = request.query ?? '';
  if (request.use_regex) {
    try {
      return new RegExp(query, flags);
    } catch {
      // An expression that does not compile is searched for as written.
    }
  }
  return new RegExp(escapeRegex(query), flags);
}

/** The listing lines of a folder: "dir: " or "file: " and the name, folders first. */
export async function listingLines(scope: CopySearchScope, path: string): Promise<string[]> {
  const entries = await listDirectory(scope.copy, path);
  return entries
    .filter((entry) => !scope.isHidden(entry.path, entry.kind))
    .map((entry) => ({ name: entry.name, kind: entry.kind, path: entry.path }))
    .sort(compareCopyNodes)
    .map((entry) => `${entry.kind === 'directory' ? 'dir' : 'file'}: ${entry.name}`);
}

async function readPath(scope: CopySearchScope, rawPath: string): Promise<SearchResult> {
  const path = normalizedWorkspacePath(rawPath);
  if (scope.isHidden(path, 'file')) throw new Error(FILE_NOT_FOUND);
  const file = path === '/' ? null : await fileAt(scope.copy, path).catch(() => null);
  if (!file) {
    const text = frameListing(path, await listingLines(scope, path).catch(() => Promise.reject(new Error(FILE_NOT_FOUND))));
    return { text, observation: { kind: 'workspace.read_files', path, paths: [path], files: [], blocks: [] } };
  }
  const content = await readText(scope.copy, path);
  const lineTotal = content === '' ? 0 : content.replace(/\n$/, '').split('\n').length;
  return {
    text: frameRead(path, content),
    observation: {
      kind: 'workspace.read_files',
      path,
      paths: [path],
      files: [{ path, ranges: lineTotal > 0 ? [{ start: 1, end: lineTotal }] : [] }],
      blocks: [{ path, start: 1, end: lineTotal, content }],
    },
  };
}

function contextText(lines: string[], match: Match, context: number): string {
  const first = Math.max(1, match.line - context);
  const last = Math.min(lines.length, match.line + context);
  const out = [`${match.path}:${match.line}`];
  for (let n = first; n <= last; n += 1) out.push(`${n === match.line ? '>' : ' '}${String(n).padStart(5)} | ${lines[n - 1]}`);
  return out.join('\n');
}

async function queryCopy(scope: CopySearchScope, request: SearchRequest): Promise<SearchResult> {
  const base = normalizedWorkspacePath(request.path ?? '/');
  const query = request.query ?? '';
  const limit = Math.max(1, Math.floor(request.max_results ?? request.limit ?? DEFAULT_MAX_RESULTS));
  const context = Math.max(0, Math.floor(request.context_lines ?? DEFAULT_CONTEXT_LINES));
  const pattern = matcherOf(request);
  const matches: Match[] = [];
  const sections: string[] = [];
  let searchedFiles = 0;

  const candidates: string[] = [];
  const single = base !== '/' ? await fileAt(scope.copy, base).catch(() => null) : null;
  if (single) {
    if (!scope.isHidden(base, 'file')) candidates.push(base);
  } else {
    for await (const entry of walkDirectory(scope.copy, base, { keep: (e) => !scope.isHidden(e.path, e.kind) })) {
      if (entry.kind === 'file') candidates.push(entry.path);
    }
  }
  for (const path of candidates.sort()) {
    if (matches.length >= limit) break;
    if (isGeneratedArtifact(path) || (scope.fileFilter && !scope.fileFilter(path))) continue;
    searchedFiles += 1;
    const lines = (await readText(scope.copy, path)).split(/\r?\n/);
    for (let index = 0; index < lines.length && matches.length < limit; index += 1) {
      if (!pattern.test(lines[index])) continue;
      const match: Match = { path, line: index + 1, start: Math.max(1, index + 1 - context), end: Math.min(lines.length, index + 1 + context), preview: lines[index] };
      matches.push(match);
      sections.push(contextText(lines, match, context));
    }
  }
  const files = Array.from(new Set(matches.map((match) => match.path))).map((path) => ({
    path,
    ranges: matches.filter((match) => match.path === path).map((match) => ({ start: match.start, end: match.end })),
  }));
  const text =
    matches.length === 0
      ? `No matches for "${query}" in ${base}.`
      : [`Matches for "${query}" in ${base} (${matches.length} in ${files.length} files):`, '', sections.join('\n\n')].join('\n');
  return {
    text,
    observation: {
      kind: 'workspace.query',
      query,
      scope: base,
      matchCount: matches.length,
      searchedFiles,
      fileCount: files.length,
      files,
      blocks: matches.map((match) => ({ path: match.path, start: match.start, end: match.end, preview: match.preview })),
    },
  };
}

export function copySearchRunner(scope: CopySearchScope): SearchRunner {
  return {
    read: (path) => readPath(scope, path),
    query: (request) => queryCopy(scope, request),
  };
}
