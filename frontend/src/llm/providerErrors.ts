// What the user reads when a model provider fails: the core's failures carry a machine class
// ("vantor.provider_connect:" and the HTTP client's own words, often twice over); transport failures
// read as one plain sentence and any other class loses its prefix.

export const isCreditsError = (error: string) => error.startsWith('vantor.credits_required:') || error.includes('error (402 ');
export const isNoEndpointError = (error: string) => error.startsWith('vantor.no_endpoints:') || error.includes('error (404 ');

export const TRANSPORT_SENTENCES: Record<string, string> = {
  empty_completion: 'The provider returned an incomplete response. Try again.',
  lost_tool_calls: 'The provider returned an incomplete response. Try again.',
  stream_truncated: 'The provider returned an incomplete response. Try again.',
  provider_start_timeout: 'The provider did not start a response in time. Try again.',
  stream_idle_timeout: 'The provider went silent mid-response. Try again.',
  provider_connect: 'Could not reach the provider. Try again.',
  provider_body: 'The connection dropped while reading the response. Try again.',
  provider_malformed: 'The provider answered with a reply that could not be read. Try again, or pick another model.',
  provider_timeout: 'The provider timed out. Try again.',
};

const trimmed = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const bodyError = (error: string, phrase: string) => error === phrase || error.startsWith(`${phrase}:`);
/** The HTTP client's words for a whole reply whose body is not the JSON it should be: a malformed answer, not a drop. */
const UNDECODABLE_BODY = 'error decoding response body';

/** The transport code of a transport failure; "" for any other error. */
export function transportCode(raw: unknown): string {
  const error = trimmed(raw);
  if (!error || isCreditsError(error) || isNoEndpointError(error)) return '';
  if (bodyError(error, UNDECODABLE_BODY) || bodyError(error.replace(/^vantor\.provider_body:/, '').trim(), UNDECODABLE_BODY)) {
    return 'provider_malformed';
  }
  if (error.startsWith('vantor.')) return error.slice('vantor.'.length).split(':')[0].replace(/\./g, '_');
  if (error.startsWith('stream_truncated:')) return 'stream_truncated';
  if (error.startsWith('provider returned no tool calls or content')) return 'empty_completion';
  if (error.startsWith('provider finish_reason=tool_calls but no tool_calls')) return 'lost_tool_calls';
  if (bodyError(error, 'request or response body error')) return 'provider_body';
  return '';
}

/** A provider failure as the user reads it: a transport failure's sentence, else the text without its class prefix, else `fallback`. */
export function providerErrorText(raw: unknown, fallback: string): string {
  const error = trimmed(raw);
  if (!error) return fallback;
  const code = transportCode(error);
  if (code) return TRANSPORT_SENTENCES[code] ?? 'The connection to the provider failed. Try again.';
  return error.replace(/^vantor\.[a-z_.]+:/, '').trim() || fallback;
}

/** How a failed call's card is headed: what happened, in a few words. */
export interface ProviderErrorHeading {
  kicker: string;
  title: string;
}

const NO_ANSWER = [/^Nothing answered at /, /^Could not reach the provider/, /^The connection to the provider failed/];
const ORIGIN_REFUSED = /does not allow calls from this page's origin/;
const NO_ANSWER_IN_TIME = [/did not start a response in time/, /went silent mid-response/, /^The provider timed out/];
const CUT_OFF = [/returned an incomplete response/, /connection dropped while reading the response/];
const MALFORMED = /answered with a reply that could not be read/;
/**
 * "<provider> error (5xx …)" (the core's words) or "…; status 5xx" (the page's own call): the provider's
 * own server failed (overloaded, down, a fault of its own).
 */
const SERVER_FAILURE = / error \(5\d\d\b|(^|; )status 5\d\d\b/;

/**
 * The heading of a failed call's card, by what happened: nothing answered, the page not allowed, no
 * answer in time, an answer cut off, a failure of the provider's server, or a refusal.
 */
export function providerErrorHeading(raw: unknown): ProviderErrorHeading {
  const error = providerErrorText(raw, '');
  if (NO_ANSWER.some((pattern) => pattern.test(error))) return { kicker: 'No answer', title: 'Nothing answered' };
  if (ORIGIN_REFUSED.test(error)) return { kicker: 'Answered, not allowed', title: 'The endpoint does not allow this page' };
  if (NO_ANSWER_IN_TIME.some((pattern) => pattern.test(error))) return { kicker: 'No answer in time', title: 'The provider did not answer in time' };
  if (CUT_OFF.some((pattern) => pattern.test(error))) return { kicker: 'Call did not complete', title: 'The answer was cut off' };
  if (MALFORMED.test(error)) return { kicker: 'Answered, not readable', title: 'The answer could not be read' };
  if (SERVER_FAILURE.test(error)) return { kicker: 'Call did not complete', title: 'The provider\'s server failed' };
  return { kicker: 'Call did not complete', title: 'Provider refused this request' };
}
