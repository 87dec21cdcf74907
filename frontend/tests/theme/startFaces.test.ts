// The start view's faces: registered from script with the very descriptors
// @fontsource's style sheets declare for them, the Latin files from their
// bytes; the first render waits for them, and goes on with faces by address
// when a file cannot be had.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { declaredFace, START_FACE_FETCHES, startFaceFetchScript } from '../../build/start-face-fetches.mjs';
import { registerStartFaces, START_FACES, START_FACES_WAIT_MS, type EarlyFiles, type FaceHost } from '../../src/theme/startFaces';

const packages = resolve(__dirname, '../../node_modules/@fontsource');

// What the package's style sheet declares, rule by rule, in its order.
function declared(sheet: string) {
  const text = readFileSync(resolve(packages, sheet), 'utf8');
  return [...text.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => {
    const value = (name: string) => new RegExp(`${name}:\\s*([^;]+);`).exec(body)?.[1].trim() ?? '';
    return {
      family: value('font-family').replace(/^'|'$/g, ''),
      style: value('font-style'),
      weight: value('font-weight'),
      display: value('font-display'),
      unicodeRange: value('unicode-range'),
      file: /url\(\.\/files\/([^)]+\.woff2)\)/.exec(body)?.[1] ?? '',
    };
  });
}

interface Made {
  family: string;
  source: string | ArrayBuffer;
  descriptors: FontFaceDescriptors;
  status: FontFaceLoadStatus;
}

// A font engine that records what is made and added.
function engine(opts: { unreadable?: boolean } = {}) {
  const added: Made[] = [];
  class Face {
    family: string;
    source: string | ArrayBuffer;
    descriptors: FontFaceDescriptors;
    status: FontFaceLoadStatus;
    constructor(family: string, source: string | ArrayBuffer, descriptors: FontFaceDescriptors = {}) {
      this.family = family;
      this.source = source;
      this.descriptors = descriptors;
      this.status = typeof source === 'string' ? 'unloaded' : opts.unreadable ? 'error' : 'loaded';
    }
  }
  return { added, FontFace: Face as unknown as FaceHost['FontFace'], fonts: { add: (face: FontFace) => added.push(face as unknown as Made) } };
}

const bytesOf = (url: string) => new TextEncoder().encode(url).buffer as ArrayBuffer;
const answered = (url: string) => Promise.resolve({ ok: true, arrayBuffer: () => Promise.resolve(bytesOf(url)) });

afterEach(() => vi.useRealTimers());

