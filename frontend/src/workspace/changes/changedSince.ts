// The refusal of an undo or revert over a file that was edited after the
// change: the user's later edit is never overwritten without a word.
export class ChangedSinceError extends Error {
  readonly paths: string[];

  constructor(paths: string | string[], done: 'undone' | 'reverted' = 'undone') {
    const list = Array.isArray(paths) ? paths : [paths];
    const verb = done === 'undone' ? 'undoing' : 'reverting';
    super(
      list.length === 1
        ? `Not ${done}: ${list[0]} was edited after the change, and ${verb} it would lose that edit.`
        : `Not ${done}: ${list.join(', ')} were edited after the changes, and ${verb} them would lose those edits.`,
    );
    this.name = 'ChangedSinceError';
    this.paths = list;
  }
}
