// The failures of a page-side model call, and which of them are worth another attempt.

export interface CallFailure extends Error {
  status?: number | string;
  code?: string;
  retryable?: boolean;
  /** True once the provider's response had started (headers and first data). */
  responseStarted?: boolean;
  /** True for a failure of the network itself (no answer at all). */
  network?: boolean;
  provider?: 'openrouter' | 'openai_compatible';
  providerCode?: unknown;
  providerName?: string;
  userMessage?: string;
  providerPayload?: unknown;
  partial?: unknown;
}

export function failure(message: string, fields: Partial<CallFailure> & { name?: string } = {}): CallFailure {
  const error = new Error(message) as CallFailure;
  Object.assign(error, fields);
  if (fields.name) error.name = fields.name;
  return error;
}

export const isAbort = (error: unknown) => error instanceof Error && error.name === 'AbortError';

const ALWAYS_RETRY = new Set(['OpenRouterStreamIdleTimeout', 'ModelResponseStartTimeout', 'ProviderEmptyResponse', 'ProviderStreamTruncated']);

/** Whether a failed call is worth another attempt. */
export function isRetryableFailure(error: unknown): boolean {
  if (!(error instanceof Error) || isAbort(error)) return false;
  const e = error as CallFailure;
  if (ALWAYS_RETRY.has(e.name)) return true;
  if (e.responseStarted) return false;
  if (typeof e.retryable === 'boolean') return e.retryable;
  const status = typeof e.status === 'number' ? e.status : Number.NaN;
  if (status >= 500 || status === 408 || status === 429) return true;
  return e.network === true;
}
