// A read that found no file at its path: nothing is there, or a folder is. Every caller still reads
// "File not found."; the agent's read tells the model which of the two it was, as the desktop's does.
import { FILE_NOT_FOUND } from './resolvePath';

/** Why a path gave no file, in the core's words for it. */
export type MissReason = 'no_such_file' | 'directory';

export class NoFileThere extends Error {
  constructor(readonly reason: MissReason) {
    super(FILE_NOT_FOUND);
    this.name = 'NoFileThere';
  }
}

export const isNoFileThere = (error: unknown): error is NoFileThere => error instanceof NoFileThere;
