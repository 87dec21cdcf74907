// What the composer asks of Roduzazed Lite: a takeover of the chat with a
// brief, an interjection into the live Lite job, and taking control back.
// Failures are logged; the composer keeps going.
import { cancelRoduzazedJob, interjectRoduzazedLite, startRoduzazedLite } from '../../../roduzazed/roduzazedCommands';
import { writeSessionCard } from '../../../roduzazed/coding/sessionCards';
import { isChatYolo, setChatYolo, turnProviderRecord, turnToolPreferences } from '../../../turn/turnSettings';
import { createLiteYoloKeeper } from './liteYolo';

/** The page's one memory of the YOLO values that Lite takeovers replaced. */
export const liteYolo = createLiteYoloKeeper({ isChatYolo, setChatYolo });

const messageOf = (error: unknown) => (error as Error)?.message ?? error;

/** Starts a Lite takeover of the chat; true when the core took it. On success YOLO goes on for the chat and a start card is written. */
export async function startLiteTakeover(input: { threadId: string; triggerQuery: string; folder: string }): Promise<boolean> {
  let jobId: string;
  try {
    const [llm, wakeToolPrefs] = await Promise.all([turnProviderRecord(input.threadId), turnToolPreferences(input.threadId)]);
    ({ jobId } = await startRoduzazedLite({ threadId: input.threadId, triggerQuery: input.triggerQuery, workspaceRoot: input.folder, llm, wakeToolPrefs }));
  } catch (error) {
    console.warn('[roduzazed-lite] Start failed:', messageOf(error));
    return false;
  }
  liteYolo.started(input.threadId);
  if (jobId) {
    try {
      writeSessionCard({
        threadId: input.threadId,
        jobId,
        status: 'started',
        jobKind: 'lite',
        summary: input.triggerQuery,
        outcomeIntent: input.triggerQuery,
        briefing: input.triggerQuery,
        projectFolder: input.folder,
      });
    } catch (error) {
      console.warn('[roduzazed-lite] Start card failed:', messageOf(error));
    }
  }
  return true;
}

/** Hands the user's words to the live Lite job: after its current turn, or at once with `now`. */
export async function interjectLite(input: { threadId: string; jobId: string; text: string; now: boolean }): Promise<void> {
  try {
    const llm = await turnProviderRecord(input.threadId);
    await interjectRoduzazedLite({ jobId: input.jobId, text: input.text, now: input.now, llm });
  } catch (error) {
    console.warn('[roduzazed-lite] Interject failed:', messageOf(error));
  }
}

/** Ends the Lite job so that the user drives the chat again. */
export async function takeLiteControl(jobId: string): Promise<void> {
  try {
    await cancelRoduzazedJob(jobId);
  } catch (error) {
    console.warn('[roduzazed-lite] Take control failed:', messageOf(error));
  }
}
