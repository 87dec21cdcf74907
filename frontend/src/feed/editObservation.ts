// An edit call's observation, read by the keys its writers write: the core's receipt (which the browser
// edition writes too) and the face painted while the call still runs, whose observation is its flight alone.
import type { KeysOf } from '../core/pageRecords';
import type { EditReceiptObservation } from '../core/pageRecords.generated';

export type EditObservation = KeysOf<EditReceiptObservation>;

/** One change of an edit call's observation. */
export type EditChange = KeysOf<NonNullable<EditReceiptObservation['completed_changes']>[number]>;

/** An edit call's flight face, as its observation carries it. */
export type EditFlight = KeysOf<NonNullable<EditReceiptObservation['mutationFlight']>>;
