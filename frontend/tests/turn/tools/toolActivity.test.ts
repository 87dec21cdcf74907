// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../src/feed/feedItem';
import { canonicalToolName, checkLabels, familyLabel, isApprovalEditTool } from '../../../src/feed/toolNames';
import { batchRowStatus, fileTiles, mutationLabel, summarizeBatch, tileName, tilePath } from '../../../src/turn/tools/mutationBatch';
import { browserHost, expandedResultText, shownCommand, toolFace, toolResultText } from '../../../src/turn/tools/toolFaces';
import { buildToolRows, callIdentity, singleEventStatus, type MutationBatchRow } from '../../../src/turn/tools/toolEvents';
import { stripSummary } from '../../../src/turn/tools/toolSummary';

const ev = (id: string, name: string, status: string, extra: Partial<FeedItem> = {}): FeedItem => ({ id, type: 'tool', name, status, ...extra });
const rows = (events: FeedItem[], settled = false) => buildToolRows(events, (batch) => batchRowStatus(batch, settled));

describe('tool names', () => {
  it.each([
    ['workspace.read_files', 'workspace.read_files'],
    ['read_file', 'workspace.read_files'],
    ['workspace_read_files', 'workspace.read_files'],
    ['files_make_edits', 'files.make_edits'],
    ['file.edit', 'files.make_edits'],
    ['file.create', 'files.create_new'],
    ['append_block', 'files.prepend_or_append_to_exact_match_text'],
    ['terminal_run', 'terminal.run'],
    ['workspace.command.run', 'terminal.run'],
    ['UserTools.snippets.search', 'user.snippets.search'],
    ['browser_webmcp', 'browser.webmcp'],
    [' mcp.use ', 'mcp.call'],
    ['something_else', 'something_else'],
  ])('%s is %s', (name, canonical) => {
    expect(canonicalToolName(name)).toBe(canonical);
  });

  it.each([
    ['files_make_edits', true],
    ['files.prepend_or_append_to_exact_match_text', true],
    ['files.create_new', false],
    ['file.create', false],
    ['terminal.run', false],
  ])('%s needs approval: %s', (name, needs) => {
    expect(isApprovalEditTool(name)).toBe(needs);
  });

  it.each([
    ['workspace_query', 'Inspect'],
    ['terminal.stop', 'Terminal'],
    ['browser.click', 'Agent Browser'],
    ['browser.webmcp', 'Agent Browser'],
    ['research.web', 'Web Search'],
    ['files.create_new', 'Create'],
    ['file.edit', 'Apply'],
    ['verify.run', 'Verify'],
    ['terminal.read', 'Terminal'],
    ['user.snippets.stash', 'Snippets'],
  ])('%s has the family label %s', (name, label) => {
    expect(familyLabel(name)).toBe(label);
  });

  it('a member without a label fails the page', () => {
    expect(() => checkLabels({ a: 'A' }, ['a', 'b', 'c'])).toThrow('HOUSE_UI_LABEL missing entries: b, c');
  });
});

describe('a single event\u2019s status', () => {
  it.each<[string, FeedItem, string]>([
    ['a running edit', ev('e', 'files_make_edits', 'running'), 'running'],
    ['a done edit', ev('e', 'files_make_edits', 'done'), 'done'],
    ['a declined edit', ev('e', 'files_make_edits', 'error', { observation: { kind: 'files_make_edits', summary: 'User declined this file edit.' } }), 'error'],
    ['an edit redirected to a plan', ev('e', 'file.edit', 'done', { metadata: { redirectToPlan: true } }), 'error'],
    ['a read redirected to a scaffold', ev('r', 'workspace.read_files', 'done', { observation: { redirectedToArchitectureScaffold: true } }), 'hidden'],
    ['a read redirected to a plan', ev('r', 'workspace.read_files', 'error', { metadata: { redirectToPlan: true } }), 'done'],
    ['a stopped file dump through inspect', ev('r', 'workspace.read_files', 'stopped', { observation: { fileDumpViaInspect: true } }), 'stopped'],
    ['a failed file dump through inspect', ev('r', 'workspace.read_files', 'error', { observation: { fileDumpViaInspect: true } }), 'error'],
    ['a redirected terminal call that worked', ev('r', 'terminal.run', 'done', { metadata: { redirectedFromTerminal: true } }), 'done'],
    ['a stopped terminal run', ev('t', 'terminal_run', 'stopped'), 'stopped'],
    ['a stopped read', ev('r', 'workspace.read_files', 'stopped'), 'stopped'],
    ['a stopped research', ev('r', 'research_codebase', 'stopped'), 'stopped'],
    ['a stopped edit', ev('e', 'files_make_edits', 'stopped'), 'stopped'],
    ['an edit stopped before it ran', ev('e', 'files_make_edits', 'stopped', { observation: { kind: 'files_make_edits', summary: 'Stopped by the user.' } }), 'stopped'],
  ])('%s shows %s', (_name, event, status) => {
    expect(singleEventStatus(event)).toBe(status);
  });
});

