// The records the symbol index passes around: the declaration chunks the
// parser worker answers for a file, and the messages between the page and
// that worker.

export type ChunkType = 'import' | 'class' | 'function' | 'variable' | 'nested_function';

/** One declaration of a parsed file. Offsets count UTF-16 code units (string indices), end exclusive. */
export interface DeclarationChunk {
  type: ChunkType;
  name: string;
  /** True when the declaration stands in an export statement; absent on nested functions. */
  exported?: boolean;
  /** The owning class (nested functions only). */
  parent?: string;
  startByte: number;
  endByte: number;
  text: string;
}

/**
 * A declaration as the index keeps it: a parsed chunk, or a symbol the desktop
 * sent (whose `type` is the desktop's own word and which carries no text).
 */
export interface Declaration {
  type: string;
  name: string;
  exported?: boolean;
  parent?: string | null;
  startByte: number;
  endByte: number;
  text?: string;
  /** "Parent.name" for a nested function. */
  fullName?: string;
}

export interface ParseRequest {
  id: number;
  type: 'parse';
  filePath: string;
  code: string;
  /** An extension key ("ts", "py") that replaces the path's own extension. */
  language?: string;
}

export interface BatchFile {
  filePath: string;
  code: string;
  language?: string;
}

export interface ParseBatchRequest {
  id: number;
  type: 'parseBatch';
  files: BatchFile[];
}

export type WorkerRequest = ParseRequest | ParseBatchRequest;

export type BatchResult = { filePath: string; chunks: DeclarationChunk[] } | { filePath: string; error: string };

export type WorkerAnswer =
  | { id: number; filePath: string; chunks: DeclarationChunk[] }
  | { id: number; results: BatchResult[] }
  | { id: number; error: string };
