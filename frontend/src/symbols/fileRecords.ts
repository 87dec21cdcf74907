// The per-file records a browser workspace's index store keeps: the "mise en
// place" of a source file (its import block, globals, functions, class or type
// blocks and the whole file, with a text summary) built from its declarations,
// the line-chunk records of style sheets and text files, and the plain
// file-index record. Pure functions of a path, a text and its declarations.
import { importedSymbolsOf, importSourceOf, signatureOf } from './blockHeaders';
import type { Declaration } from './declarations';
import { codeLanguageOf, isTextFile, styleLanguageOf, textLanguageOf } from './recordLanguages';

export const CLASS_BLOCK_NOTE =
  'Class-like/type-like declaration is preserved as a declaration boundary until Quorvex supports safer inner-unit replacement for this language.';

type Lane = 'globals' | 'functions' | 'classes_or_type_blocks';
type BlockKind = 'import' | 'method' | 'function' | 'class' | 'type_block' | 'global';

/** Where a block stands in its file, and its text and header. */
export interface BlockSpan {
  exported: boolean;
  start_byte: number;
  end_byte: number;
  start_line: number;
  end_line: number;
  text: string;
  signature_or_header: string;
}

export interface LaneEntry extends BlockSpan {
  id: string;
  lane: Lane;
  kind: BlockKind;
  name: string;
  parent?: string | null;
  total_lines?: number;
  notes: string[];
}

export interface ImportEntry extends BlockSpan {
  id: string;
  lane: 'import_block';
  kind: 'import_statement';
  name: string;
  source: string | null;
  imported_symbols: string[];
  total_lines: number;
  notes: string[];
}

export interface ImportBlock {
  id: string;
  lane: 'import_block';
  kind: 'import_block';
  name: 'import block';
  start_byte: number | null;
  end_byte: number | null;
  start_line: number | null;
  end_line: number | null;
  text: string;
  total_lines: number;
  imports: ImportEntry[];
}

export interface FullFileChunk extends BlockSpan {
  id: string;
  file_path: string;
  lane: 'full_file_chunks';
  kind: 'full_file_chunk';
  name: 'empty file' | 'full file';
  exported: false;
  complete_file: true;
  total_lines: number;
  next_start_line: null;
  notes: string[];
}

export type CodeParseStatus = 'unsupported_language' | 'parsed' | 'no_declarations_detected';

export interface CodeFileRecord {
  kind: 'vantor_workspace.file_mise_en_place';
  version: 1;
  path: string;
  language: string;
  source_content_hash: string;
  source_byte_count: number;
  parse_status: CodeParseStatus;
  edit_surface: 'line_chunk' | 'semantic';
  line_count: number;
  import_block: ImportBlock | null;
  globals: LaneEntry[];
  functions: LaneEntry[];
  classes_or_type_blocks: LaneEntry[];
  full_file_chunks: FullFileChunk[];
  top_level_side_effects: never[];
  unsupported_or_ambiguous_ranges: never[];
  summary: string;
}

/** The record of a style sheet or a text file: the whole file as one line chunk. */
export interface LineChunkFileRecord {
  kind: 'vantor_workspace.style_file_mise_en_place' | 'vantor_workspace.text_file_mise_en_place';
  version: 1;
  path: string;
  language: string;
  stylesheet_balanced?: true;
  source_content_hash: string;
  source_byte_count: number;
  parse_status: 'empty_file' | 'line_chunk';
  edit_surface: 'line_chunk';
  line_count: number;
  import_block: { lane: 'import_block'; imports: never[] };
  globals: never[];
  functions: never[];
  classes_or_type_blocks: never[];
  style_blocks: never[];
  full_file_chunks: FullFileChunk[];
  unsupported_or_ambiguous_ranges: never[];
  summary: string;
}

export interface FileIndexRecord {
  kind: 'vantor_workspace.file_index';
  version: 2;
  path: string;
  language: string;
  parse_status: 'file' | 'empty_file';
  edit_surface: 'line_chunk';
  line_count: number;
  summary: string;
  source_byte_count: number;
}

export type BrowserFileRecord = CodeFileRecord | LineChunkFileRecord;

// ---- text measures ----

/** "c_" and the 32-bit FNV-1a of the text's UTF-16 code units, as 8 hex digits. */
export function sourceContentHash(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return `c_${hash.toString(16).padStart(8, '0')}`;
}

export function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}

const normalized = (text: string) => (typeof text === 'string' ? text : '').replace(/\r\n?/g, '\n');

