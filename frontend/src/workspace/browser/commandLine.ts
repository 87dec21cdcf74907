// Reading a command line the way a shell would, as far as the browser's
// emulated commands need: the list of commands (";", "&&" and "||"), the
// commands of a pipeline ("|"), their words with quotes removed and variables
// ("$HOME", "${PWD}") put in (and, for a word with unquoted glob characters,
// its glob), and the write redirection of the last.

export type Joiner = ';' | '&&' | '||';

export interface CommandPart {
  /** The command's own text, trimmed. */
  text: string;
  /** How this part is joined to the one before it (null for the first). */
  after: Joiner | null;
}

/**
 * The commands of a line, split at ";", "&&" and "||" outside quotes; a backslash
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
    } else if (c === '|' && line[i + 1] === '|') {
      flush('||');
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
  /**
   * For a word with an unquoted "*", "?" or "[": the word as a glob, every
   * quoted or escaped character escaped with a backslash. Null otherwise.
   */
  glob: string | null;
}

const OPERATORS = ['2>&1', '&>>', '2>>', '&>', '2>', '>>', '||', '>', '<', '|', '&'];
const GLOB_CHARACTERS = '*?[';
const escapedForGlob = (c: string) => (GLOB_CHARACTERS.includes(c) || c === '\\' || c === ']' ? `\\${c}` : c);

/** The values a command's "$NAME" and "${NAME}" stand for; a name not here stands for nothing, as in a shell. */
export type ShellVariables = Readonly<Record<string, string>>;

const VARIABLE = /^\$(?:([A-Za-z_][A-Za-z0-9_]*)|\{([A-Za-z_][A-Za-z0-9_]*)\})/;

/**
 * The words and operators of one command; quotes are removed, a backslash outside single quotes keeps the next
 * character, and a variable outside single quotes is replaced by its value (a leading "~" by HOME's).
 */
export function commandTokens(text: string, variables: ShellVariables = {}): CommandToken[] {
  const tokens: CommandToken[] = [];
  let word = '';
  let pattern = '';
  let globbing = false;
  let inWord = false;
  let quote: '"' | "'" | null = null;
  const literal = (c: string) => {
    word += c;
    pattern += escapedForGlob(c);
  };
  const endWord = () => {
    if (inWord) tokens.push({ text: word, operator: false, glob: globbing ? pattern : null });
    word = '';
    pattern = '';
    globbing = false;
    inWord = false;
  };
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quote === "'") {
      if (c === "'") quote = null;
      else literal(c);
      continue;
    }
    const variable = c === '$' ? VARIABLE.exec(text.slice(i)) : null;
    if (variable) {
      const value = variables[variable[1] ?? variable[2]] ?? '';
      for (const v of value) literal(v);
      // Unquoted, a variable with no value is no word at all.
      if (value !== '' || quote === '"') inWord = true;
      i += variable[0].length - 1;
      continue;
    }
    if (quote === '"') {
      if (c === '"') quote = null;
      else if (c === '\\' && i + 1 < text.length && '"\\$`'.includes(text[i + 1])) {
        literal(text[i + 1]);
        i += 1;
      } else literal(c);
      continue;
    }
    if (c === '~' && !inWord && (i + 1 === text.length || /[\s/]/.test(text[i + 1])) && variables.HOME !== undefined) {
      for (const v of variables.HOME) literal(v);
      inWord = true;
      continue;
    }
    if (c === '\\' && i + 1 < text.length) {
      literal(text[i + 1]);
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
      tokens.push({ text: startsOperator, operator: true, glob: null });
      i += startsOperator.length - 1;
      continue;
    }
    word += c;
    pattern += c;
    if (GLOB_CHARACTERS.includes(c)) globbing = true;
    inWord = true;
  }
  endWord();
  return tokens;
}

/** A word of a command: its text with quotes removed, and its glob when it has unquoted glob characters. */
export interface CommandWord {
  text: string;
  glob: string | null;
}

export interface Pipeline {
  /** The commands joined by "|", each its program and arguments. */
  stages: CommandWord[][];
  /** A write redirection of the last command's output: ">" (write) or ">>" (append) to `target`. */
  redirect: { append: boolean; target: string } | null;
  /** Input redirections, background runs, "||", or stderr sent to a file: beyond what the emulation does. */
  unsupported: boolean;
}

const DISCARDED_ERRORS = new Set(['/dev/null', 'nul', 'NUL']);

/**
 * One command of a command list read as a pipeline: its stages, and the
 * output redirection of its last one; stderr sent to /dev/null (or joined to
 * stdout) is dropped.
 */
export function parsePipeline(text: string, variables: ShellVariables = {}): Pipeline {
  const tokens = commandTokens(text, variables);
  const stages: CommandWord[][] = [[]];
  let redirect: Pipeline['redirect'] = null;
  let unsupported = false;
  for (let i = 0; i < tokens.length; i += 1) {
    const token = tokens[i];
    if (!token.operator) {
      stages[stages.length - 1].push({ text: token.text, glob: token.glob });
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
    if (token.text === '|' && !redirect) {
      stages.push([]);
      continue;
    }
    if ((token.text === '>' || token.text === '>>') && target !== null && !redirect) {
      redirect = { append: token.text === '>>', target };
      i += 1;
      continue;
    }
    unsupported = true;
  }
  // A pipe with a missing command on either side ("| grep x", "ls |") is no pipeline.
  if (stages.length > 1 && stages.some((stage) => stage.length === 0)) unsupported = true;
  return { stages, redirect, unsupported };
}