describe('rows', () => {
  it('drops internal events and the dispatcher, and merges a call\u2019s start and end', () => {
    const built = rows([
      ev('call_1:p0', 'workspace_read_files', 'running', { wireKind: 'inspect' }),
      ev('hidden', 'workspace_query', 'done', { observation: { internalOnly: true } }),
      ev('x', 'swissarmyknife', 'done'),
      ev('call_1', 'workspace_read_files', 'done', { wireKind: 'inspect', observation: { paths: ['/src/a.ts'] } }),
    ]);
    expect(built).toHaveLength(1);
    expect(built[0]).toMatchObject({ type: 'event', status: 'done' });
  });

  it.each<[string, FeedItem, string]>([
    ['the transport call id first', ev('x:p1', 't', 'done', { metadata: { transportProviderToolCallId: 'tp:p3', providerToolCallId: 'pp' } }), 'tp'],
    ['then the flight id', ev('x', 't', 'done', { observation: { mutationFlight: { mutationFlightId: 'f1' } }, metadata: { providerToolCallId: 'pp' } }), 'f1'],
    ['then the provider call id', ev('x', 't', 'done', { metadata: { providerToolCallId: 'pp' } }), 'pp'],
    ['then the id', ev('call_9:p12', 't', 'done'), 'call_9'],
  ])('call identity: %s', (_name, event, identity) => {
    expect(callIdentity(event)).toBe(identity);
  });

  it('a call that streams a running record and then a done one with two changes shows one done row of 2 changes across 2 files', () => {
    const built = rows(
      [
        ev('call_e', 'files_make_edits', 'running', { args: { edits: [{ path: 'src/a.ts' }] } }),
        ev('call_e', 'files_make_edits', 'done', {
          observation: {
            completed_changes: [
              { path: '/src/a.ts', kind: 'edit', content_bytes: 10, bytes_written: 10 },
              { path: '/src/b.ts', kind: 'edit', content_bytes: 4, bytes_written: 4 },
            ],
          },
        }),
      ],
      true,
    );
    expect(built).toHaveLength(1);
    const batch = built[0] as MutationBatchRow;
    expect(batch.type).toBe('mutation-batch');
    const summary = summarizeBatch(batch.events, true);
    expect(summary).toMatchObject({ status: 'done', label: 'Applied 2 changes across 2 files' });
    expect(fileTiles(summary.files).map((tile) => [tile.name, tile.stage])).toEqual([
      ['a.ts', 'applied'],
      ['b.ts', 'applied'],
    ]);
  });

  it('consecutive edits of different flights make two batches; another tool ends a batch', () => {
    const built = rows([
      ev('a', 'files_make_edits', 'done', { observation: { mutationFlight: { mutationFlightId: 'f1', completedCount: 1, files: [{ path: 'a.ts', stage: 'applied' }] } } }),
      ev('b', 'files_make_edits', 'done', { observation: { mutationFlight: { mutationFlightId: 'f2', completedCount: 1, files: [{ path: 'b.ts', stage: 'applied' }] } } }),
      ev('r', 'workspace_read_files', 'done'),
      ev('c', 'files_create_new', 'done', { observation: { completed_changes: [{ path: 'c.md', kind: 'create', content_bytes: 3 }] } }),
    ]);
    expect(built.map((row) => row.id)).toEqual(['mutation-batch:flight:f1', 'mutation-batch:flight:f2', 'r', 'mutation-batch:c']);
  });
});

