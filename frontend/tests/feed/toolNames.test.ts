// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  BROWSER_TOOLS,
  canonicalToolName,
  CANONICAL_TOOLS,
  checkLabels,
  FILE_EDIT_TOOLS,
  familyLabel,
  isApprovalEditTool,
  isFileMutationTool,
  TERMINAL_TOOLS,
} from '../../src/feed/toolNames';
import { DECLARED_TOOL_FAMILIES, type DeclaredToolFamily } from '../../src/feed/toolTable.generated';

// Every name the window resolves: the canonical names, their other spellings (the window's and the
// core's), the extra labels and names that are no tool. Each row: the name, its canonical name, its
// family label, whether it writes files, whether it needs approval, whether it is a browser tool and
// whether it is a terminal tool.
type Row = [string, string, string, boolean, boolean, boolean, boolean];
const ROWS: Row[] = [
  ['workspace.read_files', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['workspace_read_files', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['workspace.query', 'workspace.query', 'Inspect', false, false, false, false],
  ['workspace_query', 'workspace.query', 'Inspect', false, false, false, false],
  ['terminal.run', 'terminal.run', 'Terminal', false, false, false, true],
  ['terminal_run', 'terminal.run', 'Terminal', false, false, false, true],
  ['terminal.send', 'terminal.send', 'Terminal', false, false, false, true],
  ['terminal_send', 'terminal.send', 'Terminal', false, false, false, true],
  ['terminal.stop', 'terminal.stop', 'Terminal', false, false, false, true],
  ['terminal_stop', 'terminal.stop', 'Terminal', false, false, false, true],
  ['browser.navigate', 'browser.navigate', 'Agent Browser', false, false, true, false],
  ['browser_navigate', 'browser.navigate', 'Agent Browser', false, false, true, false],
  ['browser.inspect_page', 'browser.inspect_page', 'Agent Browser', false, false, true, false],
  ['browser_inspect_page', 'browser.inspect_page', 'Agent Browser', false, false, true, false],
  ['browser.snapshot', 'browser.snapshot', 'Agent Browser', false, false, true, false],
  ['browser_snapshot', 'browser.snapshot', 'Agent Browser', false, false, true, false],
  ['browser.click', 'browser.click', 'Agent Browser', false, false, true, false],
  ['browser_click', 'browser.click', 'Agent Browser', false, false, true, false],
  ['browser.type', 'browser.type', 'Agent Browser', false, false, true, false],
  ['browser_type', 'browser.type', 'Agent Browser', false, false, true, false],
  ['browser.scroll', 'browser.scroll', 'Agent Browser', false, false, true, false],
  ['browser_scroll', 'browser.scroll', 'Agent Browser', false, false, true, false],
  ['browser.screenshot', 'browser.screenshot', 'Agent Browser', false, false, true, false],
  ['browser_screenshot', 'browser.screenshot', 'Agent Browser', false, false, true, false],
  ['browser.wait', 'browser.wait', 'Agent Browser', false, false, true, false],
  ['browser_wait', 'browser.wait', 'Agent Browser', false, false, true, false],
  ['browser.read_url', 'browser.read_url', 'Agent Browser', false, false, true, false],
  ['browser_read_url', 'browser.read_url', 'Agent Browser', false, false, true, false],
  ['browser.go_back', 'browser.go_back', 'Agent Browser', false, false, true, false],
  ['browser_go_back', 'browser.go_back', 'Agent Browser', false, false, true, false],
  ['browser.go_forward', 'browser.go_forward', 'Agent Browser', false, false, true, false],
  ['browser_go_forward', 'browser.go_forward', 'Agent Browser', false, false, true, false],
  ['research.codebase', 'research.codebase', 'Workspace research', false, false, false, false],
  ['research_codebase', 'research.codebase', 'Workspace research', false, false, false, false],
  ['glimmerod.analyze', 'glimmerod.analyze', 'Glimmerod', false, false, false, false],
  ['glimmerod_analyze', 'glimmerod.analyze', 'Glimmerod', false, false, false, false],
  ['research.web', 'research.web', 'Web Search', false, false, false, false],
  ['research_web', 'research.web', 'Web Search', false, false, false, false],
  ['files.create_new', 'files.create_new', 'Create', true, false, false, false],
  ['files_create_new', 'files.create_new', 'Create', true, false, false, false],
  ['files.make_edits', 'files.make_edits', 'Apply', true, true, false, false],
  ['files_make_edits', 'files.make_edits', 'Apply', true, true, false, false],
  ['files.prepend_or_append_to_exact_match_text', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['files_prepend_or_append_to_exact_match_text', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['skill.use', 'skill.use', 'Skill', false, false, false, false],
  ['skill_use', 'skill.use', 'Skill', false, false, false, false],
  ['user.explain_with_whiteboard', 'user.explain_with_whiteboard', 'Whiteboard', false, false, false, false],
  ['user_explain_with_whiteboard', 'user.explain_with_whiteboard', 'Whiteboard', false, false, false, false],
  ['user.ask_question', 'user.ask_question', 'Question', false, false, false, false],
  ['user_ask_question', 'user.ask_question', 'Question', false, false, false, false],
  ['mcp.call', 'mcp.call', 'MCP Call', false, false, false, false],
  ['mcp_call', 'mcp.call', 'MCP Call', false, false, false, false],
  ['user.snippets.stash', 'user.snippets.stash', 'Snippets', false, false, false, false],
  ['user_snippets_stash', 'user.snippets.stash', 'Snippets', false, false, false, false],
  ['user.snippets.search', 'user.snippets.search', 'Snippets', false, false, false, false],
  ['user_snippets_search', 'user.snippets.search', 'Snippets', false, false, false, false],
  ['ask_question', 'user.ask_question', 'Question', false, false, false, false],
  ['inspect_page', 'inspect_page', '', false, false, false, false],
  ['browse_page', 'browse_page', '', false, false, false, false],
  ['inspect', 'inspect', '', false, false, false, false],
  ['navigate', 'navigate', '', false, false, false, false],
  ['browser.webmcp', 'browser.webmcp', 'Agent Browser', false, false, true, false],
  ['newfile.create', 'files.create_new', 'Create', true, false, false, false],
  ['micro_mutation.create_file', 'files.create_new', 'Create', true, false, false, false],
  ['file.create', 'files.create_new', 'Create', true, false, false, false],
  ['create_file', 'files.create_new', 'Create', true, false, false, false],
  ['micro_mutation.begin', 'files.make_edits', 'Apply', true, true, false, false],
  ['micro_mutation.apply', 'files.make_edits', 'Apply', true, true, false, false],
  ['micro_mutation.apply_remaining', 'files.make_edits', 'Apply', true, true, false, false],
  ['micro_mutation.replace_block', 'files.make_edits', 'Apply', true, true, false, false],
  ['micro_mutation.remove_block', 'files.make_edits', 'Apply', true, true, false, false],
  ['micro_mutation.replace_full_file', 'files.make_edits', 'Apply', true, true, false, false],
  ['edit_block_ids', 'files.make_edits', 'Apply', true, true, false, false],
  ['edit_block_id', 'files.make_edits', 'Apply', true, true, false, false],
  ['edit_block', 'files.make_edits', 'Apply', true, true, false, false],
  ['edit_blocks', 'files.make_edits', 'Apply', true, true, false, false],
  ['block_id', 'files.make_edits', 'Apply', true, true, false, false],
  ['block_ids', 'files.make_edits', 'Apply', true, true, false, false],
  ['file.edit', 'files.make_edits', 'Apply', true, true, false, false],
  ['edit.prepend_to_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['edit.append_to_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['micro_mutation.insert_before_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['micro_mutation.insert_after_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['prepend_to_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['append_to_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['prepend_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['append_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['edit_prepend_to_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['edit_append_to_block', 'files.prepend_or_append_to_exact_match_text', 'Apply', true, true, false, false],
  ['mcp.use', 'mcp.call', 'MCP Call', false, false, false, false],
  ['mcp.search', 'mcp.call', 'MCP Call', false, false, false, false],
  ['workspace.read_file', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['workspace_read_file', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['vovovedi.inspect_file', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['vovovedi_inspect_file', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['inspect_file', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['read_file', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['read_files', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['read', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['files.read_files', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['files_read_files', 'workspace.read_files', 'Inspect', false, false, false, false],
  ['UserTools.snippets.stash', 'user.snippets.stash', 'Snippets', false, false, false, false],
  ['UserTools_snippets_stash', 'user.snippets.stash', 'Snippets', false, false, false, false],
  ['housetools.user.stash_snippet', 'user.snippets.stash', 'Snippets', false, false, false, false],
  ['UserTools.snippets.search', 'user.snippets.search', 'Snippets', false, false, false, false],
  ['UserTools_snippets_search', 'user.snippets.search', 'Snippets', false, false, false, false],
  ['housetools.user.search_snippets', 'user.snippets.search', 'Snippets', false, false, false, false],
  ['housetools.user.read_snippet', 'user.snippets.search', 'Snippets', false, false, false, false],
  ['terminal_command', 'terminal.run', 'Terminal', false, false, false, true],
  ['run_terminal', 'terminal.run', 'Terminal', false, false, false, true],
  ['workspace.command.run', 'terminal.run', 'Terminal', false, false, false, true],
  ['web.research', 'research.web', 'Web Search', false, false, false, false],
  ['web_research', 'research.web', 'Web Search', false, false, false, false],
  ['explain_with_whiteboard', 'user.explain_with_whiteboard', 'Whiteboard', false, false, false, false],
  ['vovovedi.query', 'workspace.query', 'Inspect', false, false, false, false],
  ['vovovedi_query', 'workspace.query', 'Inspect', false, false, false, false],
  ['query', 'workspace.query', 'Inspect', false, false, false, false],
  ['vovovedi.find_files', 'workspace.query', 'Inspect', false, false, false, false],
  ['vovovedi.search_text', 'workspace.query', 'Inspect', false, false, false, false],
  ['browser_interact', 'browser_interact', '', false, false, false, false],
  ['browser_view', 'browser_view', '', false, false, false, false],
  ['browser_nav', 'browser_nav', '', false, false, false, false],
  ['browser_webmcp', 'browser.webmcp', 'Agent Browser', false, false, true, false],
  ['skill.search', 'skill.search', 'Skill', false, false, false, false],
  ['mcp.setup', 'mcp.setup', 'MCP', false, false, false, false],
  ['credential.request', 'credential.request', 'Key', false, false, false, false],
  ['request_project_env_key', 'request_project_env_key', 'Key', false, false, false, false],
  ['publish_preview', 'publish_preview', 'Preview', false, false, false, false],
  ['generate_planned_content', 'generate_planned_content', 'Apply', false, false, false, false],
  ['verify.run', 'verify.run', 'Verify', false, false, false, false],
  ['terminal.read', 'terminal.read', 'Terminal', false, false, false, false],
  ['terminal_read', 'terminal_read', '', false, false, false, false],
  ['browser.interact', 'browser.interact', '', false, false, false, false],
  ['browser.view', 'browser.view', '', false, false, false, false],
  ['browser.nav', 'browser.nav', '', false, false, false, false],
  ['browser.read_page_text', 'browser.read_page_text', '', false, false, false, false],
  ['', '', '', false, false, false, false],
  ['   ', '', '', false, false, false, false],
  ['  workspace.query  ', 'workspace.query', 'Inspect', false, false, false, false],
  ['\tfiles.make_edits\n', 'files.make_edits', 'Apply', true, true, false, false],
  ['Workspace.Query', 'Workspace.Query', '', false, false, false, false],
  ['WORKSPACE_QUERY', 'WORKSPACE_QUERY', '', false, false, false, false],
  ['browser', 'browser', '', false, false, false, false],
  ['browser.', 'browser.', '', false, false, false, false],
  ['unknown.tool', 'unknown.tool', '', false, false, false, false],
  ['some_other_tool', 'some_other_tool', '', false, false, false, false],
  ['files.create_new_', 'files.create_new_', '', false, false, false, false],
  ['user.snippets', 'user.snippets', '', false, false, false, false],
  ['workspace', 'workspace', '', false, false, false, false],
  ['files_read', 'files_read', '', false, false, false, false],
  ['mcp', 'mcp', '', false, false, false, false],
  ['vovovedi.other', 'vovovedi.other', '', false, false, false, false],
  ['browser__click', 'browser__click', '', false, false, false, false],
];

describe('tool names', () => {
  it.each(ROWS)('%j resolves as the window names it', (name, canonical, label, mutation, approval, browser, terminal) => {
    expect(canonicalToolName(name)).toBe(canonical);
    expect(familyLabel(name)).toBe(label);
    expect(isFileMutationTool(name)).toBe(mutation);
    expect(isApprovalEditTool(name)).toBe(approval);
    expect(BROWSER_TOOLS.has(canonicalToolName(name))).toBe(browser);
    expect(TERMINAL_TOOLS.has(canonicalToolName(name))).toBe(terminal);
  });

  it('keeps the canonical set and its groups', () => {
    expect([...CANONICAL_TOOLS]).toEqual([
      'workspace.read_files', 'workspace.query', 'terminal.run', 'terminal.send', 'terminal.stop', 'browser.navigate',
      'browser.inspect_page', 'browser.snapshot', 'browser.click', 'browser.type', 'browser.scroll', 'browser.screenshot',
      'browser.wait', 'browser.read_url', 'browser.go_back', 'browser.go_forward', 'research.codebase', 'glimmerod.analyze',
      'research.web', 'files.create_new', 'files.make_edits', 'files.prepend_or_append_to_exact_match_text', 'skill.use',
      'user.explain_with_whiteboard', 'user.ask_question', 'mcp.call', 'user.snippets.stash', 'user.snippets.search',
    ]);
    expect(Object.isFrozen(CANONICAL_TOOLS)).toBe(true);
    expect([...BROWSER_TOOLS].sort()).toEqual([
      'browser.click', 'browser.go_back', 'browser.go_forward', 'browser.inspect_page', 'browser.navigate', 'browser.read_url',
      'browser.screenshot', 'browser.scroll', 'browser.snapshot', 'browser.type', 'browser.wait', 'browser.webmcp',
    ]);
    expect([...TERMINAL_TOOLS].sort()).toEqual(['terminal.run', 'terminal.send', 'terminal.stop']);
    expect([...FILE_EDIT_TOOLS].sort()).toEqual(['files.create_new', 'files.make_edits', 'files.prepend_or_append_to_exact_match_text']);
  });

  it.each([undefined, null, 42, {}, ['workspace.query']])('reads %j as no name', (value) => {
    expect(canonicalToolName(value)).toBe('');
    expect(familyLabel(value)).toBe('');
    expect(isFileMutationTool(value)).toBe(false);
    expect(isApprovalEditTool(value)).toBe(false);
  });

  it.each(['constructor', 'toString', '__proto__', 'hasOwnProperty', 'valueOf'])('gives %s no label and keeps it as named', (name) => {
    expect(canonicalToolName(name)).toBe(name);
    expect(familyLabel(name)).toBe('');
  });

  it('names every canonical tool that has no label', () => {
    expect(() => checkLabels({ 'workspace.query': 'Inspect' }, ['workspace.query', 'a.b', 'c.d'])).toThrow(
      new Error('HOUSE_UI_LABEL missing entries: a.b, c.d'),
    );
    expect(() => checkLabels({}, [])).not.toThrow();
    const everyLabel = Object.fromEntries(CANONICAL_TOOLS.map((name) => [name, familyLabel(name)]));
    expect(() => checkLabels(everyLabel)).not.toThrow();
  });
});

describe('tool names from the declared tools', () => {
  afterEach(() => {
    vi.doUnmock('../../src/feed/toolTable.generated');
    vi.resetModules();
  });

  async function namesDeclaring(extra: DeclaredToolFamily[]) {
    vi.resetModules();
    vi.doMock('../../src/feed/toolTable.generated', () => ({ DECLARED_TOOL_FAMILIES: [...DECLARED_TOOL_FAMILIES, ...extra] }));
    return import('../../src/feed/toolNames');
  }

  it('resolves every declared spelling outside the browser to a labelled member', () => {
    for (const family of DECLARED_TOOL_FAMILIES.filter((declared) => declared.kind !== 'browser')) {
      for (const tool of family.tools) {
        for (const spelling of [tool.name, ...tool.aliases]) {
          const canonical = canonicalToolName(spelling);
          expect(CANONICAL_TOOLS, spelling).toContain(canonical);
          expect(canonical.replace(/\./g, '_'), spelling).toBe(tool.name);
          expect(familyLabel(spelling), spelling).not.toBe('');
        }
      }
    }
  });

  it('knows every browser step the core declares', () => {
    const browser = DECLARED_TOOL_FAMILIES.filter((family) => family.kind === 'browser');
    expect(browser).toHaveLength(1);
    const steps = browser.flatMap((family) => family.tools.flatMap((tool) => tool.aliases)).filter((alias) => alias.startsWith('browser.'));
    expect(steps.length).toBeGreaterThan(0);
    for (const step of steps) {
      expect(BROWSER_TOOLS, step).toContain(step);
      expect(familyLabel(step), step).toBe('Agent Browser');
    }
  });

  // The labels a declared family's calls carry, whatever the family.
  const LABELS = { done: 'Done', failed: 'Failed', stopped: 'Stopped', running: 'Running' };

  it('takes a newly declared tool of a known kind into the set', async () => {
    const names = await namesDeclaring([
      { kind: 'terminal_control', labels: LABELS, tools: [{ name: 'terminal_pause', aliases: ['terminal.pause', 'pause_terminal'], createsFiles: false }] },
      { kind: 'mutation', labels: LABELS, tools: [{ name: 'files_copy_new', aliases: ['files.copy_new'], createsFiles: true }] },
    ]);
    expect(names.CANONICAL_TOOLS.slice(-2)).toEqual(['terminal.pause', 'files.copy_new']);
    expect(names.canonicalToolName('pause_terminal')).toBe('terminal.pause');
    expect(names.canonicalToolName('terminal_pause')).toBe('terminal.pause');
    expect(names.TERMINAL_TOOLS.has('terminal.pause')).toBe(true);
    expect(names.familyLabel('terminal_pause')).toBe('Terminal');
    expect(names.isFileMutationTool('files_copy_new')).toBe(true);
    expect(names.isApprovalEditTool('files_copy_new')).toBe(false);
    expect(names.familyLabel('files.copy_new')).toBe('Create');
  });

  it('refuses to load while a declared tool has a kind the window has no label for', async () => {
    await expect(
      namesDeclaring([{ kind: 'dowsing', labels: LABELS, tools: [{ name: 'water_find', aliases: ['water.find'], createsFiles: false }] }]),
    ).rejects.toThrow('HOUSE_UI_LABEL missing entries: water.find');
  });

  it('names a declared tool without a dotted spelling by its wire name', async () => {
    const names = await namesDeclaring([{ kind: 'skill', labels: LABELS, tools: [{ name: 'skill_rate', aliases: ['rate_skill'], createsFiles: false }] }]);
    expect(names.CANONICAL_TOOLS).toContain('skill_rate');
    expect(names.canonicalToolName('rate_skill')).toBe('skill_rate');
    expect(names.familyLabel('rate_skill')).toBe('Skill');
  });
});
