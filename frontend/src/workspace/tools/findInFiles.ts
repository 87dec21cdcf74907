// Finding a text in the files of the workspace open in this window: the core
// reads the folder as it is on disk and answers each line that holds the text
// as a block {`id`, `path`, `start`, `end`, `preview`}.
import { invokeCore, type CommandAnswer } from '../../core/bridge';

/** One line that holds the text, as the core answers it. */
export type FoundBlock = CommandAnswer<'vantor_find_in_files'>['blocks'][number];

export interface FindInFilesAnswer {
  blocks: FoundBlock[];
  searchedFiles: number;
  truncated: boolean;
}

function abortError(): DOMException {
  return new DOMException('Aborted', 'AbortError');
}

/** The lines holding `query`, at most `maxResults`; an abort before the answer arrives rejects with an abort error. */
export async function findInFiles(query: string, maxResults: number, signal?: AbortSignal): Promise<FindInFilesAnswer> {
  if (signal?.aborted) throw abortError();
  const answer = await invokeCore('vantor_find_in_files', { query, maxResults });
  if (signal?.aborted) throw abortError();
  return {
    blocks: Array.isArray(answer?.blocks) ? [...answer.blocks] : [],
    searchedFiles: typeof answer?.searchedFiles === 'number' ? answer.searchedFiles : 0,
    truncated: answer?.truncated === true,
  };
}