describe('mutation rows', () => {
  const flight = (extra: Record<string, unknown>) => [ev('e', 'files_make_edits', String(extra.eventStatus ?? 'done'), { observation: { mutationFlight: { mutationFlightId: 'f', ...extra } } })];

  it.each<[string, FeedItem[], boolean, string, string]>([
    ['a flight done with no applied files while a target was named fails', flight({ status: 'done', targetCount: 2, files: [] }), true, 'error', 'Applying changes failed'],
    ['a running flight counts its targets', flight({ status: 'running', eventStatus: 'running', targetCount: 3, files: [{ path: 'a.ts' }, { path: 'b.ts' }] }), false, 'running', 'Applying 3 changes across 2 files...'],
    ['a settled running flight with one change is done', flight({ status: 'running', eventStatus: 'running', completedCount: 1, files: [{ path: 'a.ts', stage: 'applied' }] }), true, 'done', 'Applied 1 change across 1 file'],
    ['a partial flight', flight({ status: 'done', completedCount: 1, partial: { completed: 1, targetCount: 3 }, files: [{ path: 'a.ts', stage: 'applied' }] }), true, 'done', 'Applied 1 of 3 changes across 1 file'],
    ['a create flight', flight({ status: 'done', createCount: 2, completedCount: 2, files: [{ path: 'a.md', stage: 'applied' }, { path: 'b.md', stage: 'applied' }] }), true, 'done', 'Created 2 files'],
    ['a failed create counts its targets', flight({ status: 'error', eventStatus: 'error', createCount: 1, targetCount: 2, files: [] }), true, 'error', 'Creating 2 files failed'],
    ['a stopped flight', flight({ status: 'stopped', eventStatus: 'stopped', files: [{ path: 'a.ts', stage: 'error' }] }), true, 'stopped', 'Applying changes stopped'],
    ['a stopped create flight', flight({ status: 'stopped', eventStatus: 'stopped', createCount: 2, targetCount: 2, files: [] }), true, 'stopped', 'Creating 2 files stopped'],
    ['no flight, running, settled', [ev('e', 'file.edit', 'running')], true, 'error', 'Applying changes failed'],
    ['no flight, done, naming a file', [ev('e', 'file.edit', 'done', { args: { path: 'a.ts' } })], true, 'error', 'Applying changes failed'],
  ])('%s', (_name, events, settled, status, label) => {
    expect(summarizeBatch(events, settled)).toMatchObject({ status, label });
  });

  it.each<[Parameters<typeof mutationLabel>[0], string]>([
    [{ status: 'running', verb: 'create', a: 0, f: 1, partial: null }, 'Creating file...'],
    [{ status: 'running', verb: 'create', a: 0, f: 3, partial: null }, 'Creating 3 files...'],
    [{ status: 'running', verb: 'mixed', a: 2, f: 2, partial: null }, 'Creating and editing files...'],
    [{ status: 'running', verb: 'apply', a: 1, f: 1, partial: null }, 'Applying changes...'],
    [{ status: 'error', verb: 'create', a: 1, f: 1, partial: null }, 'Create failed'],
    [{ status: 'error', verb: 'mixed', a: 3, f: 2, partial: null }, 'Writing 3 changes across 2 files failed'],
    [{ status: 'error', verb: 'mixed', a: 0, f: 0, partial: null }, 'Writing changes failed'],
    [{ status: 'done', verb: 'create', a: 1, f: 1, partial: { completed: 1, targetCount: 2 } }, 'Created 1 of 2 file'],
    [{ status: 'done', verb: 'mixed', a: 4, f: 3, partial: null }, 'Wrote 4 changes across 3 files'],
    [{ status: 'done', verb: 'apply', a: 1, f: 0, partial: null }, 'Applied 1 change'],
    [{ status: 'done', verb: 'apply', a: 0, f: 0, partial: null }, ''],
  ])('label %j', (input, label) => {
    expect(mutationLabel(input)).toBe(label);
  });

  it.each([
    ['/web/app/src/components/Button.tsx', '/src/components/Button.tsx'],
    ['/src/a.ts', '/src/a.ts'],
    ['/a/b/c/d/e.ts', '/c/d/e.ts'],
    ['/a/b/c.ts', '/a/b/c.ts'],
  ])('tile path of %s is %s', (path, shown) => {
    expect(tilePath(path)).toBe(shown);
  });

  it('long file names are cut in the middle', () => {
    expect(tileName('/src/AVeryLongComponentNameForTests.tsx')).toBe('AVeryLong…rTests.tsx');
    expect(tileName('/src/short.ts')).toBe('short.ts');
  });
});

