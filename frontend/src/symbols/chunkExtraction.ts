// The declarations of one parsed file, found in a single walk over its syntax
// tree: imports (gathered into one block), classes with their methods,
// top-level functions and variables, and the other top-level statements.
// Pure of the worker, so it runs wherever a tree-sitter tree does.
import type { ChunkType, DeclarationChunk } from './declarations';

/** The parts of a tree-sitter node the walk reads. */
export interface SyntaxNode {
  readonly type: string;
  readonly isNamed: boolean;
  /** Offsets into the parsed string, in UTF-16 code units. */
  readonly startIndex: number;
  readonly endIndex: number;
  readonly children: readonly (SyntaxNode | null)[];
  readonly parent: SyntaxNode | null;
  childForFieldName(name: string): SyntaxNode | null;
}

const EXPORT_STATEMENTS = new Set(['export_statement']);
const IMPORTS = new Set(['import_declaration', 'import_statement', 'import_from_statement', 'use_declaration']);
const CLASSES = new Set(['class_declaration', 'class_definition', 'class']);
const CLASS_MEMBERS = new Set(['method_definition', 'function_definition', 'method']);
const FUNCTIONS = new Set(['function_declaration', 'function_definition', 'method_definition']);
const RUST_FUNCTIONS = new Set(['function_item', 'function_signature_item']);
const VARIABLE_DECLARATIONS = new Set(['variable_declaration', 'lexical_declaration']);
const GO_DECLARATIONS = new Set(['var_declaration', 'const_declaration']);
const RUBY_METHODS = new Set(['method', 'singleton_method']);
const FUNCTION_VALUES = new Set(['arrow_function', 'function', 'function_expression']);
const TOP_LEVEL_STATEMENTS = new Set([
  'expression_statement', 'empty_statement', 'if_statement', 'try_statement', 'for_statement', 'for_in_statement',
  'for_of_statement', 'while_statement', 'do_statement', 'switch_statement', 'labeled_statement', 'debugger_statement',
  'throw_statement', 'with_statement', 'type_alias_declaration', 'interface_declaration', 'enum_declaration',
  'ambient_declaration', 'internal_module', 'public_field_definition',
]);

const ANONYMOUS = '‹anonymous›';
const UNKNOWN = '‹unknown›';
const IMPL = '‹impl›';

const isExportStatement = (node: SyntaxNode | null) => node !== null && EXPORT_STATEMENTS.has(node.type);

/** The chunks of one file found so far, with the source they are cut from. */
class ChunkList {
  readonly chunks: DeclarationChunk[] = [];
  private importStart = Infinity;
  private importEnd = -Infinity;

  constructor(private readonly source: string) {}

  textOf(node: SyntaxNode): string {
    return this.source.slice(node.startIndex, node.endIndex);
  }

  fieldText(node: SyntaxNode, field: string): string | null {
    const child = node.childForFieldName(field);
    return child ? this.textOf(child) : null;
  }

  add(over: SyntaxNode, type: ChunkType, name: string, exported: boolean): void {
    this.chunks.push({ type, name, exported, startByte: over.startIndex, endByte: over.endIndex, text: this.textOf(over) });
  }

  addVariable(declarator: SyntaxNode, over: SyntaxNode): void {
    const value = declarator.childForFieldName('value');
    const type: ChunkType = value && FUNCTION_VALUES.has(value.type) ? 'function' : 'variable';
    this.add(over, type, this.fieldText(declarator, 'name') ?? UNKNOWN, isExportStatement(over.parent));
  }

  /** A class and, as nested functions, its methods (in its body or beside it). */
  addClass(node: SyntaxNode): void {
    const className = this.fieldText(node, 'name') ?? ANONYMOUS;
    this.add(node, 'class', className, isExportStatement(node) || isExportStatement(node.parent));
    const body = node.childForFieldName('body');
    const members = body ? [...node.children, ...body.children] : node.children;
    for (const member of members) {
      if (!member || !CLASS_MEMBERS.has(member.type)) continue;
      this.chunks.push({
        type: 'nested_function',
        name: this.fieldText(member, 'name') ?? ANONYMOUS,
        parent: className,
        startByte: member.startIndex,
        endByte: member.endIndex,
        text: this.textOf(member),
      });
    }
  }

  addImport(node: SyntaxNode): void {
    this.importStart = Math.min(this.importStart, node.startIndex);
    this.importEnd = Math.max(this.importEnd, node.endIndex);
  }

