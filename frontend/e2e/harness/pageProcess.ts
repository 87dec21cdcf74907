// The web process that renders the window's page, found below the app's own process, for tests
// that kill it (as the kernel ends one for its memory) or hold it still (a page that does not
// listen for a while).
import { readFileSync } from 'node:fs';

import type { AppOutsideTheDriver } from './appOutsideTheDriver';

export interface Proc {
  pid: number;
  parent: number;
  name: string;
}

/** A live process's parent and name; null once it is gone or a zombie. */
export function proc(pid: number): Proc | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (fields[0] === 'Z') return null;
    return { pid, parent: Number(fields[1]), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) };
  } catch {
    return null;
  }
}

/**
 * The web processes that render the app's pages: children of the app's process named WebKitWebProcess
 * (cut to 15 characters by the kernel), told by their program's path from WebKit's network process,
 * a child of the app as well.
 */
export function webProcesses(app: AppOutsideTheDriver): number[] {
  return app.processes().filter((pid) => {
    const seen = proc(pid);
    if (seen?.name !== 'WebKitWebProces' || seen.parent !== app.pid) return false;
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].endsWith('/WebKitWebProcess');
    } catch {
      return false;
    }
  });
}

/** The one web process of the window's page: none or more than one is an error the probe asks again about. */
export function pageProcess(app: AppOutsideTheDriver, gone: Set<number>): number | null {
  const found = webProcesses(app).filter((pid) => !gone.has(pid));
  if (found.length > 1) throw new Error(`more than one web process below the app: ${found.join(', ')}`);
  return found[0] ?? null;
}
