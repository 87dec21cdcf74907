// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { adjustScaffoldFlags, classifyCommand, normaliseCommandForRun } from '../../../src/workspace/tools/commandClassification';
import { detectPackageScript, packageScriptOutcome, packageScriptSummary } from '../../../src/workspace/tools/packageScripts';
import { buildFallbackReceipt, buildObservation, cleanReceiptText, receiptStatus } from '../../../src/workspace/tools/terminalObservation';
import type { TerminalBoundary } from '../../../src/workspace/tools/terminalReceipt';
import { coreBoundary } from '../../support/terminalBoundary';

/** A session's boundary as the core writes it, every text empty. */
const NO_BOUNDARY: TerminalBoundary = coreBoundary({ exitCode: null, pid: null });

describe('intents', () => {
  it.each([
    ['npm run dev', 'run_app'],
    ['npx vite', 'run_app'],
    ['npx vite build', 'verify_project'],
    ['cd app && npm test', 'verify_project'],
    ['npm install && npm run lint', 'prepare_and_verify_project'],
    ['pip install -r req.txt && pytest', 'prepare_and_verify_project'],
    ['git add . && git commit -m x && git push', 'publish_code_change'],
    ['firebase deploy && curl https://x.web.app', 'deploy_and_confirm_live'],
    ['cargo build; cargo test', 'quality_gate'],
    ['lsof -ti:3000 | xargs kill', 'stop_app'],
    ['pkill node', 'stop_app'],
    ['python3 -m http.server 8000', 'run_app'],
    ['gh auth login', 'auth_flow'],
    ['psql', 'interactive_session'],
    ['vercel deploy --prod', 'deploy_app'],
    ['prisma migrate dev', 'database_migration'],
    ['stripe prices create --unit-amount 500', 'provider_billing_mutation'],
    ['gh pr list', 'provider_resource_lookup'],
    ['vercel env add KEY', 'provider_env_or_secret'],
    ['gh pr create', 'provider_data_mutation'],
    ['git status', 'repo_change_review'],
    ['tail -f log.txt', 'process_monitor'],
    ['curl -I https://example.com', 'network_check'],
    ['docker ps', 'service_status'],
    ['node --version', 'environment_check'],
    ['grep -rn total src', 'inspect_content'],
    ['npm ci', 'prepare_project'],
    ['echo hello', 'terminal_command'],
  ])('%s → %s', (command, intent) => {
    expect(classifyCommand(command).intent).toBe(intent);
  });

  it.each<[string, boolean, string, string]>([
    ['npm run dev', true, 'pty_server', 'open'],
    ['psql', false, 'pty_interactive', 'open'],
    ['node server.js', false, 'pipe_finite', 'closed'],
    ['node', false, 'pty_interactive', 'open'],
    ['ls -la', false, 'pipe_finite', 'closed'],
    ['vercel deploy', true, 'pty_server', 'open'],
  ])('%s: long-running %s, %s, stdin %s', (command, longRunning, modality, stdin) => {
    const classified = classifyCommand(command);
    expect(classified).toMatchObject({ longRunning, spawnModality: modality, stdinPolicy: stdin, autoConfirmOnBlock: false });
    expect(classified.interactive).toBe(modality === 'pty_interactive');
    expect(classified.kind).toBe(longRunning ? 'server' : modality === 'pty_interactive' ? 'interactive' : 'command');
  });

  it.each<[string, string, string, string]>([
    ['stripe prices create', 'stripe', 'billing_mutation', 'billing_write'],
    ['gh pr list', 'github', 'resource_lookup', 'read'],
    ['wrangler deploy', 'cloudflare', 'deploy', 'write'],
    ['firebase login', 'firebase', 'auth', 'auth'],
    ['heroku logs --tail', 'heroku', 'logs', 'read'],
  ])('%s uses %s for %s (%s)', (command, provider, operation, risk) => {
    expect(classifyCommand(command)).toMatchObject({ provider, providerOperation: operation, providerRisk: risk });
  });

  it('the dedupe key names the last cd folder and the server part', () => {
    expect(classifyCommand('cd web && npm  run dev 2>&1').dedupeKey).toBe('::web::npm run dev');
    expect(classifyCommand('ls   -la').dedupeKey).toBe('::.::ls -la');
  });
});

