// A small W3C WebDriver client over fetch: just what the end-to-end tests use.

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export interface ElementRef {
  [ELEMENT_KEY]: string;
}

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`);
  }
}

const SYNC_SCRIPT_CALL_MS = 10000;
/** A page load on a loaded machine may take a while; this only guards against a hang. */
const PAGE_LOAD_CALL_MS = 120000;

export class WebDriverSession {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private async call<T>(method: string, path: string, body?: unknown, timeoutMs = 30000): Promise<T> {
    try {
      return await this.send<T>(method, path, body, timeoutMs);
    } catch (error) {
      if (!(error instanceof WebDriverError) || error.code !== 'no such window' || path.startsWith('/window')) throw error;
      // The app draws a reloaded page in a new view (a new web process) in place of the old one, whose
      // handle goes with it: the session follows the window to the one page it shows now.
      const handles = await this.send<string[]>('GET', '/window/handles');
      if (handles.length !== 1) throw error;
      await this.send<void>('POST', '/window', { handle: handles[0] });
      return this.send<T>(method, path, body, timeoutMs);
    }
  }

  private async send<T>(method: string, path: string, body?: unknown, timeoutMs = 30000): Promise<T> {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      signal: AbortSignal.timeout(timeoutMs),
      headers: body === undefined ? undefined : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { value: any };
    if (!response.ok) throw new WebDriverError(answer.value?.error ?? String(response.status), answer.value?.message ?? '');
    return answer.value as T;
  }

  /**
   * Runs a function body in the page; `arguments` holds `args`. A synchronous script answers in
   * milliseconds, but WebKitWebDriver now and then never answers one (its session keeps working), so
   * the call is given up after SYNC_SCRIPT_CALL_MS and a waitFor probe asks again.
   */
  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.call<T>('POST', '/execute/sync', { script, args }, SYNC_SCRIPT_CALL_MS);
  }

  /** Runs a function body in the page that calls its last argument when done, waiting up to the session's script limit. */
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.call<T>('POST', '/execute/async', { script, args }, SCRIPT_LIMIT_MS + 5000);
  }

  async find(css: string): Promise<ElementRef> {
    return this.call<ElementRef>('POST', '/element', { using: 'css selector', value: css });
  }

  async findAll(css: string): Promise<ElementRef[]> {
    return this.call<ElementRef[]>('POST', '/elements', { using: 'css selector', value: css });
  }

  /** The first element matching `css` that a person can see and whose text (trimmed) is `text`. */
  findByText(css: string, text: string): Promise<ElementRef | null> {
    return this.execute<ElementRef | null>(
      `const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
       return Array.from(document.querySelectorAll(arguments[0])).find((e) => shown(e) && e.textContent.trim() === arguments[1]) ?? null;`,
      css,
      text,
    );
  }

  /** The text (trimmed) of every element matching `css`. */
  texts(css: string): Promise<string[]> {
    return this.execute<string[]>('return Array.from(document.querySelectorAll(arguments[0])).map((e) => e.textContent.trim());', css);
  }

  text(element: ElementRef): Promise<string> {
    return this.call<string>('GET', `/element/${element[ELEMENT_KEY]}/text`);
  }

  /** The element's accessible name, as the browser computes it for assistive technology. */
  computedLabel(element: ElementRef): Promise<string> {
    return this.call<string>('GET', `/element/${element[ELEMENT_KEY]}/computedlabel`);
  }

  /** The element's accessible role, as the browser computes it. */
  computedRole(element: ElementRef): Promise<string> {
    return this.call<string>('GET', `/element/${element[ELEMENT_KEY]}/computedrole`);
  }

  /**
   * Clicks an element as a person does, once it stands still: WebDriver aims at the centre it
   * measured, so a panel sliding in or a list loading above the element would take the click
   * elsewhere.
   */
  async click(element: ElementRef): Promise<void> {
    await this.untilStill(element);
    return this.call<void>('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  /** Moves the pointer onto the middle of an element as a person does, once it stands still (pressing nothing). */
  async pointAt(element: ElementRef): Promise<void> {
    await this.untilStill(element);
    const move = { type: 'pointerMove', duration: 0, origin: element, x: 0, y: 0 };
    await this.call<void>('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [move] }] });
  }

  /**
   * Waits (up to 3 s) until no finite animation or transition runs on the element or around it,
   * nothing else lies over the point WebDriver will click (its first box's visible centre: a
   * panel still settling after a resize would take the click), and its box is the same in two
   * looks 50 ms apart.
   */
  private async untilStill(element: ElementRef): Promise<void> {
    const look = () =>
      this.execute<string | null>(
        `const element = arguments[0];
         for (let at = element; at; at = at.parentElement) {
           const moving = at.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().endTime !== Infinity);
           if (moving) return null;
         }
         const box = element.getClientRects()[0];
         if (box) {
           const left = Math.max(box.left, 0), right = Math.min(box.right, innerWidth);
           const top = Math.max(box.top, 0), bottom = Math.min(box.bottom, innerHeight);
           if (left < right && top < bottom) {
             const root = element.getRootNode();
             const finder = typeof root.elementFromPoint === 'function' ? root : document;
             const hit = finder.elementFromPoint(Math.floor((left + right) / 2), Math.floor((top + bottom) / 2));
             if (hit && hit !== element && !element.contains(hit)) return null;
           }
         }
         const r = element.getBoundingClientRect();
         return [r.x, r.y, r.width, r.height].join();`,
        element,
      ).catch(() => undefined);
    const deadline = Date.now() + 3000;
    let before = await look();
    while (before !== undefined && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      const now = await look();
      if (now !== null && now === before) return;
      before = now;
    }
  }

  type(element: ElementRef, text: string): Promise<void> {
    return this.call<void>('POST', `/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  /** Loads `url` in the window and waits for the page to load (up to the session's page-load limit). */
  navigate(url: string): Promise<void> {
    return this.call<void>('POST', '/url', { url }, PAGE_LOAD_CALL_MS);
  }

  /** Reloads the page and waits for it to load. */
  refresh(): Promise<void> {
    return this.call<void>('POST', '/refresh', {}, PAGE_LOAD_CALL_MS);
  }

  /** The text of the open alert, confirm or prompt dialog; fails with "no such alert" while none is open. */
  alertText(): Promise<string> {
    return this.call<string>('GET', '/alert/text');
  }

  /** Answers the open dialog with OK. */
  acceptAlert(): Promise<void> {
    return this.call<void>('POST', '/alert/accept', {});
  }

  /** Opens a new tab of the same browser and answers its handle (the session stays in the tab it was in). */
  async newTab(): Promise<string> {
    return (await this.call<{ handle: string }>('POST', '/window/new', { type: 'tab' })).handle;
  }

  /** The handles of every window (tab) of the browser, the app's windows in the desktop shell. */
  windowHandles(): Promise<string[]> {
    return this.call<string[]>('GET', '/window/handles');
  }

  /** The handle of the tab the session drives. */
  windowHandle(): Promise<string> {
    return this.call<string>('GET', '/window');
  }

  /** Drives the tab of `handle` from now on. */
  switchToWindow(handle: string): Promise<void> {
    return this.call<void>('POST', '/window', { handle });
  }

  /** Closes the tab the session drives (as a user closes it); answers the handles of the tabs left. */
  closeWindow(): Promise<string[]> {
    return this.call<string[]>('DELETE', '/window');
  }

  title(): Promise<string> {
    return this.call<string>('GET', '/title');
  }

  /** A PNG of the window's page. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.call<string>('GET', '/screenshot'), 'base64');
  }

  /** The browser's console entries since the last call (chromedriver's log, with `goog:loggingPrefs` browser logging on). */
  /** Takes chromium's network away from the page (no request, no WebSocket gets through) or gives it back (chromedriver only). */
  setOffline(offline: boolean): Promise<void> {
    return this.call<void>('POST', '/chromium/network_conditions', {
      network_conditions: { offline, latency: 0, download_throughput: -1, upload_throughput: -1 },
    });
  }

  browserLog(): Promise<{ level: string; message: string }[]> {
    return this.call<{ level: string; message: string }[]>('POST', '/se/log', { type: 'browser' });
  }

  async delete(): Promise<void> {
    await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(10000) }).catch(() => undefined);
  }
}

/** How long a page script that reports when done may run: long page work (a long transcript's scroll-back) takes a while. */
const SCRIPT_LIMIT_MS = 120000;

export async function newSession(base: string, capabilities: Record<string, unknown>): Promise<WebDriverSession> {
  // A new session starts the app and waits for its first page: on a loaded machine that start alone can
  // take longer than any one page call, so it is bounded as a page load is.
  const response = await fetch(`${base}/session`, {
    method: 'POST',
    signal: AbortSignal.timeout(PAGE_LOAD_CALL_MS),
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ capabilities: { alwaysMatch: { timeouts: { script: SCRIPT_LIMIT_MS }, ...capabilities } } }),
  });
  const answer = (await response.json()) as { value: any };
  if (!response.ok) throw new WebDriverError(answer.value?.error ?? String(response.status), answer.value?.message ?? '');
  return new WebDriverSession(base, answer.value.sessionId);
}

/** Polls `probe` until it returns a value other than undefined/false/null, or fails after `timeoutMs`. */
export async function waitFor<T>(what: string, probe: () => Promise<T | undefined | null | false>, timeoutMs = 15000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown = null;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value as T;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
