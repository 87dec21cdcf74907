// The agent's review of the browser folder's current changes: one line per
// changed path and, for the paths it names, a unified-style diff.
import { binaryChangeText } from '../lineDiff';
import type { ChangeMeta } from '../types';

export const NO_CHANGES = 'No current workspace changes.';

const CONTEXT = 3;

function linesOf(text: string): string[] {
  if (text === '') return [];
  const lines = text.replace(/\r\n/g, '\n').split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

/** The changed middle of two texts with a few lines of context, "-" and "+" marking the lines. */
export function unifiedDiff(path: string, before: string, after: string): string {
  const a = linesOf(before);
  const b = linesOf(after);
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head += 1;
  let tailA = a.length;
  let tailB = b.length;
  while (tailA > head && tailB > head && a[tailA - 1] === b[tailB - 1]) {
    tailA -= 1;
    tailB -= 1;
  }
  const from = Math.max(0, head - CONTEXT);
  const toA = Math.min(a.length, tailA + CONTEXT);
  const toB = Math.min(b.length, tailB + CONTEXT);
  const out = [`--- a${path}`, `+++ b${path}`];
  if (head === tailA && head === tailB) return out.join('\n');
  out.push(`@@ -${from + 1},${toA - from} +${from + 1},${toB - from} @@`);
  for (let i = from; i < head; i += 1) out.push(` ${a[i]}`);
  for (let i = head; i < tailA; i += 1) out.push(`-${a[i]}`);
  for (let i = head; i < tailB; i += 1) out.push(`+${b[i]}`);
  for (let i = tailA; i < toA; i += 1) out.push(` ${a[i]}`);
  return out.join('\n');
}

export interface DiffReviewInput {
  changeMetaByPath: Readonly<Record<string, ChangeMeta>>;
  originalContentByPath: Readonly<Record<string, string>>;
  /** The paths whose diffs are shown. */
  named: readonly string[];
  /** The current text of a path ("" when it is gone). */
  currentText(path: string): Promise<string>;
}

export async function reviewDiffs(input: DiffReviewInput): Promise<string> {
  const paths = Object.keys(input.changeMetaByPath).sort();
  if (paths.length === 0) return NO_CHANGES;
  const out = ['Workspace Diffs'];
  for (const path of paths) {
    const meta = input.changeMetaByPath[path];
    const binary = meta.diffStats?.binary;
    out.push(`- ${path} ${meta.status} ${binary ? binaryChangeText(binary) : `+${meta.diffStats?.added ?? 0} -${meta.diffStats?.removed ?? 0}`}`);
  }
  for (const path of input.named) {
    const meta = input.changeMetaByPath[path];
    if (!meta) continue;
    // A binary file has no lines to show: its diff says so, with its sizes.
    if (meta.diffStats?.binary) {
      out.push('', `### ${path}`, `Binary file ${path} ${meta.status} (${binaryChangeText(meta.diffStats.binary)}); no lines to compare.`);
      continue;
    }
    const after = meta.status === 'deleted' ? '' : await input.currentText(path);
    out.push('', `### ${path}`, unifiedDiff(path, input.originalContentByPath[path] ?? '', after));
  }
  return out.join('\n');
}
