// Moving values between the page's records and the history file's columns.

export type Row = Record<string, unknown>;
export type Bindable = string | number | null;

export function isRecord(value: unknown): value is Row {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** The JSON of a value; NULL for a missing one. */
export function jsonOrNull(value: unknown): string | null {
  return value === undefined || value === null ? null : JSON.stringify(value);
}

/** The value of a JSON column; the fallback for NULL or text that is not JSON. */
export function parsedJson<T>(text: unknown, fallback: T): T | unknown {
  if (typeof text !== 'string' || text === '') return fallback;
  try {
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}

/** A text column as given: strings as they are, other values as their JSON, missing ones NULL. */
export function textOrNull(value: unknown): string | null {
  if (value === undefined || value === null) return null;
  return typeof value === 'string' ? value : JSON.stringify(value);
}

/** A trimmed text, NULL when empty or not text (finite numbers count as text). */
export function trimmedOrNull(value: unknown): string | null {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

export function finiteOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** 1 or 0; NULL when the value is absent. */
export function flagOrNull(value: unknown): number | null {
  if (value === undefined || value === null) return null;
  return value ? 1 : 0;
}

export const snakeToCamel = (name: string) => name.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase());

/** The record without its missing values. */
export function withoutMissing<T extends Row>(record: T): T {
  const out: Row = {};
  for (const [key, value] of Object.entries(record)) if (value !== undefined && value !== null) out[key] = value;
  return out as T;
}

export const nowIso = () => new Date().toISOString();
