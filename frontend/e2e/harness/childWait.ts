// Waits on a program the test started for what it is meant to do (listen, answer), for as long as it
// runs: a program that ends fails the wait at once with how it ended, and one still running at the
// bound fails it with how much of the computer it has had, so a start starved by a loaded machine is
// told apart from one that is stuck or one that died.
import type { ChildProcess } from 'node:child_process';
import { readFileSync } from 'node:fs';

/** The kernel's clock ticks a second in /proc/<pid>/stat (USER_HZ, 100 on every Linux port). */
const TICKS_PER_SECOND = 100;

const STATE_NAMES: Record<string, string> = {
  R: 'running or waiting for a CPU',
  S: 'sleeping',
  D: 'in an uninterruptible wait (disk or kernel)',
  T: 'stopped',
  t: 'stopped by a tracer',
  Z: 'ended, not yet reaped',
  X: 'ended',
  I: 'idle',
};

/** How the process ended, when it has: "exit code 3", "signal SIGKILL". */
export function endingText(child: ChildProcess): string | null {
  if (child.exitCode !== null) return `exit code ${child.exitCode}`;
  if (child.signalCode !== null) return `signal ${child.signalCode}`;
  return null;
}

/** The process's state as the kernel has it: its scheduling state, the CPU it has used since it started, and the machine's load. */
export function processStateText(pid: number, withLoad = true): string {
  let stat = '';
  try {
    stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return 'its state could not be read';
  }
  // "pid (name) state ppid ...": the name may hold spaces and parentheses, the fields follow the last ")".
  const fields = stat.slice(stat.lastIndexOf(')') + 2).trim().split(/\s+/);
  const state = fields[0] ?? '?';
  const cpuSeconds = ((Number(fields[11]) || 0) + (Number(fields[12]) || 0)) / TICKS_PER_SECOND;
  const own = `state ${state} (${STATE_NAMES[state] ?? 'unknown'}), ${cpuSeconds.toFixed(2)} s of CPU used`;
  return withLoad ? `${own}, load average ${loadAverage()}` : own;
}

/** The machine's load averages over 1, 5 and 15 minutes. */
export function loadAverage(): string {
  try {
    return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  } catch {
    return '?';
  }
}

/** Each process's name and state (processStateText), a line each, then the load: what a start that failed had of the computer. */
export function processesText(pids: number[]): string {
  const lines = pids.map((pid) => {
    let name = '?';
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    } catch {
      // ended meanwhile
    }
    return `  ${name} (pid ${pid}): ${processStateText(pid, false)}`;
  });
  return `${lines.join('\n')}\n  load average ${loadAverage()}`;
}

/**
 * Polls `probe` while `child` runs until it gives a value other than undefined/null/false. Fails at once
 * when the child ends first, and after `boundMs` with the child's state (processStateText).
 */
export async function whileRunning<T>(
  child: ChildProcess,
  what: string,
  probe: () => Promise<T | undefined | null | false> | T | undefined | null | false,
  boundMs: number,
): Promise<T> {
  const pid = child.pid;
  if (!pid) throw new Error(`${what}: the program did not start`);
  const started = Date.now();
  let lastError: unknown = null;
  for (;;) {
    // Asked before the probe: a program that answered and then ended still counts as having answered.
    const ended = endingText(child);
    try {
      const value = await probe();
      if (value !== undefined && value !== null && value !== false) return value as T;
    } catch (error) {
      lastError = error;
    }
    if (ended) throw new Error(`${what}: the program (pid ${pid}) ended with ${ended} first`);
    const waited = Date.now() - started;
    if (waited > boundMs) {
      const last = lastError ? `; the last try said: ${String(lastError)}` : '';
      throw new Error(`${what}: still not so after ${(waited / 1000).toFixed(1)} s; the program (pid ${pid}) runs, ${processStateText(pid)}${last}`);
    }
    await new Promise((resolveWait) => setTimeout(resolveWait, 50));
  }
}
