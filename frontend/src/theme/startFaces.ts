// The faces the start view draws with (Geist 400, 600 and 700, Geist Mono 400),
// registered from script instead of the style sheet. A face given by address,
// as an @font-face rule is, loads only once text set in it is first measured,
// and until then the engine measures with a stand-in (a system lookup for each
// weight and size, and more for the rest of the family stack). A face made from
// the file's bytes is ready as it is made, so the first layout measures with it.
//
// Each weight keeps every subset @fontsource declares for it, in the same order
// and with the same descriptors; only the Latin files are fetched at once, the
// others stay loaded on demand by their address. If a Latin file cannot be had
// in time, its face is registered by address too, which is what the style
// sheet did: the page goes on either way.

const FILES = import.meta.glob<string>(
  [
    '/node_modules/@fontsource/geist/files/geist-*-{400,600,700}-normal.woff2',
    '/node_modules/@fontsource/geist-mono/files/geist-mono-*-400-normal.woff2',
  ],
  { query: '?url', import: 'default', eager: true },
);

const RANGES: Record<string, string> = {
  'cyrillic-ext': 'U+0460-052F,U+1C80-1C8A,U+20B4,U+2DE0-2DFF,U+A640-A69F,U+FE2E-FE2F',
  cyrillic: 'U+0301,U+0400-045F,U+0490-0491,U+04B0-04B1,U+2116',
  symbols2: 'U+2000-2001,U+2004-2008,U+200A,U+23B8-23BD,U+2500-259F',
  vietnamese:
    'U+0102-0103,U+0110-0111,U+0128-0129,U+0168-0169,U+01A0-01A1,U+01AF-01B0,U+0300-0301,U+0303-0304,U+0308-0309,U+0323,U+0329,U+1EA0-1EF9,U+20AB',
  'latin-ext':
    'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF',
  latin:
    'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD',
};

// The subsets in each package's order: a later face wins where ranges overlap.
const GEIST_SUBSETS = ['cyrillic-ext', 'cyrillic', 'vietnamese', 'latin-ext', 'latin'];
const GEIST_MONO_SUBSETS = ['cyrillic-ext', 'cyrillic', 'symbols2', 'vietnamese', 'latin-ext', 'latin'];

/** The subset whose file is fetched before the first render. */
export const EAGER_SUBSET = 'latin';

export interface StartFace {
  family: string;
  /** The file's name in the package, e.g. `geist-latin-400-normal.woff2`. */
  file: string;
  url: string;
  subset: string;
  descriptors: { style: string; weight: string; display: FontDisplay; unicodeRange: string };
}

function faces(family: string, stem: string, folder: string, weight: number, subsets: string[]): StartFace[] {
  return subsets.map((subset) => {
    const file = `${stem}-${subset}-${weight}-normal.woff2`;
    return {
      family,
      file,
      url: FILES[`/node_modules/@fontsource/${folder}/files/${file}`] ?? '',
      subset,
      descriptors: { style: 'normal', weight: String(weight), display: 'swap', unicodeRange: RANGES[subset] },
    };
  });
}

/** Every face the start weights declare, in the order they are added. */
export const START_FACES: readonly StartFace[] = [
  ...faces('Geist', 'geist', 'geist', 400, GEIST_SUBSETS),
  ...faces('Geist', 'geist', 'geist', 600, GEIST_SUBSETS),
  ...faces('Geist', 'geist', 'geist', 700, GEIST_SUBSETS),
  ...faces('Geist Mono', 'geist-mono', 'geist-mono', 400, GEIST_MONO_SUBSETS),
];

/** How long the first render waits for the Latin files before it goes on with faces by address. */
export const START_FACES_WAIT_MS = 500;

/** A face the page's inline script made from a file's bytes, with the family and descriptors it gave it. */
export interface EarlyFace {
  face: FontFace;
  family: string;
  descriptors: FontFaceDescriptors;
}

/** What the page's inline script at the top of the <head> fetched (build/start-face-fetches.mjs), by address. */
export interface EarlyFiles {
  files: Record<string, Promise<ArrayBuffer | null> | undefined>;
  bytes: Record<string, ArrayBuffer | null | undefined>;
  /** The faces made from those bytes as they came in, while the first script still loaded. */
  faces?: Record<string, EarlyFace | undefined>;
}

const DESCRIPTOR_NAMES = ['style', 'weight', 'display', 'unicodeRange'] as const;

/** The inline script's face for this start face, when it was made as this face is declared. */
function earlyFace(early: EarlyFiles | undefined, face: StartFace): FontFace | null {
  const made = early?.faces?.[face.url];
  if (!made || made.family !== face.family) return null;
  return DESCRIPTOR_NAMES.every((name) => made.descriptors[name] === face.descriptors[name]) ? made.face : null;
}

export interface FaceHost {
  FontFace?: new (family: string, source: string | ArrayBuffer, descriptors?: FontFaceDescriptors) => FontFace;
  fonts?: { add(face: FontFace): unknown };
  early?: EarlyFiles;
  fetch: (url: string) => Promise<{ ok: boolean; arrayBuffer(): Promise<ArrayBuffer> }>;
  setTimeout: (run: () => void, ms: number) => unknown;
}

/**
 * Registers every start face, the Latin ones from their files' bytes (the faces
 * the page's inline script made from them as they came in, where it made them
 * as they are declared here): at once
 * when the page's inline script already has them all, else once they are in,
 * or a fetch failed, or the wait is over (what came by then is used; the rest
 * is registered by address). Never rejects.
 */
export function registerStartFaces(host: FaceHost, waitMs = START_FACES_WAIT_MS): Promise<void> {
  const { FontFace: Face, fonts, early } = host;
  if (!Face || !fonts) return Promise.resolve();
  const eager = (face: StartFace) => face.subset === EAGER_SUBSET && face.url !== '';
  const bytes: (ArrayBuffer | null)[] = START_FACES.map((face) => (eager(face) ? (early?.bytes[face.url] ?? null) : null));
  const register = () =>
    START_FACES.forEach((face, index) => {
      const data = bytes[index];
      let made: FontFace | null = data ? earlyFace(early, face) : null;
      if (data && !made) {
        try {
          made = new Face(face.family, data, face.descriptors);
        } catch {
          made = null;
        }
      }
      fonts.add(made && made.status !== 'error' ? made : new Face(face.family, `url(${face.url}) format('woff2')`, face.descriptors));
    });
  if (START_FACES.every((face) => !eager(face) || early?.bytes[face.url] !== undefined)) {
    register();
    return Promise.resolve();
  }
  const fetches = START_FACES.map((face, index) => {
    if (!eager(face)) return undefined;
    const asked =
      early?.files[face.url] ??
      host
        .fetch(face.url)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .catch(() => null);
    return asked.then(
      (data) => void (bytes[index] = data),
      () => undefined,
    );
  });
  const waited = new Promise<void>((resolve) => host.setTimeout(resolve, waitMs));
  return Promise.race([Promise.all(fetches), waited]).then(register);
}
