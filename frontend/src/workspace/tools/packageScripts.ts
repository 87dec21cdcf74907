// Which package script (or native build) a shell command runs, and what its
// exit tells: passed, failed, ready, pending or indeterminate.

export type ScriptLifecycle = 'finite_verification' | 'persistent_server' | 'finite_publish' | 'finite_task';

export interface PackageScript {
  kind: 'package_script' | 'native_build';
  manager: string;
  script: string;
  lifecycle: ScriptLifecycle;
  verificationKind: string;
  command: string;
  authoritativeExitStatus: boolean;
  shell: { commandIndex: number; segmentCount: number; operators: string[] };
}

export interface PackageScriptOutcome extends PackageScript {
  status: 'passed' | 'failed' | 'ready' | 'pending' | 'indeterminate';
  exitCode: number | null;
  url?: string;
}

interface Split {
  segments: string[];
  operators: string[];
}

/** The command's segments at &&, ||, |, ; and & outside quotes; null when a quote is left open. */
export function splitShellSegments(command: string): Split | null {
  const segments: string[] = [];
  const operators: string[] = [];
  let current = '';
  let quote: string | null = null;
  for (let i = 0; i < command.length; i += 1) {
    const c = command[i];
    if (c === '\\' && quote !== "'") {
      current += c + (command[i + 1] ?? '');
      i += 1;
      continue;
    }
    if (quote) {
      if (c === quote) quote = null;
      current += c;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      current += c;
      continue;
    }
    const two = command.slice(i, i + 2);
    if (two === '&&' || two === '||') {
      segments.push(current);
      operators.push(two);
      current = '';
      i += 1;
      continue;
    }
    if (c === '&' && (command[i - 1] === '>' || command[i + 1] === '>')) {
      current += c;
      continue;
    }
    if (c === '|' || c === ';' || c === '&') {
      segments.push(current);
      operators.push(c);
      current = '';
      continue;
    }
    current += c;
  }
  if (quote) return null;
  segments.push(current);
  const trimmed = segments.map((segment) => segment.trim());
  if (trimmed.every((segment) => !segment)) return null;
  return { segments: trimmed, operators };
}

/** Words with quotes removed and backslash escapes kept as the character. */
export function shellWords(segment: string): string[] {
  const words: string[] = [];
  let current = '';
  let quote: string | null = null;
  let started = false;
  for (let i = 0; i < segment.length; i += 1) {
    const c = segment[i];
    if (c === '\\' && quote !== "'") {
      current += segment[i + 1] ?? '';
      i += 1;
      started = true;
      continue;
    }
    if (quote) {
      if (c === quote) quote = null;
      else current += c;
      continue;
    }
    if (c === '"' || c === "'") {
      quote = c;
      started = true;
      continue;
    }
    if (/\s/.test(c)) {
      if (started) words.push(current);
      current = '';
      started = false;
      continue;
    }
    current += c;
    started = true;
  }
  if (started) words.push(current);
  return words;
}

const REDIRECTION = /^\d?(?:>>|<>|>&|<&|>|<)/;
const ASSIGNMENT = /^[A-Za-z_][A-Za-z0-9_]*=/;

function commandWords(segment: string): string[] {
  const raw = shellWords(segment);
  const words: string[] = [];
  for (let i = 0; i < raw.length; i += 1) {
    const word = raw[i];
    const match = REDIRECTION.exec(word);
    if (match) {
      if (match[0] === word) i += 1;
      continue;
    }
    words.push(word);
  }
  while (words.length && ASSIGNMENT.test(words[0])) words.shift();
  if (words[0] === 'env') {
    words.shift();
    while (words.length && (words[0].startsWith('-') || ASSIGNMENT.test(words[0]))) words.shift();
  }
  if (words[0] === 'corepack') words.shift();
  return words;
}

const isCdStep = (segment: string) => /^cd(\s|$)/.test(segment);

function lifecycleOf(script: string): { lifecycle: ScriptLifecycle; verificationKind: string } {
  const lower = script.toLowerCase();
  if (['build', 'lint', 'typecheck', 'check', 'test'].includes(lower)) return { lifecycle: 'finite_verification', verificationKind: lower };
  if (lower === 'type-check') return { lifecycle: 'finite_verification', verificationKind: 'typecheck' };
  if (['dev', 'serve', 'start', 'preview', 'watch', 'storybook'].includes(lower)) return { lifecycle: 'persistent_server', verificationKind: 'server_readiness' };
  if (lower === 'deploy') return { lifecycle: 'finite_publish', verificationKind: 'deploy' };
  return { lifecycle: 'finite_task', verificationKind: '' };
}

