// What a finished terminal run reports in its card: the command, the exit
// code and the output, clipped to its last lines. The facts come from the
// run's observation when the window built one, else from the core's receipt
// text ("exit_code: 3", "recent_output:" with a fenced block).
import type { KeysOf } from '../../core/pageRecords';
import type { TerminalReceiptFields } from '../../core/pageRecords.generated';
import { text } from '../../feed/feedItem';
import type { ChatCommandTerminalObservation } from '../../workspace/tools/terminalObservation';
import { observationOf, type ToolEvent } from './toolEvents';
import { commandOf } from './toolFaces';

export const OUTPUT_LINES_SHOWN = 40;
export const OUTPUT_CHARS_SHOWN = 4000;

/** A terminal run's observation read by the keys its writers write: the core's receipt of a turn's run, or a chat command's run. */
export type TerminalRunObservation = KeysOf<TerminalReceiptFields & ChatCommandTerminalObservation>;

export interface TerminalReport {
  command: string;
  /** Null when neither the observation nor the receipt names one. */
  exitCode: number | null;
  /** The output's last lines; a first line "…" says earlier ones were left out. */
  output: string;
}

function receiptText(event: ToolEvent): string {
  const result = event.result;
  if (typeof result === 'string') return result;
  if (result && typeof result === 'object') {
    const raw = result as Record<string, unknown>;
    return text(raw.receipt) || text(raw.text) || text(raw.packet);
  }
  return '';
}

function receiptField(receipt: string, key: string): string {
  const match = new RegExp(`^${key}:[ \\t]*(.*)$`, 'm').exec(receipt);
  return match ? match[1].trim() : '';
}

function receiptOutput(receipt: string): string {
  const match = /^recent_output:[ \t]*\n```[^\n]*\n([\s\S]*?)\n?```/m.exec(receipt);
  return match ? match[1] : '';
}

function exitCodeOf(value: unknown): number | null {
  if (typeof value === 'number' && Number.isInteger(value)) return value;
  if (typeof value === 'string' && /^-?\d+$/.test(value.trim())) return Number(value.trim());
  return null;
}

/** The output's last lines (and last characters), "…" first when anything was left out. */
export function clipOutput(output: string, lines = OUTPUT_LINES_SHOWN, chars = OUTPUT_CHARS_SHOWN): string {
  const trimmed = output.replace(/\s+$/, '');
  if (!trimmed) return '';
  let kept = trimmed.split('\n');
  let clipped = false;
  if (kept.length > lines) {
    kept = kept.slice(-lines);
    clipped = true;
  }
  let joined = kept.join('\n');
  if (joined.length > chars) {
    joined = joined.slice(-chars);
    const cut = joined.indexOf('\n');
    if (cut >= 0 && cut < joined.length - 1) joined = joined.slice(cut + 1);
    clipped = true;
  }
  return clipped ? `…\n${joined}` : joined;
}

export function terminalReport(event: ToolEvent): TerminalReport {
  const observation: TerminalRunObservation = observationOf(event);
  const receipt = receiptText(event);
  const exitCode = exitCodeOf(observation.exitCode) ?? exitCodeOf(receiptField(receipt, 'exit_code'));
  const stdout = text(observation.stdout);
  const stderr = text(observation.stderr);
  const output = [stdout, stderr].filter((part) => part.trim()).join('\n') || receiptOutput(receipt) || text(event.error);
  return { command: commandOf(event) || receiptField(receipt, 'command'), exitCode, output: clipOutput(output) };
}

/** A finished run that failed: the row failed, or the command exited with a code other than 0. */
export function terminalRunFailed(event: ToolEvent): boolean {
  const status = text(event.status);
  if (status === 'running') return false;
  if (status === 'error') return true;
  const code = terminalReport(event).exitCode;
  return code !== null && code !== 0;
}