describe('the start faces', () => {
  it('are the faces @fontsource declares for the start weights, with the same descriptors, in the same order', () => {
    const sheets = ['geist/400.css', 'geist/600.css', 'geist/700.css', 'geist-mono/400.css'].flatMap(declared);
    expect(sheets.length).toBeGreaterThan(0);
    expect(
      START_FACES.map((face) => ({ family: face.family, file: face.file, ...face.descriptors })),
    ).toEqual(sheets);
    for (const face of START_FACES) expect(face.url).toMatch(new RegExp(`${face.file.replace('.woff2', '')}.*\\.woff2`));
  });

  it('are no longer declared by the style sheets the page imports', () => {
    const fonts = readFileSync(resolve(__dirname, '../../src/theme/fonts.ts'), 'utf8');
    for (const sheet of ['@fontsource/geist/400.css', '@fontsource/geist/600.css', '@fontsource/geist/700.css', '@fontsource/geist-mono/400.css'])
      expect(fonts).not.toContain(`'${sheet}'`);
    expect(fonts).toContain("'@fontsource/geist/500.css'");
  });

  it('are registered once the Latin files are in, those from their bytes and the rest by address', async () => {
    const { added, FontFace, fonts } = engine();
    const answers = new Map<string, () => void>();
    const asked: string[] = [];
    const host: FaceHost = {
      FontFace,
      fonts,
      fetch: (url) => {
        asked.push(url);
        return new Promise((done) => answers.set(url, () => done(answered(url))));
      },
      setTimeout: () => undefined,
    };
    let settled = false;
    const ready = registerStartFaces(host).then(() => void (settled = true));
    expect(asked).toEqual(START_FACES.filter((face) => face.subset === 'latin').map((face) => face.url));

    const pending = [...answers.values()];
    for (const answer of pending.slice(0, -1)) answer();
    await new Promise((r) => setTimeout(r, 0));
    expect(settled).toBe(false);
    expect(added).toEqual([]);

    pending[pending.length - 1]();
    await ready;
    expect(added.map((face) => [face.family, face.descriptors])).toEqual(START_FACES.map((face) => [face.family, face.descriptors]));
    added.forEach((face, index) => {
      const start = START_FACES[index];
      if (start.subset === 'latin') expect(face.source).toEqual(bytesOf(start.url));
      else expect(face.source).toBe(`url(${start.url}) format('woff2')`);
    });
  });

  it.each([
    ['the fetch fails', () => Promise.reject(new TypeError('Load failed')), {}],
    ['the file is not found', () => Promise.resolve({ ok: false, arrayBuffer: () => Promise.reject(new Error('no body')) }), {}],
    ['the bytes are not a font', (url: string) => answered(url), { unreadable: true }],
    ['no answer comes in time', () => new Promise<never>(() => undefined), {}],
  ] as const)('go on by address when %s', async (_, fetch, opts) => {
    vi.useFakeTimers();
    const { added, FontFace, fonts } = engine(opts);
    const ready = registerStartFaces({ FontFace, fonts, fetch, setTimeout: (run, ms) => setTimeout(run, ms) });
    await vi.advanceTimersByTimeAsync(START_FACES_WAIT_MS);
    await ready;
    expect(added.map((face) => [face.family, face.descriptors, face.source])).toEqual(
      START_FACES.map((face) => [face.family, face.descriptors, `url(${face.url}) format('woff2')`]),
    );
  });

  it("are made at once from the bytes the page's inline script already has", () => {
    const { added, FontFace, fonts } = engine();
    const latin = START_FACES.filter((face) => face.subset === 'latin');
    const early: EarlyFiles = {
      files: Object.fromEntries(latin.map((face) => [face.url, Promise.resolve(bytesOf(face.url))])),
      bytes: Object.fromEntries(latin.map((face) => [face.url, bytesOf(face.url)])),
    };
    const fetch = vi.fn();
    void registerStartFaces({ FontFace, fonts, early, fetch, setTimeout: () => undefined });
    expect(fetch).not.toHaveBeenCalled();
    expect(added.map((face) => face.source)).toEqual(
      START_FACES.map((face) => (face.subset === 'latin' ? bytesOf(face.url) : `url(${face.url}) format('woff2')`)),
    );
  });

  it("wait for the inline script's fetches still out, without asking again", async () => {
    const { added, FontFace, fonts } = engine();
    const latin = START_FACES.filter((face) => face.subset === 'latin');
    let answer = () => {};
    const late = new Promise<ArrayBuffer>((done) => (answer = () => done(bytesOf(latin[0].url))));
    const early: EarlyFiles = {
      files: Object.fromEntries(latin.map((face, i) => [face.url, i === 0 ? late : Promise.resolve(null)])),
      bytes: Object.fromEntries(latin.slice(1).map((face) => [face.url, null])),
    };
    const fetch = vi.fn();
    const ready = registerStartFaces({ FontFace, fonts, early, fetch, setTimeout: () => undefined });
    await new Promise((r) => setTimeout(r, 0));
    expect(added).toEqual([]);
    answer();
    await ready;
    expect(fetch).not.toHaveBeenCalled();
    expect(added.map((face) => face.source)).toEqual(
      START_FACES.map((face) => (face.url === latin[0].url ? bytesOf(face.url) : `url(${face.url}) format('woff2')`)),
    );
  });

  it("are the faces the page's inline script made, where it made them as they are declared here", () => {
    const { added, FontFace, fonts } = engine();
    const made = vi.fn();
    const latin = START_FACES.filter((face) => face.subset === 'latin');
    // The second face was made with another range: that one is made again from its bytes.
    const early: EarlyFiles = {
      files: Object.fromEntries(latin.map((face) => [face.url, Promise.resolve(bytesOf(face.url))])),
      bytes: Object.fromEntries(latin.map((face) => [face.url, bytesOf(face.url)])),
      faces: Object.fromEntries(
        latin.map((face, i) => {
          const descriptors = i === 1 ? { ...face.descriptors, unicodeRange: 'U+0000-00FF' } : face.descriptors;
          return [face.url, { face: { early: face.url, status: 'loaded' } as unknown as FontFace, family: face.family, descriptors }];
        }),
      ),
    };
    const Counted = class extends (FontFace as unknown as new (...args: unknown[]) => object) {
      constructor(...args: unknown[]) {
        super(...args);
        if (typeof args[1] !== 'string') made(args[0]);
      }
    } as unknown as FaceHost['FontFace'];
    void registerStartFaces({ FontFace: Counted, fonts, early, fetch: vi.fn(), setTimeout: () => undefined });
    expect(made).toHaveBeenCalledTimes(1);
    expect(added.map((face) => (face as unknown as { early?: string }).early ?? face.source)).toEqual(
      START_FACES.map((face) =>
        face.url === latin[1].url ? bytesOf(face.url) : face.subset === 'latin' ? face.url : `url(${face.url}) format('woff2')`,
      ),
    );
  });

  it('are left to the engine where it has no font loading interface', async () => {
    const fetch = vi.fn();
    await registerStartFaces({ fetch, setTimeout: () => undefined });
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe("the page's inline script", () => {
  it('asks for the Latin files of the start faces', () => {
    expect(START_FACE_FETCHES).toEqual(START_FACES.filter((face) => face.subset === 'latin').map((face) => face.file));
  });

  it("is given each file's face as @fontsource declares it, as the page declares it", () => {
    const latin = START_FACES.filter((face) => face.subset === 'latin');
    expect(START_FACE_FETCHES.map(declaredFace)).toEqual(latin.map((face) => ({ family: face.family, descriptors: face.descriptors })));
  });

  it('makes each face from its bytes as they come in, with the family and descriptors it is given', async () => {
    const paths = ['./assets/a.woff2', './assets/b.woff2'];
    const given = START_FACE_FETCHES.slice(0, 2).map(declaredFace);
    const urls = paths.map((path) => new URL(path, document.baseURI).href);
    vi.stubGlobal('fetch', (url: string) =>
      url === urls[0] ? Promise.resolve({ ok: true, arrayBuffer: () => Promise.resolve(bytesOf('a')) }) : Promise.reject(new TypeError('Load failed')),
    );
    const { FontFace } = engine();
    vi.stubGlobal('FontFace', FontFace);
    try {
      new Function(startFaceFetchScript(paths, given))();
      const early = window.quorvexStartFaces as EarlyFiles;
      delete window.quorvexStartFaces;
      expect(early.faces).toEqual({});
      await Promise.all(Object.values(early.files));
      expect(Object.keys(early.faces ?? {})).toEqual([urls[0]]);
      const made = early.faces?.[urls[0]];
      expect(made?.family).toBe(given[0].family);
      expect(made?.descriptors).toEqual(given[0].descriptors);
      expect(made?.face).toMatchObject({ family: given[0].family, source: bytesOf('a'), descriptors: given[0].descriptors, status: 'loaded' });
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('leaves each file by its address, its bytes once in, or null when it cannot be had', async () => {
    const paths = ['./assets/a.woff2', './assets/b.woff2', './assets/c.woff2'];
    const answers: Record<string, () => Promise<unknown>> = {
      [new URL(paths[0], document.baseURI).href]: () => Promise.resolve({ ok: true, arrayBuffer: () => Promise.resolve(bytesOf('a')) }),
      [new URL(paths[1], document.baseURI).href]: () => Promise.resolve({ ok: false, arrayBuffer: () => Promise.resolve(bytesOf('b')) }),
      [new URL(paths[2], document.baseURI).href]: () => Promise.reject(new TypeError('Load failed')),
    };
    vi.stubGlobal('fetch', (url: string) => answers[url]());
    try {
      new Function(startFaceFetchScript(paths, START_FACE_FETCHES.slice(0, 3).map(declaredFace)))();
      const early = window.quorvexStartFaces as EarlyFiles;
      delete window.quorvexStartFaces;
      expect(Object.keys(early.files)).toEqual(Object.keys(answers));
      expect(early.bytes).toEqual({});
      await Promise.all(Object.values(early.files));
      expect(early.bytes).toEqual(Object.fromEntries(Object.keys(answers).map((url, i) => [url, i === 0 ? bytesOf('a') : null])));
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('the first render', () => {
  it('waits for the start faces', async () => {
    vi.resetModules();
    let release = () => {};
    const faces = new Promise<void>((done) => (release = done));
    const render = vi.fn();
    vi.doMock('../../src/theme/startFacesReady', () => ({ startFacesReady: faces }));
    vi.doMock('react-dom/client', () => ({ createRoot: () => ({ render }) }));
    vi.doMock('../../src/App', () => ({ App: () => null }));
    document.body.innerHTML = '<div id="root"></div>';
    await import('../../src/main');
    await new Promise((r) => setTimeout(r, 0));
    expect(render).not.toHaveBeenCalled();
    release();
    await faces;
    await new Promise((r) => setTimeout(r, 0));
    expect(render).toHaveBeenCalledTimes(1);
  });
});
