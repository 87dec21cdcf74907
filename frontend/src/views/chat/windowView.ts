// This window's chat-lane view as the shell reads it; the store itself is the
// lane mirror in src/lanes/windowView.ts.
export { windowViewStore, useIsSplitView, useWindowView, type WindowView } from '../../lanes/windowView';
