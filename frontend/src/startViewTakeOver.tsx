// The shell taking the page over from the start view its first module drew (./startView.ts): the shell's
// first commit puts the same markup in the root's place in one step, so no frame shows anything else; this
// part, the commit's last, gives focus back to the element in the drawn view's place, carries any text typed
// there into the shell's own fields, and makes the clicks made on the drawn view again once the shell listens.
import { useEffect, useLayoutEffect, useRef } from 'react';

import { elementAt, pathOf, type DrawnStartView, type ElementPath } from './startView';

type Field = HTMLInputElement | HTMLTextAreaElement;

interface Carried {
  focus: ElementPath | null;
  selection: [number | null, number | null] | null;
  fields: { path: ElementPath; value: string }[];
}

function isField(element: Element | null): element is Field {
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement;
}

/** A path in the drawn view's markup, which the commit has taken out of the root by the time this reads it. */
function pathInDrawn(top: readonly Element[], element: Element | null): ElementPath | null {
  if (!element) return null;
  let outer: Element = element;
  while (outer.parentElement) outer = outer.parentElement;
  const first = top.indexOf(outer);
  if (first < 0) return null;
  const inner = outer === element ? [] : pathOf(outer, element);
  return inner ? [first, ...inner] : null;
}

/** What the drawn view held, read before the shell's commit replaces it. */
export function carriedFrom(drawn: DrawnStartView, top: readonly Element[]): Carried {
  const focusedElement = drawn.focused();
  const fields = top.flatMap((element, index) =>
    [element, ...Array.from(element.querySelectorAll('input, textarea'))]
      .filter(isField)
      .filter((field) => field.value !== field.defaultValue)
      .map((field) => ({ path: field === element ? [index] : [index, ...(pathOf(element, field) ?? [])], value: field.value })),
  );
  return {
    focus: pathInDrawn(top, focusedElement),
    selection: isField(focusedElement) ? [focusedElement.selectionStart, focusedElement.selectionEnd] : null,
    fields,
  };
}

/** Sets a field's text as typing would, so the component that owns it hears the change. */
function typeInto(field: Field, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field) as object, 'value')?.set;
  if (setter) setter.call(field, value);
  else field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

export function StartViewTakeOver({ drawn }: { drawn: DrawnStartView }) {
  // The drawn view's elements, held as the shell renders: its commit takes them out of the root.
  const top = useRef<Element[] | null>(null);
  const read = useRef(false);
  if (!read.current) {
    read.current = true;
    top.current = Array.from(drawn.root.children);
  }
  const clicks = useRef<ElementPath[]>([]);
  useLayoutEffect(() => {
    const held = top.current;
    // Once: a development build's strict mode runs the effect again.
    if (!held) return;
    top.current = null;
    drawn.stop();
    const carried = carriedFrom(drawn, held);
    const root = drawn.root;
    for (const { path, value } of carried.fields) {
      const field = elementAt(root, path);
      if (isField(field)) typeInto(field, value);
    }
    const focus = carried.focus ? elementAt(root, carried.focus) : null;
    if (focus instanceof HTMLElement || focus instanceof SVGElement) {
      focus.focus({ preventScroll: true });
      const selection = carried.selection;
      // Again after the renders the carried text asks for, which end in this same task.
      if (isField(focus) && selection) {
        focus.setSelectionRange(selection[0], selection[1]);
        queueMicrotask(() => focus.setSelectionRange(selection[0], selection[1]));
      }
    }
    clicks.current = drawn.clicks.splice(0);
  }, [drawn]);
  useEffect(() => {
    const made = clicks.current.splice(0);
    if (made.length === 0) return;
    // On a task of its own, after the renders the carried text asked for: each click sees the shell as it is by then.
    // Not cancelled with the effect: a development build's strict mode runs its cleanup at once.
    setTimeout(() => {
      for (const path of made) {
        let target = elementAt(drawn.root, path);
        while (target && !(target instanceof HTMLElement)) target = target.parentElement;
        if (target instanceof HTMLElement && drawn.root.contains(target)) target.click();
      }
    }, 0);
  }, [drawn]);
  return null;
}
