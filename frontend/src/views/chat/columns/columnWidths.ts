// The widths of the split-view columns, in percent: equal to start with and
// after the number of columns changes; a divider moves the pair it separates,
// keeping their combined width and each at least 22 percent.
export const MIN_COLUMN_SHARE = 22;

export function equalWidths(count: number): number[] {
  return count > 0 ? Array.from({ length: count }, () => 100 / count) : [];
}

/** Moves the divider after column `index` by `deltaPercent`. */
export function dragDivider(widths: readonly number[], index: number, deltaPercent: number): number[] {
  if (index < 0 || index + 1 >= widths.length) return [...widths];
  const pair = widths[index] + widths[index + 1];
  const left = Math.min(pair - MIN_COLUMN_SHARE, Math.max(MIN_COLUMN_SHARE, widths[index] + deltaPercent));
  const next = [...widths];
  next[index] = left;
  next[index + 1] = pair - left;
  return next;
}