describe('faces', () => {
  it.each<[string, FeedItem, string]>([
    ['a terminal run with its intent', ev('t', 'terminal.run', 'done', { observation: { command: 'npm  test', terminalIntent: 'verify_project' } }), 'Verifying: npm test'],
    ['a run-app terminal run', ev('t', 'terminal.run', 'running', { observation: { command: 'npm run dev', terminalIntent: 'run_app' } }), 'Terminal'],
    ['a plain terminal run', ev('t', 'terminal.run', 'done', { args: { command: 'ls -la' } }), 'Terminal ls -la'],
    ['the core\u2019s terminal wire kind', ev('t', 'terminal_run', 'done', { wireKind: 'terminal', label: 'Terminal', args: { command: 'cat notes.md' } }), 'Terminal cat notes.md'],
    ['a label of the core', ev('x', 'glimmerod_analyze', 'done', { wireKind: 'rerireda', label: 'Glimmerod complete' }), 'Glimmerod complete'],
    ['a skill', ev('s', 'skill.use', 'done', { args: { skill: 'brand-voice_guide' } }), 'Loaded Skill: Brand Voice Guide'],
    ['the design skill', ev('s', 'skill_use', 'done', { args: { skill: 'design' } }), 'Loaded Skill: Design'],
    ['an MCP call failing', ev('m', 'mcp.call', 'error', { args: { server: 'files' } }), 'MCP Call attempted: files'],
    ['an MCP call running without a server', ev('m', 'mcp.call', 'running'), 'MCP Call…'],
    ['a browser opening a page', ev('b', 'browser.navigate', 'running', { args: { url: 'https://www.example.com/a' } }), 'Agent Browser: Opening example.com'],
    ['a browser click done', ev('b', 'browser.click', 'done', { args: { target: 'Save' } }), 'Agent Browser: Clicked Save'],
    ['a question answered', ev('q', 'user.ask_question', 'done'), 'Answered Question'],
    ['a verification', ev('v', 'verify.run', 'error'), 'Verification failed'],
    ['a key request', ev('k', 'credential.request', 'running', { args: { envKey: 'STRIPE_KEY' } }), 'Request API Key: STRIPE_KEY'],
    ['snippets stash', ev('n', 'user.snippets.stash', 'done'), 'Snippets: Stashed'],
    ['a read', ev('r', 'workspace_read_files', 'running', { wireKind: 'inspect', args: { paths: ['/src/a.ts', '/src/b.ts'] } }), 'Inspecting a.ts, b.ts…'],
    ['web research running', ev('w', 'research.web', 'running', { wireKind: 'research', args: { queries: ['x'.repeat(70)] } }), `Web Search: ${'x'.repeat(61)}……`],
    ['anything else', ev('z', 'unknown_tool', 'done'), 'Working'],
  ])('%s: %s', (_name, event, face) => {
    expect(toolFace(event, { root: '/home/me/shop' })).toBe(face);
  });

  it.each([
    ['cd /home/me/shop && npm test', 'cd . && npm test'],
    ['cat /home/me/shop/src/a.ts', 'cat .../src/a.ts'],
    ['echo ' + 'a'.repeat(100), `echo ${'a'.repeat(82)}…`],
  ])('commands are shown relative to the root: %s', (command, shown) => {
    expect(shownCommand(command, '/home/me/shop')).toBe(shown);
  });

  it.each([
    ['https://www.example.com/x', 'example.com'],
    ['docs.example.org/path', 'docs.example.org'],
    ['http://', 'http://'],
  ])('browser host of %s is %s', (address, host) => {
    expect(browserHost(address)).toBe(host);
  });

  it('result texts read edit confirmations in words and show fenced blocks alone', () => {
    expect(expandedResultText('EDIT_CONFIRMED path=/src/a.ts mode=replace extra=1')).toBe('EDIT SUCCESSFUL path=/src/a.ts mode=replace');
    expect(expandedResultText('intro\n```ts\nconst a = 1;\n```\nmiddle\n```\nb\n```')).toBe('const a = 1;\n---\nb');
  });

  it.each<[string, FeedItem, string]>([
    ['an error', ev('x', 'workspace_read_files', 'error', { error: 'Nope' }), 'Nope'],
    ['an error without a message', ev('x', 'whatever', 'error'), 'Tool failed.'],
    ['a terminal run', ev('t', 'terminal.run', 'done', { observation: { stdout: 'ok\n', summary: 'Done' } }), 'ok'],
    ['a terminal run without output', ev('t', 'terminal.run', 'done', { observation: { summary: 'Terminal command completed' } }), 'Result: Terminal command completed.'],
    ['web research', ev('w', 'research.web', 'done', { args: { queries: ['a', 'b'] } }), 'Result: Researched "a; b".'],
    ['any other tool', ev('o', 'custom.tool', 'done', { args: { paths: ['/a.ts'] }, result: 'fine' }), 'Tool Called: custom.tool ("/a.ts")\nResult: fine'],
  ])('result text of %s', (_name, event, shown) => {
    expect(toolResultText(event)).toBe(shown);
  });
});

