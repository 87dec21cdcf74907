// The AI file policy: paths hidden from the agent, paths it may not edit and
// line ranges it may not edit. One policy for the window, kept in local
// storage and pushed to the core for each folder that opens.
import { readLocalJson, writeLocal } from '../core/storage';
import type { AiFilePolicy, FileTreeNode, LineRange } from './types';

export const AI_FILE_POLICY_KEY = 'vantor:ai-file-policy:v1';

export function emptyPolicy(): AiFilePolicy {
  return { hiddenPaths: [], editBlockedPaths: [], editBlockedRangesByPath: {} };
}

/** Trimmed, slashes, one leading "/", single slashes, no trailing "/"; "" for the root or nothing. */
export function normalizePolicyPath(path: unknown): string {
  if (typeof path !== 'string') return '';
  let text = path.trim().replace(/\\/g, '/').replace(/\/{2,}/g, '/');
  if (text === '') return '';
  if (!text.startsWith('/')) text = `/${text}`;
  text = text.replace(/\/+$/, '');
  return text === '/' ? '' : text;
}

const byLocale = (a: string, b: string) => a.localeCompare(b);

function normalizePathList(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const out = new Set<string>();
  for (const entry of list) {
    const path = normalizePolicyPath(entry);
    if (path) out.add(path);
  }
  return Array.from(out).sort(byLocale);
}

function normalizeRanges(ranges: unknown): LineRange[] {
  if (!Array.isArray(ranges)) return [];
  const out: LineRange[] = [];
  for (const range of ranges) {
    if (!range || typeof range !== 'object') continue;
    const startValue = Number((range as { start?: unknown }).start);
    if (!Number.isFinite(startValue)) continue;
    const start = Math.max(1, Math.floor(startValue));
    const endRaw = (range as { end?: unknown }).end;
    const endValue = endRaw === undefined || endRaw === null ? start : Number(endRaw);
    if (!Number.isFinite(endValue)) continue;
    const end = Math.max(1, Math.floor(endValue));
    if (end < start) continue;
    out.push({ start, end });
  }
  return out;
}

export function normalizePolicy(value: unknown): AiFilePolicy {
  if (!value || typeof value !== 'object') return emptyPolicy();
  const raw = value as Record<string, unknown>;
  const ranges: Record<string, LineRange[]> = {};
  const rawRanges = raw.editBlockedRangesByPath;
  if (rawRanges && typeof rawRanges === 'object' && !Array.isArray(rawRanges)) {
    const keys = Object.keys(rawRanges).sort(byLocale);
    for (const key of keys) {
      const path = normalizePolicyPath(key);
      if (!path) continue;
      const list = normalizeRanges((rawRanges as Record<string, unknown>)[key]);
      if (list.length === 0) continue;
      ranges[path] = [...(ranges[path] ?? []), ...list];
    }
  }
  return {
    hiddenPaths: normalizePathList(raw.hiddenPaths),
    editBlockedPaths: normalizePathList(raw.editBlockedPaths),
    editBlockedRangesByPath: ranges,
  };
}

/** True when the path equals an entry of the list or lies under one. */
export function isCoveredBy(path: string, list: readonly string[]): boolean {
  const target = normalizePolicyPath(path);
  if (!target) return false;
  return list.some((entry) => target === entry || target.startsWith(`${entry}/`));
}

/** Removes the path when listed, adds it when not; "/" and empty paths change nothing. */
export function togglePolicyPath(list: readonly string[], path: string): string[] {
  const target = normalizePolicyPath(path);
  if (!target) return [...list];
  const next = list.includes(target) ? list.filter((entry) => entry !== target) : [...list, target];
  return next.sort(byLocale);
}

export function readStoredPolicy(): AiFilePolicy {
  return normalizePolicy(readLocalJson(AI_FILE_POLICY_KEY));
}

export function saveStoredPolicy(policy: AiFilePolicy): void {
  writeLocal(AI_FILE_POLICY_KEY, JSON.stringify(normalizePolicy(policy)));
}

/** The tree without the nodes the hidden paths cover, at every depth. */
export function treeWithoutHidden(tree: readonly FileTreeNode[], hiddenPaths: readonly string[]): FileTreeNode[] {
  if (hiddenPaths.length === 0) return tree as FileTreeNode[];
  const out: FileTreeNode[] = [];
  for (const node of tree) {
    if (isCoveredBy(node.path, hiddenPaths)) continue;
    if (node.children) out.push({ ...node, children: treeWithoutHidden(node.children, hiddenPaths) });
    else out.push(node);
  }
  return out;
}
