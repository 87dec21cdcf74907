// Runnable commands in chat text: which fenced blocks get a Run (or Open)
// button, which inline text is a known command, and the buttons' labels.

const SHELL_LANGUAGES = new Set(['bash', 'sh', 'shell', 'shellscript', 'zsh', 'fish', 'powershell', 'pwsh', 'console', 'terminal', 'cmd', 'bat', 'dos']);
const PLAIN_LANGUAGES = new Set(['', 'text', 'plaintext', 'plain', 'txt', 'output']);

const PROSE_STARTS = ['npm', 'pnpm', 'yarn', 'bun', 'npx', 'cd'];
const CODE_STARTS = [
  ...PROSE_STARTS, 'cargo', 'docker', 'python', 'python3', 'pip', 'pip3', 'uv', 'poetry', 'go', 'make', 'composer', 'bundle',
  'flutter', 'mix', 'gradle', 'mvn', 'deno', 'vite', 'next', 'node', 'git', 'brew', 'pipenv', 'conda', 'dotnet', 'kubectl', 'cmake',
];
export const PROSE_START_SET = new Set(PROSE_STARTS);
export const CODE_START_SET = new Set(CODE_STARTS);

const STOP_WORDS = new Set(
  ("i i'll i'm you you'll you're we we'll the a an to and or if then please just can could would should like when after before " +
    "this that it for with from your my in on at so but because which open click see check here there now once also still want " +
    "need let lets let's ahead sure yes no ok okay thanks thank of is be as was were are been being do does did has have had will " +
    'than about into onto over under by not all any some more very really').split(' '),
);

const PACKAGE_MANAGERS = new Set(['npm', 'pnpm', 'yarn', 'bun']);
const PACKAGE_SUBCOMMANDS = new Set(
  ('run start test build dev lint install i ci exec x add remove dlx create init publish link unlink outdated audit fund why ' +
    'update upgrade workspace workspaces serve preview').split(' '),
);
const DOCKER_SUBCOMMANDS = new Set(['compose', 'run', 'build', 'up', 'down', 'ps', 'pull', 'start', 'stop', 'logs']);
const CARGO_SUBCOMMANDS = new Set(['run', 'test', 'build', 'check', 'clippy']);
const OPERATORS = new Set(['&&', '||', '|', ';']);
const MAX_TOKENS = 10;
const MAX_KNOWN_LENGTH = 240;

/** A shown command as it runs: no byte-order mark, LF line ends, no trailing line end, no prompt, trimmed. */
export function normalizeShownCommand(text: string): string {
  return String(text ?? '')
    .replace(/^\uFEFF/, '')
    .replace(/\r\n?/g, '\n')
    .replace(/\n$/, '')
    .split('\n')
    .map((line) => line.replace(/^\s*[$%>]\s+/, ''))
    .join('\n')
    .trim();
}

function isAddress(text: string): boolean {
  return /^https?:\/\/\S+$/i.test(text.trim());
}

interface Token {
  text: string;
  /** The token had trailing punctuation taken off. */
  cut: boolean;
}