describe('strip summaries', () => {
  const search = (id: string, query: string) => ev(id, 'workspace_query', 'done', { wireKind: 'query', args: { query } });
  const read = (id: string, path: string, status = 'done') => ev(id, 'workspace_read_files', status, { wireKind: 'inspect', observation: { paths: [path] } });
  const run = (id: string, command: string) => ev(id, 'terminal.run', 'done', { args: { command } });

  it('two searches then two reads: the search segment, then the read segment', () => {
    expect(stripSummary(rows([search('s1', 'cart'), search('s2', 'total'), read('r1', '/src/a.ts'), read('r2', '/src/b.ts')]), { settled: true })).toBe(
      'Searched 2 queries · Inspected a.ts, b.ts',
    );
  });

  it('a read strip that touched five files names the last three and the count of the others', () => {
    const events = ['a', 'b', 'c', 'd', 'e'].map((name, i) => read(`r${i}`, `/src/${name}.ts`));
    expect(stripSummary(rows(events))).toBe('Inspected c.ts, d.ts, e.ts +2');
  });

  it('a running lookup strip names what it has so far', () => {
    expect(stripSummary(rows([read('r1', '/src/a.ts'), read('r2', '/src/b.ts', 'running')]))).toBe('Inspecting a.ts, b.ts…');
  });

  it('five terminal commands: the verb, the last two and " +3"', () => {
    const events = ['ls', 'pwd', 'npm test', 'npm run build', 'git status'].map((command, i) => run(`t${i}`, command));
    expect(stripSummary(rows(events))).toBe('Terminal npm run build · git status +3');
  });

  it('mixed rows give their distinct verbs', () => {
    const events = [
      ev('v', 'verify.run', 'done', { label: 'Verify' }),
      ev('e', 'files_make_edits', 'done', { observation: { completed_changes: [{ path: 'a.ts', kind: 'edit' }] } }),
      ev('m', 'mcp.call', 'done'),
    ];
    expect(stripSummary(rows(events), { settled: true })).toBe('Verify · Apply · MCP Call');
  });

  // As the core sends them: the wire kind and the family label, the step in the arguments and, once done, the observation.
  const browser = (id: string, name: string, status: string, args: Record<string, unknown>, observation: Record<string, unknown> = {}) =>
    ev(id, name, status, { wireKind: 'browser', label: 'Agent Browser', args, observation });
  it.each<[string, FeedItem[], string]>([
    ['a page opened', [browser('o', 'browser_inspect_page', 'done', { url: 'http://127.0.0.1:8080/shop' }, { action: 'inspect_page', url: 'http://127.0.0.1:8080/shop' })], 'Agent Browser: 127.0.0.1'],
    ['a screenshot running', [browser('s', 'browser_view', 'running', { action: 'screenshot' })], 'Agent Browser: Taking snapshot'],
    ['a click done', [browser('c', 'browser_interact', 'done', { action: 'click', target: 'e3' }, { action: 'click' })], 'Agent Browser: Clicked e3'],
    [
      'the steps of one turn',
      [
        browser('o', 'browser_inspect_page', 'done', { url: 'https://www.example.com/' }, { action: 'inspect_page', url: 'https://www.example.com/' }),
        browser('t', 'browser_interact', 'done', { action: 'type', target: 'e1', text: 'pen' }, { action: 'type' }),
        browser('c', 'browser_interact', 'done', { action: 'click', target: 'e2' }, { action: 'click' }),
        browser('s', 'browser_view', 'done', { action: 'screenshot' }, { action: 'screenshot' }),
      ],
      'Agent Browser: example.com · Typed · Clicked e2 · Snapshot',
    ],
    ['a step beside a search', [search('q', 'cart'), browser('c', 'browser_interact', 'done', { action: 'click', target: 'e2' }, { action: 'click' })], 'Inspect · Agent Browser: Clicked e2'],
  ])('a browser strip names its steps: %s', (_name, events, summary) => {
    expect(stripSummary(rows(events), { settled: true })).toBe(summary);
  });
});
