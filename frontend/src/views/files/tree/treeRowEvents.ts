// Clicks on the controls inside a tree row stay with the control, not the row.
import type { MouseEvent } from 'react';

export const stopThen = (work: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  work();
};
