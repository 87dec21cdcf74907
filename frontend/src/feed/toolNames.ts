// The canonical tool set and its other spellings: every view names, groups
// and tests tools through `canonicalToolName`, and a tool's family label is
// the word its face and summaries use.

export const CANONICAL_TOOLS = Object.freeze([
  'workspace.read_files',
  'workspace.query',
  'terminal.run',
  'terminal.send',
  'terminal.stop',
  'browser.navigate',
  'browser.inspect_page',
  'browser.snapshot',
  'browser.click',
  'browser.type',
  'browser.scroll',
  'browser.screenshot',
  'browser.wait',
  'browser.read_url',
  'browser.go_back',
  'browser.go_forward',
  'research.codebase',
  'glimmerod.analyze',
  'research.web',
  'files.create_new',
  'files.make_edits',
  'files.prepend_or_append_to_exact_match_text',
  'skill.use',
  'user.explain_with_whiteboard',
  'user.ask_question',
  'mcp.call',
  'user.snippets.stash',
  'user.snippets.search',
] as const);

const MEMBERS: ReadonlySet<string> = new Set(CANONICAL_TOOLS);

const ALIASES: Record<string, readonly string[]> = {
  'workspace.read_files': [
    'workspace.read_file', 'workspace_read_file', 'vovovedi.inspect_file', 'vovovedi_inspect_file', 'inspect_file', 'read_file',
    'read_files', 'read', 'files.read_files', 'files_read_files',
  ],
  'workspace.query': ['vovovedi.query', 'vovovedi_query', 'query', 'workspace_query', 'vovovedi.find_files', 'vovovedi.search_text'],
  'files.create_new': ['newfile.create', 'micro_mutation.create_file', 'file.create', 'create_file'],
  'files.make_edits': [
    'file.edit', 'micro_mutation.begin', 'micro_mutation.apply', 'micro_mutation.apply_remaining', 'micro_mutation.replace_block',
    'micro_mutation.remove_block', 'micro_mutation.replace_full_file', 'edit_block_ids', 'edit_block_id', 'edit_block', 'edit_blocks',
    'block_id', 'block_ids',
  ],
  'files.prepend_or_append_to_exact_match_text': [
    'edit.prepend_to_block', 'edit.append_to_block', 'micro_mutation.insert_before_block', 'micro_mutation.insert_after_block',
    'prepend_to_block', 'append_to_block', 'prepend_block', 'append_block', 'edit_prepend_to_block', 'edit_append_to_block',
  ],
  'terminal.run': ['terminal_command', 'terminal_run', 'run_terminal', 'workspace.command.run'],
  'terminal.send': ['terminal_send'],
  'terminal.stop': ['terminal_stop'],
  'research.web': ['web.research', 'web_research', 'research_web'],
  'research.codebase': ['research_codebase'],
  'user.ask_question': ['ask_question', 'user_ask_question'],
  'user.explain_with_whiteboard': ['explain_with_whiteboard', 'user_explain_with_whiteboard'],
  'user.snippets.stash': ['UserTools.snippets.stash', 'UserTools_snippets_stash', 'housetools.user.stash_snippet', 'user_snippets_stash'],
  'user.snippets.search': [
    'UserTools.snippets.search', 'UserTools_snippets_search', 'housetools.user.search_snippets', 'housetools.user.read_snippet',
    'user_snippets_search',
  ],
  'mcp.call': ['mcp_call', 'mcp.use', 'mcp.search'],
  'skill.use': ['skill_use'],
  'glimmerod.analyze': ['glimmerod_analyze'],
  'browser.webmcp': ['browser_webmcp'],
};

const ALIAS_TO_CANONICAL = new Map<string, string>();
for (const [canonical, aliases] of Object.entries(ALIASES)) for (const alias of aliases) ALIAS_TO_CANONICAL.set(alias, canonical);

const UNDERSCORED = new Map<string, string>(CANONICAL_TOOLS.map((name) => [name.replace(/\./g, '_'), name]));

/** The canonical name of a tool name: a member stays, else the alias table, else the member spelt with "_", else the name itself. */
export function canonicalToolName(name: unknown): string {
  const given = typeof name === 'string' ? name.trim() : '';
  if (!given || MEMBERS.has(given)) return given;
  return ALIAS_TO_CANONICAL.get(given) ?? UNDERSCORED.get(given) ?? given;
}

export const FILE_EDIT_TOOLS: ReadonlySet<string> = new Set(['files.make_edits', 'files.create_new', 'files.prepend_or_append_to_exact_match_text']);

/** A tool that writes files (edits, prepends and appends, creates). */
export function isFileMutationTool(name: unknown): boolean {
  return FILE_EDIT_TOOLS.has(canonicalToolName(name));
}

/** A tool whose call needs the user's approval: edits of existing files; a create needs none. */
export function isApprovalEditTool(name: unknown): boolean {
  const canonical = canonicalToolName(name);
  return canonical === 'files.make_edits' || canonical === 'files.prepend_or_append_to_exact_match_text';
}

export const BROWSER_TOOLS: ReadonlySet<string> = new Set([...CANONICAL_TOOLS.filter((name) => name.startsWith('browser.')), 'browser.webmcp']);
export const TERMINAL_TOOLS: ReadonlySet<string> = new Set(['terminal.run', 'terminal.send', 'terminal.stop']);

const EXTRA_LABELS: Record<string, string> = {
  'skill.search': 'Skill',
  'mcp.setup': 'MCP',
  'credential.request': 'Key',
  request_project_env_key: 'Key',
  publish_preview: 'Preview',
  generate_planned_content: 'Apply',
  'verify.run': 'Verify',
  'terminal.read': 'Terminal',
};

function labelTable(): Record<string, string> {
  const table: Record<string, string> = {
    'workspace.read_files': 'Inspect',
    'workspace.query': 'Inspect',
    'research.codebase': 'Workspace research',
    'glimmerod.analyze': 'Glimmerod',
    'research.web': 'Web Search',
    'files.create_new': 'Create',
    'files.make_edits': 'Apply',
    'files.prepend_or_append_to_exact_match_text': 'Apply',
    'skill.use': 'Skill',
    'user.explain_with_whiteboard': 'Whiteboard',
    'user.ask_question': 'Question',
    'mcp.call': 'MCP Call',
    'user.snippets.stash': 'Snippets',
    'user.snippets.search': 'Snippets',
  };
  for (const name of TERMINAL_TOOLS) table[name] = 'Terminal';
  for (const name of BROWSER_TOOLS) table[name] = 'Agent Browser';
  return table;
}

/** Fails when a member of the canonical set has no label (checked when the module loads). */
export function checkLabels(table: Record<string, string>, members: readonly string[] = CANONICAL_TOOLS): void {
  const missing = members.filter((name) => !table[name]);
  if (missing.length > 0) throw new Error(`HOUSE_UI_LABEL missing entries: ${missing.join(', ')}`);
}

const FAMILY_LABELS = labelTable();
checkLabels(FAMILY_LABELS);

/** The family label of a tool: the extra table by the given name, else by the canonical name, else by the given name. */
export function familyLabel(name: unknown): string {
  const given = typeof name === 'string' ? name.trim() : '';
  return EXTRA_LABELS[given] ?? FAMILY_LABELS[canonicalToolName(given)] ?? FAMILY_LABELS[given] ?? '';
}
