// From the core's terminal receipt to what the chat shows: a receipt written
// when the core gave only text, the receipt text cleaned of detail lines, and
// the terminal observation with its one-line summary.
import { classifyCommand } from './commandClassification';
import { packageScriptOutcome, packageScriptSummary } from './packageScripts';
import { readTerminalReceipt, type TerminalBoundary, type TerminalReceipt } from './terminalReceipt';

export const readReceipt = readTerminalReceipt;

const STATUSES = new Set(['running', 'ready_background', 'blocked_for_input', 'detached', 'stopped', 'completed', 'failed']);
const ALIASES: Record<string, string> = { done: 'completed', error: 'failed', cancelled: 'stopped', canceled: 'stopped', killed: 'stopped' };

/** A status word as the receipts use it; "" for any other word. */
export function receiptStatus(value: unknown): string {
  const word = typeof value === 'string' ? value.trim().toLowerCase() : '';
  if (STATUSES.has(word)) return word;
  return ALIASES[word] ?? '';
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function isReceiptText(value: string): boolean {
  const lines = value.split('\n').map((line) => line.trim());
  if (!lines.includes('Terminal Command Receipt')) return false;
  return lines.some((line) => /^status:\s*/.test(line) && receiptStatus(line.replace(/^status:\s*/, '')) !== '');
}

function fenceFor(output: string): string {
  const longest = Math.max(0, ...Array.from(output.matchAll(/`+/g), (m) => m[0].length));
  return '`'.repeat(Math.max(3, longest + 1));
}

const KEPT_KEYS = new Set([
  'intent', 'provider', 'provider_operation', 'provider_risk', 'package_manager', 'package_script', 'package_lifecycle',
  'package_exit_authoritative', 'status', 'reason', 'command', 'session_id', 'exit_code', 'signal', 'input_prompt',
  'process_state', 'available_actions',
]);

/** The receipt text without its detail lines (cwd, stdin policy, modality, pid and anything unknown). */
export function cleanReceiptText(receipt: string): string {
  const out: string[] = [];
  let list: 'keep' | 'drop' | null = null;
  const lines = receipt.split('\n');
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    const trimmed = line.trim();
    if (trimmed === 'Terminal Command Receipt') {
      out.push(line);
      list = null;
      continue;
    }
    const key = /^([a-z_]+):/.exec(trimmed)?.[1];
    if (key === 'recent_output') {
      out.push(...lines.slice(i));
      break;
    }
    if (key === 'detected_urls' || key === 'current_result') {
      out.push(line);
      list = 'keep';
      continue;
    }
    if (list && trimmed.startsWith('- ')) {
      if (list === 'keep' && !trimmed.slice(2).startsWith('command_result')) out.push(line);
      continue;
    }
    list = null;
    if (key && KEPT_KEYS.has(key)) out.push(line);
  }
  return out.join('\n');
}

export interface FallbackInput {
  command: string;
  cwd?: string;
  text?: string;
  stdout?: string;
  stderr?: string;
  exitCode?: number | null | '';
  durationMs?: number;
  boundary?: TerminalBoundary | null;
}

function receiptFromBoundary(boundary: TerminalBoundary): string {
  const lines = ['Terminal Command Receipt'];
  for (const key of ['intent', 'status', 'reason', 'command'] as const) if (text(boundary[key])) lines.push(`${key}: ${text(boundary[key])}`);
  if (text(boundary.sessionId)) lines.push(`session_id: ${boundary.sessionId}`);
  if (typeof boundary.exitCode === 'number') lines.push(`exit_code: ${boundary.exitCode}`);
  if (text(boundary.recentOutput)) {
    const fence = fenceFor(text(boundary.recentOutput));
    lines.push('recent_output:', `${fence}text`, text(boundary.recentOutput), fence);
  }
  return lines.join('\n');
}

/** The receipt when the core gave text without a boundary. */
export function buildFallbackReceipt(input: FallbackInput): { text: string; boundary: TerminalBoundary | null } {
  const given = text(input.text);
  const read = readTerminalReceipt(given);
  if (read.boundary) return { text: cleanReceiptText(read.text), boundary: read.boundary };
  if (input.boundary) return { text: given || receiptFromBoundary(input.boundary), boundary: input.boundary };
  if (given && isReceiptText(given)) return { text: given, boundary: null };
  if (text(input.stdout) && !text(input.stderr) && isReceiptText(text(input.stdout))) return { text: text(input.stdout), boundary: null };

  const exitCode = input.exitCode === '' ? null : input.exitCode === undefined ? 0 : input.exitCode;
  const output = [text(input.stdout), text(input.stderr)].filter(Boolean).join('\n') || given;
  const hasOutput = output.trim() !== '';
  const status = exitCode === null ? (hasOutput ? 'completed' : 'failed') : exitCode === 0 ? 'completed' : 'failed';
  const reason = exitCode !== null || hasOutput ? 'process_exited' : 'process_terminated_no_output';
  const intent = classifyCommand(input.command).intent;
  const lines = ['Terminal Command Receipt'];
  if (intent !== 'terminal_command') lines.push(`intent: ${intent}`);
  lines.push(`status: ${status}`);
  if (reason !== 'process_exited') lines.push(`reason: ${reason}`);
  lines.push(`command: ${input.command}`);
  if (exitCode !== null) lines.push(`exit_code: ${exitCode}`);
  if (typeof input.durationMs === 'number') lines.push(`duration_ms: ${input.durationMs}`);
  const fence = fenceFor(output);
  lines.push('recent_output:', `${fence}text`, output, fence);
  return {
    text: lines.join('\n'),
    boundary: {
      status,
      reason,
      command: input.command,
      cwd: input.cwd ?? '',
      sessionId: '',
      intent,
      exitCode,
      detectedUrls: [],
      recentOutput: output,
      runAppBuildStatus: '',
      runAppBuildErrors: [],
      stdinPolicy: '',
      spawnModality: '',
    },
  };
}

/**
 * The receipt of a run as its row keeps it: the core's when it has a boundary, else the one the window
 * writes from the text the core gave (the run knows no exit code of its own, so plain output reads as
 * completed with exit code 0).
 */
export function runReceipt(command: string, cwd: string, receipt: TerminalReceipt): TerminalReceipt {
  return receipt.boundary ? receipt : buildFallbackReceipt({ command, cwd, text: receipt.text });
}

export interface ObservationInput extends FallbackInput {
  kind?: string;
  summary?: string;
}

export interface BuildError {
  path: string;
  line: number | null;
  column: number | null;
}

/** The dev server's build errors from the output's error markers (╭─[path:line:column]). */
export function readBuildErrors(output: string): BuildError[] {
  return Array.from(output.matchAll(/\u256D\u2500+\[\s*([^\]:]+)(?::(\d+))?(?::(\d+))?\s*\]/g), (m) => ({
    path: m[1].trim(),
    line: m[2] ? Number(m[2]) : null,
    column: m[3] ? Number(m[3]) : null,
  }));
}

const unique = (values: readonly string[]) => Array.from(new Set(values.filter(Boolean)));

const TEXT_SEARCH = /^(?:grep|rg)\b/;
const FILE_SLICE = /^sed\b/;
const LINE_COUNT = /^wc\s+-l\b/;

/** The terminal observation of a run: the facts of the boundary (else the arguments), its status and its summary. */
export function buildObservation(input: ObservationInput): Record<string, unknown> {
  return observationFields(input);
}

/** The observation a chat command's run writes on its row, key by key, as the run's tool row reads it. */
export type ChatCommandTerminalObservation = ReturnType<typeof observationFields>;

function observationFields(input: ObservationInput) {
  const receipt = input.boundary ? { text: text(input.text), boundary: input.boundary } : readTerminalReceipt(input.text ?? '');
  const boundary: Partial<TerminalBoundary> = receipt.boundary ?? {};
  const command = text(boundary.command) || input.command;
  const classification = classifyCommand(command);
  const status = receiptStatus(boundary.status);
  const exitCode = typeof boundary.exitCode === 'number' ? boundary.exitCode : typeof input.exitCode === 'number' ? input.exitCode : null;
  const stdout = text(input.stdout) || text(boundary.recentOutput);
  const stderr = text(input.stderr);
  const output = [stdout, stderr, text(input.text)].join('\n');
  const urls = unique([...(boundary.detectedUrls ?? [])]);
  const background = ['ready_background', 'running', 'blocked_for_input'].includes(status) || /[^&]&\s*$/.test(input.command);
  const preview = input.kind === 'publish_preview' || /Published preview\s*:\s*\S+/.test(output);
  const previewUrl = preview ? (/(https?:\/\/\S+)/.exec(output)?.[1] ?? '') : '';
  const intent = text(boundary.intent) || classification.intent;
  const buildStatus = text(boundary.runAppBuildStatus);
  const buildErrors: readonly (BuildError | TerminalBoundary['runAppBuildErrors'][number])[] = boundary.runAppBuildErrors?.length ? boundary.runAppBuildErrors : readBuildErrors(output);
  const outcome = classification.packageScript ? packageScriptOutcome(classification.packageScript, status, exitCode, urls) : null;
  const firstUrl = urls[0] ?? '';
  const at = (url: string) => (url ? ` at ${url}` : '');

  let summary = text(input.summary);
  if (!summary) summary = packageScriptSummary(outcome);
  if (!summary && preview) summary = `Published preview URL: ${previewUrl}.`;
  if (!summary && intent === 'run_app' && buildStatus === 'ready') summary = `Dev server ready${at(firstUrl)}.`;
  if (!summary && intent === 'run_app' && buildStatus === 'failed') {
    const error = buildErrors[0] as BuildError | undefined;
    const where = error?.path ? ` at ${error.path}${error.line !== null && error.line !== undefined ? `:${error.line}` : ''}` : '';
    summary = `Dev server process started${at(firstUrl)} but build failed${where}.`;
  }
  if (!summary && status === 'ready_background') summary = `Terminal session is running in background${at(firstUrl)}.`;
  if (!summary && status === 'blocked_for_input') summary = 'Terminal session is waiting for input.';
  if (!summary && status === 'running') summary = 'Terminal session is still running.';
  if (!summary && background && !stdout && !stderr) summary = 'Background terminal command launched; stdout/stderr empty.';
  if (!summary && (status === 'failed' || (exitCode !== null && exitCode !== 0))) summary = `Terminal command failed with exit code ${exitCode ?? 'unknown'}.`;
  if (!summary && status === 'stopped') summary = 'Terminal session stopped before producing a result.';
  if (!summary && status === 'completed' && (stdout || stderr)) summary = 'Terminal command completed.';
  if (!summary && status === 'completed' && exitCode === 0) summary = 'Command completed with exit code 0 (no stdout).';

  const sessionId = text(boundary.sessionId);
  const commandKind = TEXT_SEARCH.test(command)
    ? 'text_search'
    : FILE_SLICE.test(command)
      ? 'file_slice'
      : LINE_COUNT.test(command)
        ? 'line_count'
        : classification.packageScript && /\s(?:run|run-script)\s/.test(` ${command} `)
          ? 'package_script'
          : classification.longRunning || intent === 'run_app'
            ? 'process_lifecycle'
            : 'generic_command';
  return {
    kind: input.kind ?? 'terminal.run',
    command,
    cwd: text(boundary.cwd) || input.cwd || '',
    exitCode,
    durationMs: input.durationMs ?? null,
    backgroundProcess: background,
    previewUrl,
    terminalStatus: status,
    terminalIntent: intent,
    terminalProvider: classification.provider,
    terminalProviderOperation: classification.providerOperation,
    terminalProviderRisk: classification.providerRisk,
    packageScript: classification.packageScript,
    packageScriptOutcome: outcome,
    terminalReason: text(boundary.reason),
    terminalSessionId: sessionId,
    sessionId,
    pid: boundary.pid ?? null,
    stdinPolicy: classification.stdinPolicy,
    spawnModality: classification.spawnModality,
    // A chat command's run knows no prompt it waits at: the core's boundary carries none.
    inputPrompt: '',
    detectedUrls: urls,
    runAppBuildStatus: buildStatus,
    runAppBuildErrors: buildErrors,
    stdout,
    stderr,
    summary,
    terminalObservation: {
      kind: 'terminal_observation',
      commandKind,
      intent,
      packageScript: classification.packageScript,
      packageScriptOutcome: outcome,
      command,
      cwd: text(boundary.cwd) || input.cwd || '',
      status,
      exitCode,
      sessionId,
      durationMs: input.durationMs ?? null,
      output: { stdoutChars: stdout.length, stderrChars: stderr.length, lines: stdout ? stdout.split('\n').length : 0 },
      detectedUrls: urls,
      stdout,
      stderr,
      summary,
    },
  };
}
