// A part of the page loaded on demand, kept from blanking the page when its file cannot be had: the
// download is tried once more after a blip (the server restarting, a network hiccup), and a part
// that still cannot load shows a line saying so, with a reload, in its own place only, while the
// rest of the page keeps what it shows.
import { Component, lazy, type ComponentProps, type ComponentType, type ErrorInfo, type ReactNode } from 'react';

export const PART_NOT_LOADED = 'Part of the page could not load — reload';
export const RETRY_AFTER_MS = 800;

/** `load`, tried a second time after a short wait when the first try fails. */
export function retriedOnce<T>(load: () => Promise<T>, waitMs = RETRY_AFTER_MS): () => Promise<T> {
  return () =>
    load().catch(
      () =>
        new Promise<T>((resolve, reject) => {
          setTimeout(() => load().then(resolve, reject), waitMs);
        }),
    );
}

export class PartBoundary extends Component<{ children: ReactNode; kept?: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.warn('[page] A part of the page could not load:', error, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <>
        {this.props.kept}
        <div className="part-not-loaded" role="alert" data-testid="part-not-loaded">
          <span>{PART_NOT_LOADED}</span>
          <button type="button" className="button button-small" onClick={() => window.location.reload()}>
            Reload
          </button>
        </div>
      </>
    );
  }
}

/**
 * React's `lazy`, with the download retried once and a failure kept to the part's own place; `kept`
 * (from the part's props) is what shows there instead, beside the line (a message's plain text, say).
 */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function lazyPart<C extends ComponentType<any>>(
  load: () => Promise<{ default: C }>,
  kept?: (props: ComponentProps<C>) => ReactNode,
): ComponentType<ComponentProps<C>> {
  const Loaded = lazy(retriedOnce(load));
  function Part(props: ComponentProps<C>) {
    return (
      <PartBoundary kept={kept?.(props)}>
        <Loaded {...props} />
      </PartBoundary>
    );
  }
  return Part;
}