describe('package scripts', () => {
  it.each<[string, Record<string, unknown> | null]>([
    ['cd app && npm test', { manager: 'npm', script: 'test', lifecycle: 'finite_verification', verificationKind: 'test', authoritativeExitStatus: true }],
    ['npm test || true', { script: 'test', authoritativeExitStatus: false }],
    ['FOO=1 env -i BAR=2 pnpm run type-check', { manager: 'pnpm', script: 'type-check', verificationKind: 'typecheck' }],
    ['yarn dev > out.log 2>&1', { script: 'dev', lifecycle: 'persistent_server', verificationKind: 'server_readiness' }],
    ['npx next build', { kind: 'native_build', manager: 'next', lifecycle: 'finite_verification' }],
    ['tsc --noEmit', { kind: 'native_build', manager: 'tsc', verificationKind: 'typecheck' }],
    ['deno task deploy', { manager: 'deno', script: 'deploy', lifecycle: 'finite_publish' }],
    ['bun build ./index.ts', { kind: 'native_build', manager: 'bun' }],
    ['npm run seed', { lifecycle: 'finite_task' }],
    ['npm --version', null],
    ['bun x', null],
    ['echo "unclosed', null],
    ['npm run $(cat name)', null],
  ])('%s', (command, expected) => {
    const script = detectPackageScript(command);
    if (expected === null) expect(script).toBeNull();
    else expect(script).toMatchObject(expected);
  });

  it.each<[string, string, number | null, string[], string, string]>([
    ['npm test', 'completed', 0, [], 'passed', 'npm test passed.'],
    ['npm test', 'failed', 2, [], 'failed', 'npm test failed with exit code 2.'],
    ['npm test || true', 'completed', 0, [], 'indeterminate', ''],
    ['npm run dev', 'ready_background', null, ['http://localhost:5173/'], 'ready', 'npm dev is ready at http://localhost:5173/.'],
    ['npm run dev', 'stopped', null, [], 'failed', 'npm dev failed.'],
    ['npm run deploy', 'running', null, [], 'pending', ''],
    ['npm run seed', 'completed', 0, [], 'indeterminate', ''],
  ])('%s %s %s → %s', (command, status, code, urls, outcome, summary) => {
    const result = packageScriptOutcome(command, status, code, urls);
    expect(result?.status).toBe(outcome);
    expect(packageScriptSummary(result)).toBe(summary);
  });
});

describe('clean-up before a run', () => {
  it.each<[string, string, string, boolean]>([
    ['npm run build | tail -n 20 2>&1', '/p/app', 'npm run build', false],
    ['npm run build 2>&1 | head -50', '/p/app', 'npm run build', false],
    ['cd /p/app && cd . && npm test', '/p/app', 'npm test', false],
    ['cd app && npm test', '/p/app', 'npm test', false],
    ['cd web && npm test', '/p/app', 'cd web && npm test', false],
    ['cd /p/app', '/p/app', '', false],
    ['npm run dev &', '/p/app', 'npm run dev', true],
    ['a && b', '/p/app', 'a && b', false],
    ['  ', '/p/app', '', false],
  ])('%s in %s runs as %s', (command, cwd, shown, background) => {
    expect(normaliseCommandForRun(command, cwd)).toEqual({ command: shown, shellBackgroundRequested: background });
  });

  it.each([
    ['npm create vite@latest app --force', 'npm create vite@latest app -- --no-interactive'],
    ['npm create vite@latest app -- --template react', 'npm create vite@latest app -- --no-interactive --template react'],
    ['npx create-next-app@latest web', 'npx create-next-app@latest web --yes'],
    ['npx create-next-app web -y', 'npx create-next-app web -y'],
    ['ls -f', 'ls -f'],
  ])('%s becomes %s', (command, adjusted) => {
    expect(adjustScaffoldFlags(command)).toBe(adjusted);
  });
});

