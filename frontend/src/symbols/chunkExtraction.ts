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

/** The declaration chunks of `source`, whose syntax tree is `root`, in walk order with the import block first. */
export function extractChunks(root: SyntaxNode, source: string): DeclarationChunk[] {
  const chunks: DeclarationChunk[] = [];
  let importStart = Infinity;
  let importEnd = -Infinity;

  const textOf = (node: SyntaxNode) => source.slice(node.startIndex, node.endIndex);
  const fieldText = (node: SyntaxNode, field: string): string | null => {
    const child = node.childForFieldName(field);
    return child ? textOf(child) : null;
  };
  const add = (over: SyntaxNode, type: ChunkType, name: string, exported: boolean) => {
    chunks.push({ type, name, exported, startByte: over.startIndex, endByte: over.endIndex, text: textOf(over) });
  };
  const addVariable = (declarator: SyntaxNode, over: SyntaxNode) => {
    const value = declarator.childForFieldName('value');
    const type: ChunkType = value && FUNCTION_VALUES.has(value.type) ? 'function' : 'variable';
    add(over, type, fieldText(declarator, 'name') ?? UNKNOWN, isExportStatement(over.parent));
  };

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

  const closeExport = (statement: SyntaxNode, firstChunk: number) => {
    if (chunks.length === firstChunk) {
      add(statement, 'variable', 'default_export', true);
      return;
    }
    // The declarations inside stand for the whole statement; a class's
    // methods keep their own ranges.
    for (let i = firstChunk; i < chunks.length; i += 1) {
      const chunk = chunks[i];
      if (chunk.type === 'nested_function') continue;
      chunk.exported = true;
      chunk.startByte = statement.startIndex;
      chunk.endByte = statement.endIndex;
      chunk.text = textOf(statement);
    }
  };

  const visit = (node: SyntaxNode, depth: number): void => {
    if (!node.isNamed) return;
    const type = node.type;

    if (EXPORT_STATEMENTS.has(type)) {
      steps.push({ exported: node, firstChunk: chunks.length });
      visitChildren(node, depth);
      return;
    }

    if (IMPORTS.has(type)) {
      importStart = Math.min(importStart, node.startIndex);
      importEnd = Math.max(importEnd, node.endIndex);
      return;
    }

    if (CLASSES.has(type)) {
      const className = fieldText(node, 'name') ?? ANONYMOUS;
      add(node, 'class', className, isExportStatement(node) || isExportStatement(node.parent));
      const body = node.childForFieldName('body');
      const members = body ? [...node.children, ...body.children] : node.children;
      for (const member of members) {
        if (!member || !CLASS_MEMBERS.has(member.type)) continue;
        chunks.push({
          type: 'nested_function',
          name: fieldText(member, 'name') ?? ANONYMOUS,
          parent: className,
          startByte: member.startIndex,
          endByte: member.endIndex,
          text: textOf(member),
        });
      }
      return;
    }

    if (FUNCTIONS.has(type)) {
      if (depth <= 1) add(node, 'function', fieldText(node, 'name') ?? ANONYMOUS, isExportStatement(node.parent));
      return;
    }

    if (RUST_FUNCTIONS.has(type)) {
      add(node, 'function', fieldText(node, 'name') ?? ANONYMOUS, isExportStatement(node.parent));
      return;
    }

    if (type === 'impl_item') {
      add(node, 'class', fieldText(node, 'type') ?? IMPL, false);
      return;
    }

    if (depth <= 1) {
      if (VARIABLE_DECLARATIONS.has(type)) {
        for (const child of node.children) if (child && child.type === 'variable_declarator') addVariable(child, node);
        return;
      }
      if (type === 'variable_declarator') {
        addVariable(node, node.parent ?? node);
        return;
      }
      if (type === 'assignment') {
        add(node, 'variable', fieldText(node, 'left') ?? UNKNOWN, false);
        return;
      }
      if (GO_DECLARATIONS.has(type)) {
        add(node, 'variable', textOf(node).slice(0, 60), false);
        return;
      }
    }

    if (RUBY_METHODS.has(type)) {
      add(node, 'function', fieldText(node, 'name') ?? ANONYMOUS, false);
      return;
    }

    if (depth <= 1 && TOP_LEVEL_STATEMENTS.has(type)) {
      add(node, 'variable', `top_level_${type}`, false);
      return;
    }

    visitChildren(node, depth + 1);
  };

  while (steps.length > 0) {
    const step = steps.pop()!;
    if ('exported' in step) closeExport(step.exported, step.firstChunk);
    else visit(step.node, step.depth);
  }

  if (importEnd >= importStart) {
    chunks.unshift({
      type: 'import',
      name: 'import block',
      exported: false,
      startByte: importStart,
      endByte: importEnd,
      text: source.slice(importStart, importEnd),
    });
  }
  return chunks;
}
