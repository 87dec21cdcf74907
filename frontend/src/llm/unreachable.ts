// Why a call from the page to a provider's address failed before any answer
// came. The browser tells a page only "Failed to fetch", whether nothing
// answered or the server answered without allowing the page's origin (CORS);
// a second look that needs no permission (an opaque no-cors request) tells
// the two apart.

const LOOK_TIMEOUT_MS = 5_000;

/** The origin this page is served from, as the server must allow it. */
export const pageOrigin = () => (typeof window === 'undefined' ? '' : window.location.origin);

function originOf(url: string): string | null {
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

/**
 * What stopped a call before any answer: an address that is none, nothing answering there, or a
 * server that answered without allowing this page (which no second try changes).
 */
export type UnreachableKind = 'invalid' | 'silent' | 'origin-not-allowed';

export interface Unreachable {
  kind: UnreachableKind;
  text: string;
}

/** Why a call to `url` that the browser refused before any answer failed, in a sentence. */
export async function unreachableReason(url: string): Promise<Unreachable> {
  const origin = originOf(url);
  if (!origin) return { kind: 'invalid', text: `The address ${url} is not a valid address.` };
  const answered = await fetch(url, { mode: 'no-cors', cache: 'no-store', credentials: 'omit', signal: AbortSignal.timeout(LOOK_TIMEOUT_MS) }).then(
    () => true,
    () => false,
  );
  if (!answered) return { kind: 'silent', text: `${NOTHING_ANSWERED_AT}${origin}: check that the server is running and that the address is right.` };
  const page = pageOrigin();
  return {
    kind: 'origin-not-allowed',
    text:
      `The endpoint ${origin} answered, but ${ORIGIN_NOT_ALLOWED} ${page}: ` +
      `the server must allow that origin (CORS), as OLLAMA_ORIGINS does for Ollama, "Enable CORS" for LM Studio, ` +
      `--cors-origins for llama-server and --allowed-origins for vLLM.`,
  };
}

/** The sentence for a call to `url` that the browser refused before any answer. */
export async function unreachableText(url: string): Promise<string> {
  return (await unreachableReason(url)).text;
}

/** How the sentences above begin, for those who head them. */
export const NOTHING_ANSWERED_AT = 'Nothing answered at ';
export const ORIGIN_NOT_ALLOWED = "it does not allow calls from this page's origin,";

/** Whether a failed fetch is the browser's refusal before any answer (not a stop or a time-out of the caller's). */
export const isFetchRefusal = (error: unknown) => error instanceof TypeError;
