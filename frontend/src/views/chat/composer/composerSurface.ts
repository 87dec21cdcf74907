// Where a composer stands: the desk's chat, a side chat, or a pane of the split view.
export type ComposerSurface = 'desk' | 'side' | 'split';
