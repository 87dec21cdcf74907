// The observation a browser turn's edit call writes on its row: the record the core writes on an edit
// call's receipt (EditReceiptObservation), key for key, so the edit card, the approval row and the phone
// read a browser edit as they read a desktop one.
import type { EditReceiptObservation } from '../../core/pageRecords.generated';
import type { CoreFlight } from '../../feed/mutationFlight';

type Change = NonNullable<EditReceiptObservation['completed_changes']>[number];
type Failure = NonNullable<EditReceiptObservation['apply_failures']>[number];

/** The record as a row's observation holds it (a feed item's observation is a record of any keys). */
export type EditRowObservation = EditReceiptObservation & { readonly mutationFlight: CoreFlight } & Record<string, unknown>;

/** One change the call made: the file, the text it quoted ('' for a new file) and what took its place. */
export interface MadeChange {
  path: string;
  search: string;
  replacement: string;
}

/** Why the call changed nothing in a file ("write_failed": the file tools, the user or the policy said no). */
export interface FailedChange {
  path: string;
  message: string;
}

export interface EditCall {
  id: string;
  name: string;
  /** The paths the call names, in order. */
  paths: readonly string[];
  creating: boolean;
}

const utf8Bytes = (value: string) => new TextEncoder().encode(value).length;

function changeOf(change: MadeChange, creating: boolean): Change {
  // The size the card counts: of the new text (a new file's whole size; an edit's replacement).
  const bytes = utf8Bytes(change.replacement);
  return {
    kind: creating ? 'create' : 'edit',
    path: change.path,
    editable_block_id: '',
    complete_file: creating,
    old_content: creating ? '' : change.search,
    new_content: change.replacement,
    content_bytes: bytes,
    bytes_written: bytes,
  };
}

/** Paths are told apart in their relative form: "/src/a.ts" and "src/a.ts" are one file. */
const relative = (path: string) => path.replace(/^(\.?\/)+/, '');
const lists = (list: readonly string[], path: string) => list.some((listed) => relative(listed) === relative(path));

const adding = (list: string[], path: string) => {
  const trimmed = path.trim();
  if (trimmed && !lists(list, trimmed)) list.push(trimmed);
};

/** The flight face of the finished call, as the core's edit arm paints it: one stage for every file it names. */
function flightOf(call: EditCall, status: 'done' | 'error', changes: readonly Change[], failed: readonly FailedChange[]): CoreFlight {
  const created: string[] = [];
  const edited: string[] = [];
  for (const change of changes) adding(change.kind === 'create' ? created : edited, change.path);
  for (const path of call.paths) adding(call.creating ? created : edited, path);
  const paths = [...created, ...edited.filter((path) => !lists(created, path))];
  const stage = status === 'error' ? 'failed' : 'applied';
  const target = Math.max(created.length + edited.length, paths.length, 1);
  return {
    mutationFlightId: call.id,
    status,
    targetCount: target,
    changeCount: target,
    completedCount: changes.length,
    fileCount: paths.length,
    files: paths.map((path) => ({ path, stage })),
    nominatedPaths: paths,
    streamedBytes: 0,
    createCount: created.length,
    editCount: edited.length,
    verb: created.length === 0 ? 'apply' : edited.length === 0 ? 'create' : 'mixed',
    ...(changes.length > 0 && failed.length > 0 ? { partial: { completed: changes.length, targetCount: changes.length + failed.length } } : {}),
    ...(failed.length > 0 ? { failedPaths: [...new Set(failed.map((failure) => failure.path).filter(Boolean))] } : {}),
  };
}

/**
 * The observation of a call that ran: its changes and failures, its flight face and counts. A call that
 * failed as a whole (the user declined it, the policy refused it) names its one failure and its message.
 */
export function editObservation(call: EditCall, made: readonly MadeChange[], failed: readonly FailedChange[], summary?: string): EditRowObservation {
  const completed = made.map((change) => changeOf(change, call.creating));
  const failures: Failure[] = failed.map((failure) => ({ code: 'write_failed', path: failure.path, message: failure.message }));
  const flight = flightOf(call, completed.length > 0 ? 'done' : 'error', completed, failed);
  return {
    kind: call.name,
    completed_changes: completed,
    apply_failures: failures,
    ...(summary !== undefined ? { summary } : {}),
    mutationFlight: flight,
    createCount: flight.createCount,
    editCount: flight.editCount,
  };
}