function stripToken(raw: string): Token {
  let text = raw.replace(/^[(["'`]+/, '');
  const match = /[.,;:!?)"'`\]]+$/.exec(text);
  if (!match) return { text, cut: false };
  const before = text.slice(0, match.index);
  if (/\.[A-Za-z0-9]{1,12}$/.test(before) && match[0] !== ')' && match[0] !== ']') return { text, cut: false };
  text = before;
  return { text, cut: true };
}

function looksLikeOption(word: string): boolean {
  return /^--?[A-Za-z0-9][\w.-]*(=\S*)?$/.test(word);
}

function looksLikePath(word: string): boolean {
  return /^(\.\.?\/)?[A-Za-z0-9@./:+-]+$/.test(word) && /[0-9@./:+-]/.test(word);
}

function isPlainWord(word: string): boolean {
  return /^[A-Za-z0-9][A-Za-z0-9._@:+-]*$/.test(word);
}

export interface FoundCommand {
  command: string;
  start: number;
  end: number;
}

/** The commands the scanner finds in a text (token indexes over its whitespace-separated words). */
export function scanCommands(text: string, starts: ReadonlySet<string>): FoundCommand[] {
  const words = String(text ?? '').split(/\s+/).filter(Boolean);
  const found: FoundCommand[] = [];
  let i = 0;
  while (i < words.length) {
    const first = stripToken(words[i]);
    const head = first.text.toLowerCase();
    if (!starts.has(head) || first.cut) {
      i += 1;
      continue;
    }
    const parts = [first.text];
    let position = 1; // words since the command word
    let j = i + 1;
    let ended = false;
    while (j < words.length && parts.length < MAX_TOKENS && !ended) {
      const token = stripToken(words[j]);
      const word = token.text;
      const lower = word.toLowerCase();
      if (!word || STOP_WORDS.has(lower) || word.includes('://')) break;
      let joins = false;
      if (OPERATORS.has(word)) {
        joins = true;
        position = 0;
      } else if (looksLikeOption(word) || looksLikePath(word)) {
        joins = true;
        position += 1;
      } else if (isPlainWord(word) && (position === 0 || position === 1 || (position === 2 && ['run', 'compose'].includes(parts[parts.length - 1].toLowerCase())))) {
        joins = true;
        position += 1;
      }
      if (!joins) break;
      parts.push(word);
      j += 1;
      if (token.cut) ended = true;
    }
    if (isValidCommand(parts)) found.push({ command: parts.join(' '), start: i, end: j });
    i = Math.max(j, i + 1);
  }
  return found;
}

function isValidCommand(parts: string[]): boolean {
  if (parts.length < 2 || OPERATORS.has(parts[parts.length - 1])) return false;
  const head = parts[0].toLowerCase();
  const second = parts[1].toLowerCase();
  if (PACKAGE_MANAGERS.has(head)) {
    if (!second.startsWith('-') && !PACKAGE_SUBCOMMANDS.has(second)) return false;
    if (second === 'run' && parts.length < 3) return false;
  }
  if (head === 'docker' && !DOCKER_SUBCOMMANDS.has(second)) return false;
  if (head === 'cargo' && !CARGO_SUBCOMMANDS.has(second)) return false;
  return true;
}

/** True when the text is one line of at most 240 characters that is exactly one known command. */
export function isKnownCommand(text: string): boolean {
  const line = normalizeShownCommand(text);
  if (!line || line.includes('\n') || line.length > MAX_KNOWN_LENGTH || isAddress(line)) return false;
  const words = line.split(/\s+/).filter(Boolean);
  const found = scanCommands(line, CODE_START_SET);
  return found.length === 1 && found[0].start === 0 && found[0].end === words.length;
}

export type FenceKind = 'url' | 'shell' | null;

/** What a fenced code block offers: an Open button (one address), a Run button (a shell block), or nothing. */
export function fenceKind(language: string, text: string): FenceKind {
  const body = String(text ?? '').trim();
  if (isAddress(body)) return 'url';
  const lang = String(language ?? '').toLowerCase();
  const lines = normalizeShownCommand(body).split('\n');
  if (SHELL_LANGUAGES.has(lang)) {
    if (lines.length > 1) return 'shell';
    return /^(#|\/\/|::)/.test(lines[0]) || !lines[0] ? null : 'shell';
  }
  if (PLAIN_LANGUAGES.has(lang)) return lines.length === 1 && isKnownCommand(lines[0]) ? 'shell' : null;
  return null;
}

/** The language of a code element from its "language-<name>" class. */
export function languageOfClass(className: string): string {
  const match = /(?:^|\s)language-([\w+-]+)/.exec(String(className ?? ''));
  return match ? match[1].toLowerCase() : '';
}

export function runButtonTitle(command: string): string {
  const text = String(command ?? '').replace(/\s+/g, ' ').trim();
  if (!text) return 'Run';
  return `Run ${text.length > 42 ? `${text.slice(0, 41)}…` : text}`;
}

export function openButtonTitle(address: string): string {
  try {
    const url = new URL(address.trim());
    const where = `${url.host}${url.pathname === '/' ? '' : url.pathname}`;
    return `Open ${where.length > 36 ? `${where.slice(0, 35)}…` : where}`;
  } catch {
    return 'Open URL';
  }
}