describe('receipts and observations', () => {
  it.each([
    ['done', 'completed'],
    ['killed', 'stopped'],
    ['Canceled', 'stopped'],
    ['ready_background', 'ready_background'],
    ['weird', ''],
  ])('status word %s reads as %s', (word, status) => {
    expect(receiptStatus(word)).toBe(status);
  });

  it('a plain output text without boundary and without exit code reads as completed with exit code 0', () => {
    const receipt = buildFallbackReceipt({ command: 'echo hi', text: 'hi\n' });
    expect(receipt.text).toBe(['Terminal Command Receipt', 'status: completed', 'command: echo hi', 'exit_code: 0', 'recent_output:', '```text', 'hi\n', '```'].join('\n'));
    expect(receipt.boundary).toMatchObject({ status: 'completed', exitCode: 0, reason: 'process_exited' });
  });

  it('an explicitly unknown exit code without output fails, and the fence outgrows the output\u2019s backquotes', () => {
    expect(buildFallbackReceipt({ command: 'true', exitCode: '' }).boundary).toMatchObject({ status: 'failed', reason: 'process_terminated_no_output' });
    expect(buildFallbackReceipt({ command: 'cat a.md', stdout: '````x````' }).text).toContain('`````text');
  });

  it('cleaning keeps the key lines, the kept list items and the output', () => {
    const raw = ['Terminal Command Receipt', 'status: completed', 'cwd: /p', 'pid: 7', 'detected_urls:', '- http://x', 'current_result:', '- command_result: y', '- done', 'stdin_policy: open', 'recent_output:', '```', 'cwd: stays', '```'].join('\n');
    expect(cleanReceiptText(raw)).toBe(['Terminal Command Receipt', 'status: completed', 'detected_urls:', '- http://x', 'current_result:', '- done', 'recent_output:', '```', 'cwd: stays', '```'].join('\n'));
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['a killed boundary shows as stopped', { command: 'npm run worker', boundary: { status: 'killed', command: 'npm run worker' } }, 'Terminal session stopped before producing a result.'],
    ['a ready dev server', { command: 'npm run dev', boundary: { status: 'ready_background', command: 'vite', intent: 'run_app', runAppBuildStatus: 'ready', detectedUrls: ['http://localhost:5173'] } }, 'Dev server ready at http://localhost:5173.'],
    ['a failed build of a dev server', { command: 'vite', boundary: { status: 'running', intent: 'run_app', runAppBuildStatus: 'failed', recentOutput: '╭─[ src/App.tsx:12:4 ]' } }, 'Dev server process started but build failed at src/App.tsx:12.'],
    ['a failed command', { command: 'ls nope', boundary: { status: 'failed', exitCode: 2 } }, 'Terminal command failed with exit code 2.'],
    ['a passing test script', { command: 'npm test', boundary: { status: 'completed', exitCode: 0, command: 'npm test' } }, 'npm test passed.'],
    ['a quiet success', { command: 'true', boundary: { status: 'completed', exitCode: 0 } }, 'Command completed with exit code 0 (no stdout).'],
    ['a background launch', { command: 'sleep 9 &', boundary: { status: '' } }, 'Background terminal command launched; stdout/stderr empty.'],
    ['a given summary', { command: 'x', summary: 'Given.', boundary: { status: 'failed' } }, 'Given.'],
  ])('%s', (_name, input, summary) => {
    const observation = buildObservation(input as never);
    expect(observation.summary).toBe(summary);
  });

  it('the observation takes the boundary\u2019s facts', () => {
    const observation = buildObservation({ command: 'npm run dev', boundary: { ...NO_BOUNDARY, status: 'killed', sessionId: 's1', detectedUrls: ['http://a', 'http://a'] } });
    expect(observation).toMatchObject({ terminalStatus: 'stopped', sessionId: 's1', terminalSessionId: 's1', detectedUrls: ['http://a'], terminalIntent: 'run_app' });
  });
});
