/** What the app's own process holds resident, read from its /proc files while the window runs. */
import { readFileSync } from 'node:fs';

import type { RunningApp } from './app';

/** The app's own process among those below the driver (not its WebKit processes). */
export function appProcess(running: RunningApp): number {
  const pid = running.processes().find((candidate) => {
    try {
      return readFileSync(`/proc/${candidate}/comm`, 'utf8').trim() === 'quorvex';
    } catch {
      return false;
    }
  });
  if (pid === undefined) throw new Error('the app process is not running');
  return pid;
}

/**
 * KiB resident in the mappings of `pid` whose header line (`start-end perms offset dev inode path`)
 * `mapping` takes, or null once the process is gone.
 */
export function residentKiB(pid: number, mapping: (header: string) => boolean): number | null {
  let maps: string;
  try {
    maps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return null;
  }
  let total = 0;
  let inMapping = false;
  for (const line of maps.split('\n')) {
    if (/^[0-9a-f]+-[0-9a-f]+ /.test(line)) inMapping = mapping(line);
    else if (inMapping && line.startsWith('Rss:')) total += Number(line.split(/\s+/)[1]);
  }
  return total;
}
