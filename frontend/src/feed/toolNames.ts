// The canonical tool set and its other spellings: every view names, groups
// and tests tools through `canonicalToolName`, and a tool's family label is
// the word its face and summaries use.
//
// The set and the spellings come from the core's tool declarations
// (toolTable.generated.ts): a declared tool is named as the window spells it,
// its wire name with "_" made "." where it declares that spelling (the wire
// name itself otherwise), and its wire name and other declared spellings
// resolve to it. The browser is the exception, written here by hand: the
// window names it by its steps, whose faces read the step from the name,
// where the core declares four tools that each take several steps (and
// "browser.snapshot", a step of its own here, is no spelling of the core's);
// "browser.webmcp" is known but no member. The family labels are the window's
// own words for each declared wire kind.
import { DECLARED_TOOL_FAMILIES, type DeclaredTool, type DeclaredToolLabels } from './toolTable.generated';

const BROWSER_KIND = 'browser';
const BROWSER_STEPS = [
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
] as const;
const BROWSER_WEBMCP = 'browser.webmcp';
const BROWSER_ALIASES: readonly (readonly [string, string])[] = [['browser_webmcp', BROWSER_WEBMCP]];

const TERMINAL_KINDS: ReadonlySet<string> = new Set(['terminal', 'terminal_control']);
const FILE_EDIT_KIND = 'mutation';

const KIND_LABELS: ReadonlyMap<string, string> = new Map([
  ['inspect', 'Inspect'],
  ['query', 'Inspect'],
  ['terminal', 'Terminal'],
  ['terminal_control', 'Terminal'],
  [BROWSER_KIND, 'Agent Browser'],
  ['workspace_research', 'Workspace research'],
  ['rerireda', 'Glimmerod'],
  ['research', 'Web Search'],
  [FILE_EDIT_KIND, 'Apply'],
  ['skill', 'Skill'],
  ['whiteboard', 'Whiteboard'],
  ['ask', 'Question'],
  ['mcp', 'MCP Call'],
  ['snippet', 'Snippets'],
]);
const CREATE_LABEL = 'Create';

/** How the window spells a declared tool: the declared spelling that is its wire name with "_" made ".", else the wire name. */
export function windowToolName(tool: DeclaredTool): string {
  return tool.aliases.find((alias) => alias.includes('.') && alias.replace(/\./g, '_') === tool.name) ?? tool.name;
}

/** The word the page gives the calls of the family of wire kind `kind` ("" for a kind it has none for). */
export function kindLabel(kind: string): string {
  return KIND_LABELS.get(kind) ?? '';
}

/** The labels the core gives the calls of the family of wire kind `kind` (done, failed, stopped, running). */
export function declaredLabels(kind: string): DeclaredToolLabels {
  const family = DECLARED_TOOL_FAMILIES.find((each) => each.kind === kind);
  if (!family) throw new Error(`no declared tool family of kind ${kind}`);
  return family.labels;
}

interface WindowTool {
  name: string;
  kind: string;
  createsFiles: boolean;
}

function windowTools(): WindowTool[] {
  const tools: WindowTool[] = [];
  for (const family of DECLARED_TOOL_FAMILIES) {
    if (family.kind === BROWSER_KIND) {
      for (const name of BROWSER_STEPS) tools.push({ name, kind: family.kind, createsFiles: false });
      continue;
    }
    for (const tool of family.tools) tools.push({ name: windowToolName(tool), kind: family.kind, createsFiles: tool.createsFiles });
  }
  return tools;
}

const WINDOW_TOOLS = windowTools();

export const CANONICAL_TOOLS: readonly string[] = Object.freeze(WINDOW_TOOLS.map((tool) => tool.name));

const MEMBERS: ReadonlySet<string> = new Set(CANONICAL_TOOLS);

function aliasTable(): Map<string, string> {
  const table = new Map<string, string>();
  for (const family of DECLARED_TOOL_FAMILIES) {
    if (family.kind === BROWSER_KIND) continue;
    for (const tool of family.tools) {
      const canonical = windowToolName(tool);
      for (const spelling of [tool.name, ...tool.aliases]) if (spelling !== canonical) table.set(spelling, canonical);
    }
  }
  for (const [alias, canonical] of BROWSER_ALIASES) table.set(alias, canonical);
  return table;
}