/** Lines of a text with LF line ends; the piece after a final line end counts, the empty text has none. */
function lineCountOf(text: string): number {
  if (text === '') return 0;
  let count = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) count += 1;
  return count;
}

function lineStartsOf(text: string): number[] {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

/** The 1-based line holding the offset. */
function lineAt(starts: number[], offset: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= offset) low = middle;
    else high = middle - 1;
  }
  return low + 1;
}

export function editableBlockId(): string {
  return `editable_block_id_${Math.floor(Math.random() * 36 ** 6).toString(36).padStart(6, '0')}`;
}

function fullFileChunks(path: string, text: string, lineCount: number): FullFileChunk[] {
  if (!path) return [];
  const empty = lineCount === 0;
  return [
    {
      id: '',
      file_path: path,
      lane: 'full_file_chunks',
      kind: 'full_file_chunk',
      name: empty ? 'empty file' : 'full file',
      exported: false,
      start_byte: 0,
      end_byte: empty ? 0 : text.length,
      start_line: 1,
      end_line: empty ? 1 : lineCount,
      text: empty ? '' : text,
      signature_or_header: empty ? 'empty file' : `L1-${lineCount}`,
      complete_file: true,
      total_lines: lineCount,
      next_start_line: null,
      notes: [],
    },
  ];
}

// ---- the code record ----

const TYPE_BLOCKS = new Set(['struct', 'enum', 'trait', 'impl', 'interface', 'type']);

function kindOf(type: string): BlockKind {
  if (type === 'import') return 'import';
  if (type === 'nested_function' || type === 'method') return 'method';
  if (type === 'function' || type === 'arrow_function') return 'function';
  if (type === 'class') return 'class';
  if (TYPE_BLOCKS.has(type)) return 'type_block';
  return 'global';
}

interface Block {
  kind: BlockKind;
  name: string;
  parent: string | null;
  exported: boolean;
  start: number;
  end: number;
  startLine: number;
  endLine: number;
  text: string;
  id: string;
  signature: string;
}

function signatureOfBlock(block: Block): string {
  return signatureOf(block.text, block.name, { exported: block.exported, isImport: block.kind === 'import' });
}

function blocksOf(chunks: readonly Declaration[], text: string, starts: number[], lineCount: number): Block[] {
  const blocks: Block[] = [];
  chunks.forEach((chunk, index) => {
    const start = chunk?.startByte;
    const end = chunk?.endByte;
    if (typeof start !== 'number' || typeof end !== 'number' || !Number.isFinite(start) || !Number.isFinite(end) || end <= start) return;
    const blockText = typeof chunk.text === 'string' ? chunk.text : text.slice(start, end);
    const words = blockText.trim().split(/\s+/).slice(0, 4).join(' ').slice(0, 80);
    const block: Block = {
      kind: kindOf(String(chunk.type)),
      name: chunk.fullName || chunk.name || words || `anonymous_${index + 1}`,
      parent: typeof chunk.parent === 'string' ? chunk.parent : null,
      exported: chunk.exported === true,
      start,
      end,
      startLine: lineAt(starts, start),
      endLine: Math.min(lineAt(starts, end - 1), Math.max(lineCount, 1)),
      text: blockText,
      id: editableBlockId(),
      signature: '',
    };
    block.signature = signatureOfBlock(block);
    blocks.push(block);
  });
  return blocks.sort((a, b) => a.start - b.start || a.end - b.end);
}

const isBareExport = (block: Block) =>
  block.kind === 'global' && (block.name === 'default_export' || block.name === 'export') && /^export(\s+default)?$/.test(block.text.trim());

/** A bare "export" block joins the exported declaration that follows it on the same line; alone it is dropped. */
function mergeBareExports(blocks: Block[], text: string): Block[] {
  const merged: Block[] = [];
  for (let i = 0; i < blocks.length; i += 1) {
    const block = blocks[i];
    if (!isBareExport(block)) {
      merged.push(block);
      continue;
    }
    const next = blocks[i + 1];
    if (!next || !next.exported || next.startLine !== block.startLine || isBareExport(next)) continue;
    next.text = text.slice(block.start, next.end);
    next.start = block.start;
    next.startLine = block.startLine;
    next.signature = signatureOfBlock(next);
  }
  return merged;
}

function spanOf(block: Block): BlockSpan {
  return {
    exported: block.exported,
    start_byte: block.start,
    end_byte: block.end,
    start_line: block.startLine,
    end_line: block.endLine,
    text: block.text,
    signature_or_header: block.signature,
  };
}

