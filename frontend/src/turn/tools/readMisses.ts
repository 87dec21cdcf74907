// The paths a read named that gave it no file: the core's read answers them as misses, each with its
// reason, and the model is told "<path>: no such file." for each; the read's row says the same.
import type { ReadFilesObservation } from '../../core/pageRecords.generated';
import { text } from '../../feed/feedItem';
import type { KeysOf } from '../../core/pageRecords';
import { observationOf, type ToolEvent } from './toolEvents';
import { lookupKind } from './toolFaces';

type ReadInspection = KeysOf<ReadFilesObservation['inspections'][number]>;

/** The words for a miss's reason, as the model reads them. */
const MISS_WORDS: Record<string, string> = { no_such_file: 'no such file', directory: 'directory, not a file' };

const missWords = (reason: string) => MISS_WORDS[reason] ?? (reason.replace(/_/g, ' ') || 'no file');

/** One line per path the read found no file at: the path, ": ", the reason and ".". */
export function readMissLines(event: ToolEvent): string[] {
  if (lookupKind(event) !== 'inspect') return [];
  const observation: KeysOf<ReadFilesObservation> = observationOf(event);
  const inspections = (Array.isArray(observation.inspections) ? observation.inspections : []) as ReadInspection[];
  const lines: string[] = [];
  for (const inspection of inspections) {
    if (text(inspection?.status) !== 'miss') continue;
    const path = text(inspection.path);
    const line = `${path ? `${path}: ` : ''}${missWords(text(inspection.reason))}.`;
    if (!lines.includes(line)) lines.push(line);
  }
  return lines;
}

/** The read named paths and found a file at none of them. */
export function readFoundNothing(event: ToolEvent): boolean {
  if (lookupKind(event) !== 'inspect') return false;
  const observation: KeysOf<ReadFilesObservation> = observationOf(event);
  return observation.noProgress === true && readMissLines(event).length > 0;
}