const ALIAS_TO_CANONICAL = aliasTable();

const UNDERSCORED = new Map<string, string>(CANONICAL_TOOLS.map((name) => [name.replace(/\./g, '_'), name]));

/** The canonical name of a tool name: a member stays, else the alias table, else the member spelt with "_", else the name itself. */
export function canonicalToolName(name: unknown): string {
  const given = typeof name === 'string' ? name.trim() : '';
  if (!given || MEMBERS.has(given)) return given;
  return ALIAS_TO_CANONICAL.get(given) ?? UNDERSCORED.get(given) ?? given;
}

export const FILE_EDIT_TOOLS: ReadonlySet<string> = new Set(WINDOW_TOOLS.filter((tool) => tool.kind === FILE_EDIT_KIND).map((tool) => tool.name));
const FILE_CREATE_TOOLS: ReadonlySet<string> = new Set(WINDOW_TOOLS.filter((tool) => tool.createsFiles).map((tool) => tool.name));

/** A tool that writes files (edits, prepends and appends, creates). */
export function isFileMutationTool(name: unknown): boolean {
  return FILE_EDIT_TOOLS.has(canonicalToolName(name));
}

/** A tool whose call needs the user's approval: edits of existing files; a create needs none. */
export function isApprovalEditTool(name: unknown): boolean {
  const canonical = canonicalToolName(name);
  return FILE_EDIT_TOOLS.has(canonical) && !FILE_CREATE_TOOLS.has(canonical);
}

export const BROWSER_TOOLS: ReadonlySet<string> = new Set([...BROWSER_STEPS, BROWSER_WEBMCP]);
export const TERMINAL_TOOLS: ReadonlySet<string> = new Set(WINDOW_TOOLS.filter((tool) => TERMINAL_KINDS.has(tool.kind)).map((tool) => tool.name));

const EXTRA_LABELS: ReadonlyMap<string, string> = new Map([
  ['skill.search', 'Skill'],
  ['mcp.setup', 'MCP'],
  ['credential.request', 'Key'],
  ['request_project_env_key', 'Key'],
  ['publish_preview', 'Preview'],
  ['generate_planned_content', 'Apply'],
  ['verify.run', 'Verify'],
  ['terminal.read', 'Terminal'],
]);

function labelTable(): Map<string, string> {
  const table = new Map<string, string>();
  for (const tool of WINDOW_TOOLS) {
    const label = tool.createsFiles ? CREATE_LABEL : KIND_LABELS.get(tool.kind);
    if (label) table.set(tool.name, label);
  }
  table.set(BROWSER_WEBMCP, KIND_LABELS.get(BROWSER_KIND) ?? '');
  return table;
}

/** Fails when a member of the canonical set has no label (checked when the module loads). */
export function checkLabels(table: Record<string, string>, members: readonly string[] = CANONICAL_TOOLS): void {
  const missing = members.filter((name) => !table[name]);
  if (missing.length > 0) throw new Error(`HOUSE_UI_LABEL missing entries: ${missing.join(', ')}`);
}

const FAMILY_LABELS = labelTable();
checkLabels(Object.fromEntries(FAMILY_LABELS));

/** The family label of a tool: the extra table by the given name, else by the canonical name, else by the given name. */
export function familyLabel(name: unknown): string {
  const given = typeof name === 'string' ? name.trim() : '';
  return EXTRA_LABELS.get(given) ?? FAMILY_LABELS.get(canonicalToolName(given)) ?? FAMILY_LABELS.get(given) ?? '';
}

/** The wire kind of the family that declares the tool (by any of its spellings), '' for a tool none declares. */
export function declaredWireKind(name: unknown): string {
  const canonical = canonicalToolName(name);
  return WINDOW_TOOLS.find((tool) => tool.name === canonical)?.kind ?? '';
}
