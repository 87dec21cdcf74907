// What the device registry answered, read as JSON, or a sentence saying why
// it cannot be: its own error for a failed call, and what came instead when
// the answer is not JSON (a page server answering with the page itself).
const PAGE_INSTEAD =
  'The device registry answered with a web page instead of a list of desktops: this address does not lead to the Remote Control service. Open the link the desktop shows.';
const NOT_JSON = 'The device registry answered with something that is not a list of desktops.';
/** Said after a 404: the page came from a server that is not the broker (a page server such as serve-web). */
const NOT_THE_BROKER =
  'This page was not opened from the Remote Control broker: open the link the desktop shows, or add ?broker= and the broker\'s address (such as ?broker=https://broker.example) to this page\'s address.';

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
    const said = reason ? `The device registry answered ${response.status}: ${reason}` : `The device registry answered ${response.status}.`;
    throw new Error(response.status === 404 ? `${said} ${NOT_THE_BROKER}` : said);
  }
  if (!read.ok) throw new Error(/^\s*</.test(body) ? PAGE_INSTEAD : NOT_JSON);
  return read.value;
}