function laneEntry(block: Block, lane: Lane, ordinal: number, lineCount: number): LaneEntry {
  const fallback = lane === 'globals' ? 'global' : lane === 'functions' ? 'function' : 'class_or_type';
  const entry: LaneEntry = {
    id: block.id,
    lane,
    kind: block.kind,
    name: block.name || `${fallback}_${ordinal}`,
    ...(lane === 'functions' ? { parent: block.parent } : {}),
    ...spanOf(block),
    ...(lineCount > 0 ? { total_lines: lineCount } : {}),
    notes: lane === 'classes_or_type_blocks' ? [CLASS_BLOCK_NOTE] : [],
  };
  return entry;
}

function importEntry(block: Block, ordinal: number, lineCount: number): ImportEntry {
  const source = importSourceOf(block.text);
  return {
    id: block.id,
    lane: 'import_block',
    kind: 'import_statement',
    name: source || block.name || `import_${ordinal}`,
    source,
    imported_symbols: importedSymbolsOf(block.text),
    ...spanOf(block),
    total_lines: lineCount,
    notes: [],
  };
}

function importBlockOf(imports: Block[], text: string, starts: number[], lineCount: number): ImportBlock {
  const block: ImportBlock = {
    id: editableBlockId(),
    lane: 'import_block',
    kind: 'import_block',
    name: 'import block',
    start_byte: null,
    end_byte: null,
    start_line: null,
    end_line: null,
    text: '',
    total_lines: lineCount,
    imports: [],
  };
  if (imports.length === 0) return block;
  const startLine = Math.min(...imports.map((entry) => entry.startLine));
  const endLine = Math.max(...imports.map((entry) => entry.endLine));
  const start = starts[startLine - 1] ?? 0;
  const end = endLine < starts.length ? starts[endLine] - 1 : text.length;
  return {
    ...block,
    start_byte: start,
    end_byte: end,
    start_line: startLine,
    end_line: endLine,
    text: text.slice(start, end),
    imports: imports.map((entry, index) => importEntry(entry, index + 1, lineCount)),
  };
}

const lineRange = (entry: { start_line: number | null; end_line: number | null }) => `L${entry.start_line}-${entry.end_line}`;

function codeSummary(record: Omit<CodeFileRecord, 'summary'>): string {
  const lines = [
    `File mise en place: ${record.path || '(unknown file)'}`,
    `Language: ${record.language || 'unsupported'}; parse status: ${record.parse_status}; lines: ${record.line_count}`,
    '',
    'Imports:',
  ];
  const imports = record.import_block?.imports ?? [];
  if (imports.length === 0) lines.push('- none detected');
  for (const entry of imports) {
    const symbols = entry.imported_symbols.length > 0 ? ` { ${entry.imported_symbols.join(', ')} }` : '';
    lines.push(`- ${lineRange(entry)}: ${entry.source || entry.name}${symbols}`);
  }
  const section = (title: string, entries: LaneEntry[]) => {
    lines.push('', title);
    if (entries.length === 0) lines.push('- none detected');
    for (const entry of entries) lines.push(`- ${lineRange(entry)}: ${entry.signature_or_header || entry.name}`);
  };
  section('Globals:', record.globals);
  section('Functions:', record.functions);
  if (record.classes_or_type_blocks.length > 0) {
    lines.push('', 'Class/type blocks:');
    for (const entry of record.classes_or_type_blocks) {
      lines.push(`- ${lineRange(entry)}: ${entry.signature_or_header || entry.name} (${entry.kind})`);
    }
  }
  if (record.full_file_chunks.length > 0) {
    lines.push('', 'Full file chunks:');
    for (const chunk of record.full_file_chunks) lines.push(`- ${lineRange(chunk)}: ${chunk.id}`);
  }
  return lines.join('\n');
}

