// What the device registry answered, read as JSON, or a sentence saying why
// it cannot be: its own error for a failed call, and what came instead when
// the answer is not JSON (a page server answering with the page itself).
const PAGE_INSTEAD =
  'The device registry answered with a web page instead of a list of desktops: this address does not lead to the Remote Control service. Open the link the desktop shows.';
const NOT_JSON = 'The device registry answered with something that is not a list of desktops.';

function parsed(body: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(body) as unknown };
  } catch {
    return { ok: false };
  }
}

/** The answer's JSON; throws an Error whose message is a sentence for the user. */
export async function readRegistryAnswer(response: Response): Promise<unknown> {
  const body = await response.text();
  const read = parsed(body);
  if (!response.ok) {
    const value = read.ok ? read.value : null;
    const reason = value !== null && typeof value === 'object' && typeof (value as { error?: unknown }).error === 'string' ? (value as { error: string }).error.trim() : '';
    throw new Error(reason ? `The device registry answered ${response.status}: ${reason}` : `The device registry answered ${response.status}.`);
  }
  if (!read.ok) throw new Error(/^\s*</.test(body) ? PAGE_INSTEAD : NOT_JSON);
  return read.value;
}
