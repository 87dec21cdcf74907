// What the parser worker does with a message: starts the tree-sitter runtime
// once, loads each grammar on the first file that needs it, parses and answers
// the file's declaration chunks. Kept apart from the worker's own entry so the
// same handling runs behind any message port.
import { Language, Parser } from 'web-tree-sitter';

import { extractChunks, type SyntaxNode } from './chunkExtraction';
import type { BatchFile, BatchResult, DeclarationChunk, WorkerAnswer } from './declarations';
import { extensionKeyOf, grammarFor } from './languages';

export interface ParseHostOptions {
  /** Options for the runtime's start, e.g. where its own WebAssembly module is. */
  runtimeOptions?: Parameters<typeof Parser.init>[0];
  /** What to load a grammar from: its address in a browser, its file in node. */
  grammarInput(grammar: string): string;
}

export type AnswerMessage = (message: unknown) => Promise<WorkerAnswer>;

class UnsupportedLanguage extends Error {}

// The runtime is one per JavaScript realm: starting it again would drop the
// grammars already loaded.
let runtimeStart: Promise<void> | null = null;

function startRuntime(options: ParseHostOptions['runtimeOptions']): Promise<void> {
  if (!runtimeStart) {
    runtimeStart = Parser.init(options).catch((error) => {
      runtimeStart = null;
      throw error;
    });
  }
  return runtimeStart;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function createParseHost(options: ParseHostOptions): AnswerMessage {
  const grammars = new Map<string, Promise<Language>>();
  let parser: Parser | null = null;

  const grammarOf = (extension: string, grammar: string): Promise<Language> => {
    let loading = grammars.get(extension);
    if (!loading) {
      loading = startRuntime(options.runtimeOptions).then(() => Language.load(options.grammarInput(grammar)));
      // A grammar that failed to load is tried again by the next file that needs it.
      loading.catch(() => grammars.delete(extension));
      grammars.set(extension, loading);
    }
    return loading;
  };

  const parseFile = async ({ filePath, code, language }: BatchFile): Promise<DeclarationChunk[]> => {
    const extension = typeof language === 'string' && language ? language : extensionKeyOf(filePath);
    const grammar = grammarFor(extension);
    if (!grammar) throw new UnsupportedLanguage(`Unsupported language: ${filePath}`);
    const loaded = await grammarOf(extension, grammar);
    // Parsing itself is synchronous, so one parser serves every message in turn.
    parser ??= new Parser();
    parser.setLanguage(loaded);
    const tree = parser.parse(typeof code === 'string' ? code : '');
    if (!tree) throw new Error(`Parse failed: ${filePath}`);
    try {
      return extractChunks(tree.rootNode as unknown as SyntaxNode, typeof code === 'string' ? code : '');
    } finally {
      tree.delete();
    }
  };

  return async (message) => {
    const request = (message && typeof message === 'object' ? message : {}) as Record<string, unknown>;
    const id = request.id as number;
    try {
      if (request.type === 'parse') {
        const filePath = String(request.filePath ?? '');
        const chunks = await parseFile({ filePath, code: request.code as string, language: request.language as string | undefined });
        return { id, filePath, chunks };
      }
      if (request.type === 'parseBatch') {
        const files = Array.isArray(request.files) ? (request.files as BatchFile[]) : [];
        const results: BatchResult[] = [];
        for (const file of files) {
          const filePath = String(file?.filePath ?? '');
          try {
            results.push({ filePath, chunks: await parseFile({ ...file, filePath }) });
          } catch (error) {
            if (error instanceof UnsupportedLanguage) continue;
            results.push({ filePath, error: messageOf(error) });
          }
        }
        return { id, results };
      }
      return { id, error: `Unknown message type: ${String(request.type)}` };
    } catch (error) {
      return { id, error: messageOf(error) };
    }
  };
}