/** The package script or native build the command runs, or null. */
export function detectPackageScript(command: string): PackageScript | null {
  const line = String(command ?? '');
  if (line.includes('`') || line.includes('\n') || line.includes('$(')) return null;
  const split = splitShellSegments(line);
  if (!split || split.segments.length === 0) return null;
  let index = 0;
  while (index < split.segments.length - 1 && isCdStep(split.segments[index]) && split.operators[index] === '&&') index += 1;
  const segment = split.segments[index];
  if (!segment) return null;
  const words = commandWords(segment);
  if (words.length === 0) return null;
  const shell = { commandIndex: index, segmentCount: split.segments.length, operators: split.operators };
  const authoritativeExitStatus = index === split.segments.length - 1 && split.operators.slice(0, index).every((op) => op === '&&');
  const base = { command: segment, authoritativeExitStatus, shell };
  const tool = words[0] === 'npx' ? words.slice(1) : words;
  if (['vite', 'next', 'astro'].includes(tool[0]) && tool[1] === 'build') {
    return { kind: 'native_build', manager: tool[0], script: 'build', lifecycle: 'finite_verification', verificationKind: 'build', ...base };
  }
  if (tool[0] === 'tsc' && tool.slice(1).some((word) => word === '--noEmit' || word === '-b' || word === '--build')) {
    return { kind: 'native_build', manager: 'tsc', script: 'typecheck', lifecycle: 'finite_verification', verificationKind: 'typecheck', ...base };
  }
  const manager = words[0];
  if (!['npm', 'pnpm', 'yarn', 'bun', 'deno'].includes(manager)) return null;
  let script = '';
  if (manager === 'deno') {
    const at = words.indexOf('task');
    script = at >= 0 ? (words[at + 1] ?? '') : '';
  } else if (manager === 'bun' && words[1] === 'build') {
    return { kind: 'native_build', manager: 'bun', script: 'build', lifecycle: 'finite_verification', verificationKind: 'build', ...base };
  } else if (words[1] === 'run' || words[1] === 'run-script') {
    script = words[2] ?? '';
  } else if (manager !== 'bun') {
    script = words[1] ?? '';
  }
  if (!script || script.startsWith('-')) return null;
  return { kind: 'package_script', manager, script, ...lifecycleOf(script), ...base };
}

/** What a finished (or ready) run of the script tells. */
export function packageScriptOutcome(
  recordOrCommand: PackageScript | string | null,
  terminalStatus: string,
  exitCode: number | null | undefined,
  urls: readonly string[] = [],
): PackageScriptOutcome | null {
  const record = typeof recordOrCommand === 'string' ? detectPackageScript(recordOrCommand) : recordOrCommand;
  if (!record) return null;
  const code = typeof exitCode === 'number' ? exitCode : null;
  const nonZero = code !== null && code !== 0;
  let status: PackageScriptOutcome['status'] = 'indeterminate';
  let url: string | undefined;
  if (record.lifecycle === 'finite_verification') {
    if (terminalStatus === 'failed' || nonZero) status = 'failed';
    else if (record.authoritativeExitStatus) status = terminalStatus === 'completed' && code === 0 ? 'passed' : 'pending';
  } else if (record.lifecycle === 'persistent_server') {
    if (terminalStatus === 'ready_background' && urls.length > 0) {
      status = 'ready';
      url = urls[0];
    } else if (terminalStatus === 'failed' || terminalStatus === 'stopped') status = 'failed';
    else status = 'pending';
  } else if (record.lifecycle === 'finite_publish') {
    if (terminalStatus === 'failed' || terminalStatus === 'stopped' || nonZero) status = 'failed';
    else status = terminalStatus === 'completed' && code === 0 ? 'passed' : 'pending';
  }
  const outcome: PackageScriptOutcome = { ...record, status, exitCode: code };
  if (url) outcome.url = url;
  return outcome;
}

/** The outcome's one-line summary; empty for pending and indeterminate ones. */
export function packageScriptSummary(outcome: PackageScriptOutcome | null): string {
  if (!outcome) return '';
  const name = [outcome.manager, outcome.script].filter(Boolean).join(' ') || 'package command';
  if (outcome.status === 'passed') return `${name} passed.`;
  if (outcome.status === 'failed') return outcome.exitCode !== null ? `${name} failed with exit code ${outcome.exitCode}.` : `${name} failed.`;
  if (outcome.status === 'ready') return `${name} is ready${outcome.url ? ` at ${outcome.url}` : ''}.`;
  return '';
}
