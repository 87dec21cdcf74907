// The ports a process of the test's own listens on, read from the kernel's socket tables: a server
// started on port 0 takes one the system picks, and the test learns it from that process's own
// sockets, so no other program can stand in for it (as one could on a port probed and let go).
import type { ChildProcess } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { createServer, connect, type Socket } from 'node:net';

import { whileRunning } from './childWait';

/** The socket inodes the process holds open. */
function socketInodes(pid: number): Set<string> {
  const inodes = new Set<string>();
  let fds: string[] = [];
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return inodes; // gone, or not ours to read
  }
  for (const fd of fds) {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
      const inode = /^socket:\[(\d+)\]$/.exec(target)?.[1];
      if (inode) inodes.add(inode);
    } catch {
      // closed meanwhile
    }
  }
  return inodes;
}

/** The TCP ports (IPv4, then IPv6) on which process `pid` listens, each once. */
export function listeningPorts(pid: number): number[] {
  const inodes = socketInodes(pid);
  const ports: number[] = [];
  if (inodes.size === 0) return ports;
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text = '';
    try {
      text = readFileSync(table, 'utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      // local address, remote address, state ("0A": listening), …, inode
      if (fields.length < 10 || fields[3] !== '0A' || !inodes.has(fields[9])) continue;
      const port = parseInt(fields[1].split(':').pop() ?? '', 16);
      if (port > 0 && !ports.includes(port)) ports.push(port);
    }
  }
  return ports;
}

/**
 * Waits until `child`, a server started on port 0, listens; the port it took. The wait fails at once
 * when the server ends first, and after `boundMs` naming the state it is in (childWait.ts).
 */
export async function portTaken(child: ChildProcess, what: string, boundMs = START_BOUND_MS): Promise<number> {
  return whileRunning(child, `${what} listening`, () => (child.pid ? listeningPorts(child.pid)[0] ?? null : null), boundMs);
}

/**
 * How long a server the test started may take to listen and answer: a start takes well under a second
 * on an idle machine, many seconds on one loaded many times over, which is no fault of the server; the
 * bound only ends a start that never comes, inside the hook's own limit.
 */
export const START_BOUND_MS = 45000;

/**
 * A port of this computer on which nothing listens, held until `release`: it is the near end of a
 * connection kept open to a server of the test's own, so no other program (a test beside this one
 * asking for any free port) can listen on it meanwhile, and a connection to it is refused.
 */
export async function refusedPort(): Promise<{ port: number; release: () => Promise<void> }> {
  const accepted: Socket[] = [];
  const far = createServer((socket) => accepted.push(socket));
  await new Promise<void>((resolveListen) => far.listen(0, '127.0.0.1', resolveListen));
  const address = far.address();
  const farPort = typeof address === 'object' && address ? address.port : 0;
  const near = connect(farPort, '127.0.0.1');
  await new Promise<void>((resolveConnect, rejectConnect) => {
    near.once('connect', resolveConnect);
    near.once('error', rejectConnect);
  });
  const release = async () => {
    near.destroy();
    for (const socket of accepted) socket.destroy();
    await new Promise((resolveClose) => far.close(resolveClose));
  };
  return { port: near.localPort ?? 0, release };
}
