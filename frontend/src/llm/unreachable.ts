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

/** The sentence for a call to `url` that the browser refused before any answer. */
export async function unreachableText(url: string): Promise<string> {
  const origin = originOf(url);
  if (!origin) return `The address ${url} is not a valid address.`;
  const answered = await fetch(url, { mode: 'no-cors', cache: 'no-store', credentials: 'omit', signal: AbortSignal.timeout(LOOK_TIMEOUT_MS) }).then(
    () => true,
    () => false,
  );
  if (!answered) return `Nothing answered at ${origin}: check that the server is running and that the address is right.`;
  const page = pageOrigin();
  return (
    `The endpoint ${origin} answered, but it does not allow calls from this page's origin, ${page}: ` +
    `the server must allow that origin (CORS), as OLLAMA_ORIGINS does for Ollama, "Enable CORS" for LM Studio, ` +
    `--cors-origins for llama-server and --allowed-origins for vLLM.`
  );
}

/** Whether a failed fetch is the browser's refusal before any answer (not a stop or a time-out of the caller's). */
export const isFetchRefusal = (error: unknown) => error instanceof TypeError;
