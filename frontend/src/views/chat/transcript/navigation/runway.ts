// The runway under a pinned message and where the message is pinned: pure
// measures of the viewport and the live chrome below the message.
export interface RunwayInput {
  viewport: number;
  topOffset: number;
  anchorHeight: number;
  composerHeight: number;
  below: number;
  laneForm: boolean;
  tallestLiveChrome: number;
}

/** The runway under a pinned message: what is left of the viewport, but never less than the minimum. */
export function runwayHeight(input: RunwayInput): { height: number; atMinimum: boolean } {
  const minimum = Math.max(input.laneForm ? 80 : 200, input.tallestLiveChrome + 56);
  const left = input.viewport - input.topOffset - input.anchorHeight - input.composerHeight - input.below;
  return left <= minimum ? { height: minimum, atMinimum: true } : { height: left, atMinimum: false };
}

export const pinOffset = (viewport: number, laneForm: boolean) => (laneForm ? 8 : Math.round(viewport * 0.06));

/** The tallest live chrome (working dots, streaming reasoning) of the anchor's block and the blocks after it; the history above is not searched. */
export function tallestLiveChrome(anchor: HTMLElement): number {
  let tallest = 0;
  for (let block: Element | null = anchor; block; block = block.nextElementSibling) {
    for (const element of block.querySelectorAll<HTMLElement>('.live-indicator, .message-reasoning')) tallest = Math.max(tallest, element.offsetHeight);
  }
  return tallest;
}
