// The window's one run opener: an invisible helper that opens (or focuses)
// a run's coding chat when a run list asks for it.
import { writeRunFinishCard } from '../../../roduzazed/coding/sessionCards';
import { useRoduzazedRunOpenPrompt } from '../../../roduzazed/runActions';

export function RoduzazedRunOpener() {
  useRoduzazedRunOpenPrompt(null, writeRunFinishCard);
  return null;
}