  /** An export statement's chunks, those added since `firstChunk`: they stand for the whole statement. */
  closeExport(statement: SyntaxNode, firstChunk: number): void {
    if (this.chunks.length === firstChunk) {
      this.add(statement, 'variable', 'default_export', true);
      return;
    }
    // A class's methods keep their own ranges.
    for (let i = firstChunk; i < this.chunks.length; i += 1) {
      const chunk = this.chunks[i];
      if (chunk.type === 'nested_function') continue;
      chunk.exported = true;
      chunk.startByte = statement.startIndex;
      chunk.endByte = statement.endIndex;
      chunk.text = this.textOf(statement);
    }
  }

  /** The chunks with the imports gathered into one block ahead of them. */
  withImportBlock(): DeclarationChunk[] {
    if (this.importEnd >= this.importStart) {
      this.chunks.unshift({
        type: 'import',
        name: 'import block',
        exported: false,
        startByte: this.importStart,
        endByte: this.importEnd,
        text: this.source.slice(this.importStart, this.importEnd),
      });
    }
    return this.chunks;
  }
}

/** A top-level variable, assignment or statement as its chunk; false when the node is none of them. */
function addTopLevel(list: ChunkList, node: SyntaxNode): boolean {
  const type = node.type;
  if (VARIABLE_DECLARATIONS.has(type)) {
    for (const child of node.children) if (child && child.type === 'variable_declarator') list.addVariable(child, node);
    return true;
  }
  if (type === 'variable_declarator') {
    list.addVariable(node, node.parent ?? node);
    return true;
  }
  if (type === 'assignment') {
    list.add(node, 'variable', list.fieldText(node, 'left') ?? UNKNOWN, false);
    return true;
  }
  if (GO_DECLARATIONS.has(type)) {
    list.add(node, 'variable', list.textOf(node).slice(0, 60), false);
    return true;
  }
  return false;
}

/** The chunk a declaration makes at its depth; false when the node is no declaration and its children are walked. */
function addDeclaration(list: ChunkList, node: SyntaxNode, depth: number): boolean {
  const type = node.type;
  if (IMPORTS.has(type)) {
    list.addImport(node);
    return true;
  }
  if (CLASSES.has(type)) {
    list.addClass(node);
    return true;
  }
  if (FUNCTIONS.has(type)) {
    if (depth <= 1) list.add(node, 'function', list.fieldText(node, 'name') ?? ANONYMOUS, isExportStatement(node.parent));
    return true;
  }
  if (RUST_FUNCTIONS.has(type)) {
    list.add(node, 'function', list.fieldText(node, 'name') ?? ANONYMOUS, isExportStatement(node.parent));
    return true;
  }
  if (type === 'impl_item') {
    list.add(node, 'class', list.fieldText(node, 'type') ?? IMPL, false);
    return true;
  }
  if (depth <= 1 && addTopLevel(list, node)) return true;
  if (RUBY_METHODS.has(type)) {
    list.add(node, 'function', list.fieldText(node, 'name') ?? ANONYMOUS, false);
    return true;
  }
  if (depth <= 1 && TOP_LEVEL_STATEMENTS.has(type)) {
    list.add(node, 'variable', `top_level_${type}`, false);
    return true;
  }
  return false;
}

/** The declaration chunks of `source`, whose syntax tree is `root`, in walk order with the import block first. */
export function extractChunks(root: SyntaxNode, source: string): DeclarationChunk[] {
  const list = new ChunkList(source);
  // The walk keeps its own stack, so a deeply nested file cannot exhaust the
  // engine's. An export statement leaves a marker under its children: when the
  // marker comes up, the chunks added since belong to the statement.
  type Step = { node: SyntaxNode; depth: number } | { exported: SyntaxNode; firstChunk: number };
  const steps: Step[] = [{ node: root, depth: 0 }];
  const visitChildren = (node: SyntaxNode, depth: number) => {
    const children = node.children;
    for (let i = children.length - 1; i >= 0; i -= 1) {
      const child = children[i];
      if (child) steps.push({ node: child, depth });
    }
  };
  while (steps.length > 0) {
    const step = steps.pop()!;
    if ('exported' in step) {
      list.closeExport(step.exported, step.firstChunk);
      continue;
    }
    const { node, depth } = step;
    if (!node.isNamed) continue;
    if (EXPORT_STATEMENTS.has(node.type)) {
      steps.push({ exported: node, firstChunk: list.chunks.length });
      visitChildren(node, depth);
    } else if (!addDeclaration(list, node, depth)) {
      visitChildren(node, depth + 1);
    }
  }
  return list.withImportBlock();
}