/** The mise-en-place record of a source file from its text and declaration chunks. */
export function buildCodeFileRecord(path: string, sourceText: string, chunks: readonly Declaration[]): CodeFileRecord {
  const original = typeof sourceText === 'string' ? sourceText : '';
  const text = normalized(original);
  const lineCount = lineCountOf(text);
  const starts = lineStartsOf(text);
  const language = codeLanguageOf(path);
  const blocks = mergeBareExports(blocksOf(Array.isArray(chunks) ? chunks : [], text, starts, lineCount), text);

  const imports: Block[] = [];
  const globals: LaneEntry[] = [];
  const functions: LaneEntry[] = [];
  const classes: LaneEntry[] = [];
  for (const block of blocks) {
    if (block.kind === 'import') imports.push(block);
    else if (block.kind === 'function' || block.kind === 'method') functions.push(laneEntry(block, 'functions', functions.length + 1, lineCount));
    else if (block.kind === 'class' || block.kind === 'type_block') classes.push(laneEntry(block, 'classes_or_type_blocks', classes.length + 1, lineCount));
    else globals.push(laneEntry(block, 'globals', globals.length + 1, lineCount));
  }

  const declared = blocks.length > 0;
  const parseStatus: CodeParseStatus = !language ? 'unsupported_language' : declared ? 'parsed' : 'no_declarations_detected';
  const record: Omit<CodeFileRecord, 'summary'> = {
    kind: 'vantor_workspace.file_mise_en_place',
    version: 1,
    path,
    language,
    source_content_hash: sourceContentHash(original),
    source_byte_count: utf8Length(original),
    parse_status: parseStatus,
    edit_surface: !language || (!declared && text.trim() !== '') ? 'line_chunk' : 'semantic',
    line_count: lineCount,
    import_block: language ? importBlockOf(imports, text, starts, lineCount) : null,
    globals,
    functions,
    classes_or_type_blocks: classes,
    full_file_chunks: fullFileChunks(path, text, lineCount),
    top_level_side_effects: [],
    unsupported_or_ambiguous_ranges: [],
  };
  return { ...record, summary: codeSummary(record) };
}

// ---- style sheets and text files ----

function lineChunkRecord(
  kind: LineChunkFileRecord['kind'],
  path: string,
  sourceText: string,
  language: string,
  heading: string,
): LineChunkFileRecord {
  const original = typeof sourceText === 'string' ? sourceText : '';
  const text = normalized(original);
  const lineCount = lineCountOf(text);
  const chunks = fullFileChunks(path, text, lineCount);
  const summary = [heading, `Language: ${language}; edit surface: line_chunk; lines: ${lineCount}`, '', 'File chunks:'];
  if (chunks.length === 0) summary.push('- none');
  for (const chunk of chunks) summary.push(`- ${lineRange(chunk)}: ${chunk.signature_or_header || chunk.name || chunk.id}`);
  return {
    kind,
    version: 1,
    path,
    language,
    ...(kind === 'vantor_workspace.style_file_mise_en_place' ? { stylesheet_balanced: true as const } : {}),
    source_content_hash: sourceContentHash(original),
    source_byte_count: utf8Length(original),
    parse_status: text.trim() === '' ? 'empty_file' : 'line_chunk',
    edit_surface: 'line_chunk',
    line_count: lineCount,
    import_block: { lane: 'import_block', imports: [] },
    globals: [],
    functions: [],
    classes_or_type_blocks: [],
    style_blocks: [],
    full_file_chunks: chunks,
    unsupported_or_ambiguous_ranges: [],
    summary: summary.join('\n'),
  };
}

export function buildStyleFileRecord(path: string, text: string): LineChunkFileRecord {
  const language = styleLanguageOf(path) ?? 'css';
  return lineChunkRecord('vantor_workspace.style_file_mise_en_place', path, text, language, `Style mise en place: ${path || '(unknown stylesheet)'}`);
}

export function buildTextFileRecord(path: string, text: string): LineChunkFileRecord {
  return lineChunkRecord('vantor_workspace.text_file_mise_en_place', path, text, textLanguageOf(path), `Text mise en place: ${path || '(unknown text file)'}`);
}

/** The record of a file indexed without declarations. */
export function buildFileIndexRecord(path: string, sourceText: string): FileIndexRecord {
  const original = typeof sourceText === 'string' ? sourceText : '';
  const text = normalized(original);
  return {
    kind: 'vantor_workspace.file_index',
    version: 2,
    path,
    language: codeLanguageOf(path),
    parse_status: text.trim() === '' ? 'empty_file' : 'file',
    edit_surface: 'line_chunk',
    line_count: lineCountOf(text),
    summary: '',
    source_byte_count: utf8Length(original),
  };
}

/** A browser workspace's record of a file: a style sheet's, else a text file's, else the code record. */
export function browserFileRecord(path: string, text: string, declarations: readonly Declaration[]): BrowserFileRecord {
  if (styleLanguageOf(path)) return buildStyleFileRecord(path, text);
  if (isTextFile(path)) return buildTextFileRecord(path, text);
  return buildCodeFileRecord(path, text, declarations);
}
