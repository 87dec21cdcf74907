// How a stored key shows: its first seven characters and at least eight asterisks.
export function maskKey(key: string): string {
  const trimmed = key.trim();
  return trimmed.slice(0, 7) + '*'.repeat(Math.max(8, trimmed.length - 7));
}

/** "N model" or "N models". */
export const modelCount = (n: number) => `${n} model${n === 1 ? '' : 's'}`;
