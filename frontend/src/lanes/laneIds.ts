// Chat ids as the core's lane answers carry them.
const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** A list of chat ids: an array, or the `seatedSide` list of an object. */
export function readSeatedList(answer: unknown): string[] {
  const list = Array.isArray(answer) ? answer : record(answer)?.seatedSide;
  if (!Array.isArray(list)) return [];
  return list.map(text).filter((id) => id !== '');
}

