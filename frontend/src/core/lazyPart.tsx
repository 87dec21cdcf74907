// A part of the page loaded on demand, kept from blanking the page when its file cannot be had: the
// download is tried once more after a blip (the server restarting, a network hiccup), and a part
// that still cannot load shows a line saying so, with a reload, in its own place only, while the
// rest of the page keeps what it shows. Such a part is tried again later, less and less often, and
// draws itself once its file can be had again (the server that serves the page is back).
import { Component, lazy, Suspense, useEffect, useState, type ComponentProps, type ComponentType, type ErrorInfo, type ReactNode } from 'react';

export const PART_NOT_LOADED = 'Part of the page could not load — reload';
export const RETRY_AFTER_MS = 800;
/** The first of the later tries after a part could not load; each one after waits twice as long, up to a minute. */
export const LATER_TRY_MS = 5000;
const LATEST_TRY_MS = 60000;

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

export class PartBoundary extends Component<{ children: ReactNode; kept?: ReactNode; onFailed?: () => void }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.warn('[page] A part of the page could not load:', error, info.componentStack);
    this.props.onFailed?.();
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
 * After a failure every place the part stands shares the later tries, and each draws the part once one
 * of them loads it.
 */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function lazyPart<C extends ComponentType<any>>(
  load: () => Promise<{ default: C }>,
  kept?: (props: ComponentProps<C>) => ReactNode,
): ComponentType<ComponentProps<C>> {
  let Loaded = lazy(retriedOnce(load));
  let generation = 0;
  let wait = LATER_TRY_MS;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const places = new Set<(generation: number) => void>();
  const tryLater = () => {
    if (timer) return;
    timer = setTimeout(() => {
      load().then(
        (module) => {
          timer = null;
          Loaded = lazy(() => Promise.resolve(module));
          generation += 1;
          wait = LATER_TRY_MS;
          for (const place of places) place(generation);
        },
        () => {
          timer = null;
          wait = Math.min(wait * 2, LATEST_TRY_MS);
          // Tried again only while the part stands somewhere in the page.
          if (places.size > 0) tryLater();
        },
      );
    }, wait);
  };
  function Part(props: ComponentProps<C>) {
    const [drawn, setDrawn] = useState(generation);
    useEffect(() => {
      places.add(setDrawn);
      return () => {
        places.delete(setDrawn);
      };
    }, []);
    return (
      <PartBoundary key={drawn} kept={kept?.(props)} onFailed={tryLater}>
        <Loaded {...props} />
      </PartBoundary>
    );
  }
  return Part;
}

/**
 * A part loaded on demand that draws nothing in its own place while its file loads: the rest of the page
 * draws at once, without it. For parts that show only on a person's asking (a sheet, a panel, split
 * columns) or that have no face (a listener), which the page's first frame does not need.
 */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function lazyPartInPlace<C extends ComponentType<any>>(
  load: () => Promise<{ default: C }>,
  kept?: (props: ComponentProps<C>) => ReactNode,
): ComponentType<ComponentProps<C>> {
  const Loaded = lazyPart(load, kept);
  function InPlace(props: ComponentProps<C>) {
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  return InPlace;
}
