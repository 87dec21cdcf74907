// Workspace paths in chat text: which inline code names a file, and how the
// platform names the file manager.

const BARE_EXTENSIONS = new Set(
  ('png jpg jpeg gif webp svg pdf md txt json yaml yml toml html htm css scss less js jsx ts tsx mjs cjs py rs go rb java kt ' +
    'swift sh zsh bash sql xml csv mp4 mov wav mp3').split(' '),
);
const IMAGE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'webp', 'svg']);

/** The inline code without a trailing ":line", ":line-line" or ":line:column". */
export function withoutLineSuffix(text: string): string {
  return String(text ?? '').replace(/:\d+(?:-\d+|:\d+)?$/, '');
}

/** True when a piece of inline code names a workspace path. */
export function isWorkspacePathText(code: string): boolean {
  const path = withoutLineSuffix(String(code ?? '').trim());
  if (!path || path.length > 512 || /\s/.test(path) || path.includes('://') || /[{}()<>"'`|=[\]]/.test(path)) return false;
  if (path.startsWith('/') || path.startsWith('./') || path.startsWith('../') || /^[A-Za-z]:[\\/]/.test(path)) return true;
  if (path.includes('/')) return /(\.[A-Za-z0-9]{1,12}|[^/.][^/]*)$/.test(path);
  const dot = path.lastIndexOf('.');
  return dot > 0 && BARE_EXTENSIONS.has(path.slice(dot + 1).toLowerCase());
}

export function isImagePath(path: string): boolean {
  const dot = path.lastIndexOf('.');
  return dot >= 0 && IMAGE_EXTENSIONS.has(path.slice(dot + 1).toLowerCase());
}

export type PlatformKind = 'macos' | 'windows' | 'linux' | 'other';

/** darwin, macos and names beginning "mac" are macOS; win32, windows and "win…" Windows; "linux…" Linux. */
export function platformKind(platform: string | null | undefined): PlatformKind {
  const name = String(platform ?? '').trim().toLowerCase();
  if (name === 'darwin' || name.startsWith('mac')) return 'macos';
  if (name.startsWith('win')) return 'windows';
  if (name.startsWith('linux')) return 'linux';
  return 'other';
}

/** The platform from the store, else from the shell's platform class on the root element. */
export function platformOfPage(storePlatform: string | null | undefined, root: Element = document.documentElement): string {
  if (storePlatform) return storePlatform;
  const marked = Array.from(root.classList).find((name) => name.startsWith('native-platform-'));
  return marked ? marked.slice('native-platform-'.length) : '';
}

export function revealLabel(platform: string | null | undefined): string {
  switch (platformKind(platform)) {
    case 'macos':
      return 'Reveal in Finder';
    case 'windows':
      return 'Reveal in File Explorer';
    case 'linux':
      return 'Show in File Manager';
    default:
      return 'Reveal in File Manager';
  }
}
