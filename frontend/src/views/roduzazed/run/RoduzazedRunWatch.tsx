// The run views' watch as a part without a face, so that it loads beside the first frame rather than in
// the first script: mounted once per window, it hears the job events and the slots of the host turns.
import { useRoduzazedRunWatch } from '../../../roduzazed/run/runWatch';

export function RoduzazedRunWatch() {
  useRoduzazedRunWatch();
  return null;
}
