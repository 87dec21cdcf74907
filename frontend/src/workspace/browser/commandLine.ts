// Reading a command line the way a shell would, as far as the browser's
// emulated commands need: the list of commands (";" and "&&"), the words of
// one command with quotes removed, and its write redirection.

export type Joiner = ';' | '&&';

export interface CommandPart {
  /** The command's own text, trimmed. */
  text: string;
  /** How this part is joined to the one before it (null for the first). */
  after: Joiner | null;
}

/**
 * The commands of a line, split at ";" and "&&" outside quotes; a backslash
 * outside single quotes keeps the next character. Empty parts are dropped.
 */
export function splitCommandList(line: string): CommandPart[] {
  const parts: CommandPart[] = [];
  let current = '';
  let quote: '"' | "'" | null = null;
  let pendingJoiner: Joiner | null = null;
  const flush = (next: Joiner | null) => {
    const text = current.trim();
    if (text) {
      parts.push({ text, after: parts.length === 0 ? null : pendingJoiner });
      pendingJoiner = next;
    } else if (parts.length > 0 && next) {
      pendingJoiner = next;
    }
    current = '';
  };
  for (let i = 0; i < line.length; i += 1) {
    const c = line[i];
    if (c === '\\' && quote !== "'" && i + 1 < line.length) {
      current += c + line[i + 1];
      i += 1;
    } else if (quote) {
      if (c === quote) quote = null;
      current += c;
    } else if (c === '"' || c === "'") {
      quote = c;
      current += c;
    } else if (c === ';') {
      flush(';');
    } else if (c === '&' && line[i + 1] === '&') {
      flush('&&');
      i += 1;
    } else {
      current += c;
    }
  }
  flush(null);
  return parts;
}

export interface CommandToken {
  text: string;
  /** An unquoted shell operator (">", ">>", "|", "2>&1", ...), not a word. */
  operator: boolean;
}

const OPERATORS = ['2>&1', '&>>', '2>>', '&>', '2>', '>>', '||', '>', '<', '|', '&'];

/** The words and operators of one command; quotes are removed, a backslash outside single quotes keeps the next character. */
export function commandTokens(text: string): CommandToken[] {
  const tokens: CommandToken[] = [];
  let word = '';
  let inWord = false;
  let quote: '"' | "'" | null = null;
  const endWord = () => {
    if (inWord) tokens.push({ text: word, operator: false });
    word = '';
    inWord = false;
  };
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quote === "'") {
      if (c === "'") quote = null;
      else word += c;
      continue;
    }
    if (quote === '"') {
      if (c === '"') quote = null;
      else if (c === '\\' && i + 1 < text.length && '"\\$`'.includes(text[i + 1])) {
        word += text[i + 1];
        i += 1;
      } else word += c;
      continue;
    }
    if (c === '\\' && i + 1 < text.length) {
      word += text[i + 1];
      inWord = true;
      i += 1;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      inWord = true;
      continue;
    }
    if (/\s/.test(c)) {
      endWord();
      continue;
    }
    // "2>" only when the 2 stands alone before it.
    const startsOperator = OPERATORS.find((op) => text.startsWith(op, i) && (op[0] !== '2' || !inWord));
    if (startsOperator) {
      endWord();
      tokens.push({ text: startsOperator, operator: true });
      i += startsOperator.length - 1;
      continue;
    }
    word += c;
    inWord = true;
  }
  endWord();
  return tokens;
}

export interface SimpleCommand {
  /** The program and its arguments. */
  argv: string[];
  /** A write redirection of the output: ">" (write) or ">>" (append) to `target`. */
  redirect: { append: boolean; target: string } | null;
  /** Pipes, input redirections, background runs or stderr sent to a file: beyond what the emulation does. */
  unsupported: boolean;
}

const DISCARDED_ERRORS = new Set(['/dev/null', 'nul', 'NUL']);

/** One command's program, arguments and output redirection; stderr sent to /dev/null (or joined to stdout) is dropped. */
export function parseSimpleCommand(text: string): SimpleCommand {
  const tokens = commandTokens(text);
  const argv: string[] = [];
  let redirect: SimpleCommand['redirect'] = null;
  let unsupported = false;
  for (let i = 0; i < tokens.length; i += 1) {
    const token = tokens[i];
    if (!token.operator) {
      argv.push(token.text);
      continue;
    }
    const next = tokens[i + 1];
    const target = next && !next.operator ? next.text : null;
    if (token.text === '2>&1') continue;
    if (token.text === '2>' || token.text === '2>>') {
      if (target !== null && DISCARDED_ERRORS.has(target)) i += 1;
      else unsupported = true;
      continue;
    }
    if ((token.text === '>' || token.text === '>>') && target !== null && !redirect) {
      redirect = { append: token.text === '>>', target };
      i += 1;
      continue;
    }
    unsupported = true;
  }
  return { argv, redirect, unsupported };
}
