// Where the phone finds the broker: the page's own origin (the broker serves
// the page), or the origin a `broker` query parameter names.

/** The broker's HTTP origin for this page; null when the `broker` parameter is not an http(s) or ws(s) address. */
export function brokerOriginFor(pageUrl: string): string | null {
  const page = new URL(pageUrl);
  const given = page.searchParams.get('broker');
  if (!given) return page.origin;
  try {
    const url = new URL(given);
    if (url.protocol === 'ws:') url.protocol = 'http:';
    else if (url.protocol === 'wss:') url.protocol = 'https:';
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    return url.origin;
  } catch {
    return null;
  }
}

export function brokerSocketUrl(origin: string): string {
  const url = new URL('/v1/tunnel/browser', origin);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  return url.toString();
}

export function tunnelStatusUrl(origin: string, tunnelId: string): string {
  const url = new URL('/v1/tunnel/status', origin);
  url.searchParams.set('tunnelId', tunnelId);
  return url.toString();
}

export const deviceListUrl = (origin: string): string => new URL('/api/remote/tunnels', origin).toString();

/** The page address that opens a desktop's tunnel view, keeping the path and a `broker` parameter. */
export function tunnelPageHref(pageUrl: string, tunnelId: string): string {
  const page = new URL(pageUrl);
  const next = new URLSearchParams();
  const broker = page.searchParams.get('broker');
  if (broker) next.set('broker', broker);
  next.set('tunnel', tunnelId);
  return `${page.pathname}?${next.toString()}`;
}

export const tunnelIdOf = (pageUrl: string): string => (new URL(pageUrl).searchParams.get('tunnel') ?? '').trim();

/** The device picker's address from a tunnel view, keeping a `broker` parameter. */
export function pickerPageHref(pageUrl: string): string {
  const page = new URL(pageUrl);
  const broker = page.searchParams.get('broker');
  return broker ? `${page.pathname}?${new URLSearchParams({ broker }).toString()}` : page.pathname;
}
