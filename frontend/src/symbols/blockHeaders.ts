// The one-line header of a declaration block ("render(props)", the class name,
// the export line) and the module and names an import statement brings in,
// read from the block's text.

const HEAD_LIMIT = 180;
const PARAMETERS_LIMIT = 140;

const FUNCTION_DECLARATION = /(?:export\s+)?(?:async\s+)?function\s+([A-Za-z_$][\w$]*)\s*\(([^)]*)\)/;
const ARROW_BINDING =
  /\b(?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*(?:async\s+)?(?:\(([^)]*)\)(?:\s*:[^=]*)?|([A-Za-z_$][\w$]*))\s*=>/;
const PYTHON_DEF = /^def\s+([A-Za-z_]\w*)\s*\(([^)]*)\)/;
const CLASS_HEAD = /^(?:export\s+)?class\s+([A-Za-z_$][\w$]*)/;

const oneBlank = (text: string) => text.replace(/\s+/g, ' ').trim();
const parameters = (text: string) => oneBlank(text).slice(0, PARAMETERS_LIMIT);

/** The first non-blank line of the text, its runs of white space made one blank. */
export function headLine(text: string): string {
  const line = text.split('\n').find((candidate) => candidate.trim() !== '');
  return line ? oneBlank(line) : '';
}

export function signatureOf(text: string, name: string, options: { exported: boolean; isImport: boolean }): string {
  const trimmed = text.trim();
  if (!trimmed) return name;
  const head = headLine(trimmed);
  if (options.exported) return head.slice(0, HEAD_LIMIT) || name;
  const declared = FUNCTION_DECLARATION.exec(trimmed);
  if (declared) return `${declared[1]}(${parameters(declared[2])})`;
  const arrow = ARROW_BINDING.exec(trimmed);
  if (arrow) return `${arrow[1]}(${parameters(arrow[2] ?? arrow[3] ?? '')})`;
  const def = PYTHON_DEF.exec(trimmed);
  if (def) return `${def[1]}(${parameters(def[2])})`;
  const classHead = CLASS_HEAD.exec(trimmed);
  if (classHead) return classHead[1];
  if (options.isImport) return head;
  return head.slice(0, HEAD_LIMIT) || name;
}

/** The quoted module after "from", else after a bare "import", else inside "require(...)". */
export function importSourceOf(text: string): string | null {
  const match =
    /\bfrom\s*(['"`])([^'"`\n]+)\1/.exec(text) ??
    /\bimport\s*(['"`])([^'"`\n]+)\1/.exec(text) ??
    /\brequire\s*\(\s*(['"`])([^'"`\n]+)\1\s*\)/.exec(text);
  return match ? match[2] : null;
}

/** The default import, the names inside the first braces, then a namespace binding ("* as ns"), without repeats. */
export function importedSymbolsOf(text: string): string[] {
  const names: string[] = [];
  const defaultName = /\bimport\s+([A-Za-z_$][\w$]*)\s*(?:,|\bfrom\b)/.exec(text);
  if (defaultName) names.push(defaultName[1]);
  const braces = /\{([^}]*)\}/.exec(text);
  if (braces) names.push(...braces[1].split(',').map(oneBlank).filter(Boolean));
  const namespace = /\*\s*as\s+([A-Za-z_$][\w$]*)/.exec(text);
  if (namespace) names.push(`* as ${namespace[1]}`);
  return Array.from(new Set(names));
}
