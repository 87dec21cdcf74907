// The window tests' wait for a server they started (WebKitWebDriver, chromedriver) to listen, against
// real programs: one that listens late is waited for however late within the bound, one that ends
// first fails the wait at once with how it ended, and one that runs without listening fails it at the
// bound with its state and the CPU it has had, which tell a starved start from a stuck one; a start that
// failed names each of its programs so.
// @vitest-environment node
import { spawn, type ChildProcess } from 'node:child_process';
import { afterEach, describe, expect, it } from 'vitest';

import { processesText } from '../../e2e/harness/childWait';
import { portTaken } from '../../e2e/harness/listeningPorts';

const started: ChildProcess[] = [];

function run(script: string): ChildProcess {
  const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'inherit'] });
  started.push(child);
  return child;
}

afterEach(() => {
  for (const child of started.splice(0)) child.kill('SIGKILL');
});

const listenAfter = (ms: number) =>
  `setTimeout(() => require('node:net').createServer().listen(0, '127.0.0.1', function () { process.stdout.write(String(this.address().port)); }), ${ms});`;

async function printedPort(child: ChildProcess): Promise<number> {
  let text = '';
  for await (const chunk of child.stdout!) {
    text += chunk;
    if (text) return Number(text);
  }
  return 0;
}

describe('the wait for a started server', () => {
  it('is given the port the server took, however late it listens within the bound', async () => {
    const child = run(listenAfter(1500));
    const port = await portTaken(child, 'the late server', 20000);
    expect(port).toBe(await printedPort(child));
  });

  it.each([
    ['an exit code', 'process.exit(3)', 'exit code 3'],
    ['a signal', "process.kill(process.pid, 'SIGTERM')", 'signal SIGTERM'],
  ])('fails at once, naming %s, when the server ends before it listens', async (_name, script, ending) => {
    const child = run(`setTimeout(() => { ${script}; }, 200)`);
    const before = Date.now();
    await expect(portTaken(child, 'the ending server', 20000)).rejects.toThrow(
      new RegExp(`the ending server listening: the program \\(pid ${child.pid}\\) ended with ${ending} first`),
    );
    expect(Date.now() - before).toBeLessThan(15000);
  });

  it('fails at the bound with the state and the CPU of a server that runs without listening', async () => {
    const child = run('setInterval(() => {}, 1000)');
    const error = await portTaken(child, 'the silent server', 600).catch((caught: Error) => caught);
    expect(String(error)).toMatch(
      new RegExp(
        `the silent server listening: still not so after \\d+\\.\\d s; the program \\(pid ${child.pid}\\) runs, ` +
          'state [A-Za-z] \\([^)]+\\), \\d+\\.\\d\\d s of CPU used, load average \\d+\\.\\d+ \\d+\\.\\d+ \\d+\\.\\d+',
      ),
    );
  });

  it('names each process of a start that failed with its state, then the load', async () => {
    const child = run('setInterval(() => {}, 1000)');
    await new Promise((resolveWait) => setTimeout(resolveWait, 200));
    const text = processesText([child.pid!, 2 ** 22 + 1]);
    expect(text).toMatch(
      new RegExp(
        `^  [^\\n]+ \\(pid ${child.pid}\\): state [A-Za-z] \\([^)]+\\), \\d+\\.\\d\\d s of CPU used\\n` +
          `  \\? \\(pid ${2 ** 22 + 1}\\): its state could not be read\\n  load average \\d+\\.\\d+ \\d+\\.\\d+ \\d+\\.\\d+$`,
      ),
    );
  });
});
