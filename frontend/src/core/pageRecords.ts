// The reader of the records the core writes for the page (pageRecords.generated.ts): a payload is taken in
// only when it has its record's shape, as the record's schema tells it; a key the record may leave out may be
// absent or null. A record that is the whole payload closes its keys (additionalProperties false): outside a
// production build a payload with a key it does not name throws, and so do an object that lacks a key its
// record requires (at any depth) and the payload of a union that has none of its shapes, so a page test
// whose fixture strays from what the core writes, or a core that writes a key the page's types do not know
// or leaves out one they require, fails loudly. A record that
// is the head of a larger body (a request's body carries the turn's ids beside its record) leaves the rest
// open; a production page takes every payload of the record's shape and leaves other keys as they are.

/** The part of a record's schema the reader goes by. */
/** A payload read by the keys its record `T` names, each of unknown value until it is checked. */
export type KeysOf<T> = { readonly [Key in keyof T]?: unknown };

export interface PageSchema {
  readonly type?: string;
  readonly enum?: readonly unknown[];
  readonly items?: PageSchema;
  readonly properties?: { readonly [key: string]: PageSchema };
  readonly required?: readonly string[];
  /** Whether keys the record does not name may be there, or (a map) the schema of every value. */
  readonly additionalProperties?: boolean | PageSchema;
  /** A value of one of these shapes. */
  readonly anyOf?: readonly PageSchema[];
  /** The name a record that holds itself is written under, once. */
  readonly $anchor?: string;
  /** A place that holds the record anchored under the name after "#" again. */
  readonly $ref?: string;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** The schema of a map's values, when the schema is of a map that tells them. */
const valuesOf = (shape: PageSchema): PageSchema | undefined =>
  isObject(shape.additionalProperties) ? shape.additionalProperties : undefined;

/** The members of an object that a map's value schema reads: those the record does not name, not absent or null. */
function mapMembers(member: Record<string, unknown>, shape: PageSchema): [string, unknown][] {
  const properties = shape.properties ?? {};
  return Object.entries(member).filter(
    ([key, each]) => each !== undefined && each !== null && !Object.prototype.hasOwnProperty.call(properties, key),
  );
}

type Anchors = ReadonlyMap<string, PageSchema>;

const anchorsBySchema = new WeakMap<PageSchema, Anchors>();

/** The schemas anchored anywhere in the schema, by the reference that names them ("#FileTreeNode"). */
function anchorsOf(schema: PageSchema): Anchors {
  const known = anchorsBySchema.get(schema);
  if (known) return known;
  const anchors = new Map<string, PageSchema>();
  const pending: PageSchema[] = [schema];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    if (next.$anchor !== undefined) anchors.set(`#${next.$anchor}`, next);
    if (next.items) pending.push(next.items);
    if (next.anyOf) pending.push(...next.anyOf);
    if (next.properties) pending.push(...Object.values(next.properties));
    if (isObject(next.additionalProperties)) pending.push(next.additionalProperties);
  }
  anchorsBySchema.set(schema, anchors);
  return anchors;
}

/** The schema a reference names, or the schema itself; a reference to nothing anchored takes any value. */
const resolved = (schema: PageSchema, anchors: Anchors): PageSchema =>
  schema.$ref === undefined ? schema : (anchors.get(schema.$ref) ?? {});

// The readers walk a value with a list of what is left to look at rather than by calling themselves, so a
// record that holds itself reads at any depth (a folder tree as deep as the disk allows) without running
// out of stack; only a union inside a union's value calls again.

function fits(value: unknown, schema: PageSchema, anchors: Anchors): boolean {
  const pending: [unknown, PageSchema][] = [[value, schema]];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [member, shape] = [next[0], resolved(next[1], anchors)];
    if (shape.enum) {
      if (!shape.enum.includes(member)) return false;
      continue;
    }
    if (shape.anyOf) {
      if (!shape.anyOf.some((each) => fits(member, each, anchors))) return false;
      continue;
    }
    switch (shape.type) {
      case 'string':
        if (typeof member !== 'string') return false;
        break;
      case 'boolean':
        if (typeof member !== 'boolean') return false;
        break;
      case 'integer':
        if (!Number.isInteger(member)) return false;
        break;
      case 'number':
        if (!(typeof member === 'number' && Number.isFinite(member))) return false;
        break;
      case 'array':
        if (!Array.isArray(member)) return false;
        if (shape.items) for (const item of member) pending.push([item, shape.items]);
        break;
      case 'object': {
        if (!isObject(member)) return false;
        const required = shape.required ?? [];
        for (const [key, property] of Object.entries(shape.properties ?? {})) {
          const inner = member[key];
          if (inner === undefined || inner === null) {
            if (required.includes(key)) return false;
          } else {
            pending.push([inner, property]);
          }
        }
        const values = valuesOf(shape);
        if (values) for (const [, each] of mapMembers(member, shape)) pending.push([each, values]);
        break;
      }
      default:
        break;
    }
  }
  return true;
}

/** Whether the value has the schema's shape. */
export function fitsSchema(value: unknown, schema: PageSchema): boolean {
  return fits(value, schema, anchorsOf(schema));
}

/** Where a member is: the way down from the value, kept as links and written out only when told. */
interface Place {
  readonly up: Place | null;
  readonly step: string;
}

const placeText = (place: Place | null): string => {
  const steps: string[] = [];
  for (let at = place; at !== null; at = at.up) steps.push(at.step);
  return steps.reverse().join('');
};

function strayPlace(value: unknown, schema: PageSchema, anchors: Anchors, at: Place | null): Place | undefined {
  // What is left to look at, the first member on top so that the first stray key in the value's order is told.
  const pending: [unknown, PageSchema, Place | null][] = [[value, schema, at]];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [member, place] = [next[0], next[2]];
    const shape = resolved(next[1], anchors);
    if (shape.enum) continue;
    if (shape.anyOf) {
      // A value of a shape that names all its keys has none astray; else the first shape it has tells.
      let stray: Place | undefined;
      for (const each of shape.anyOf) {
        if (!fits(member, each, anchors)) continue;
        const found = strayPlace(member, each, anchors, place);
        if (found === undefined) {
          stray = undefined;
          break;
        }
        stray ??= found;
      }
      if (stray !== undefined) return stray;
      continue;
    }
    if (shape.type === 'array' && Array.isArray(member) && shape.items) {
      for (let i = member.length - 1; i >= 0; i -= 1) pending.push([member[i], shape.items, { up: place, step: `[${i}]` }]);
      continue;
    }
    if (shape.type !== 'object' || !isObject(member)) continue;
    const properties = shape.properties ?? {};
    const inner: [unknown, PageSchema, Place][] = [];
    for (const [key, each] of Object.entries(member)) {
      const property = Object.prototype.hasOwnProperty.call(properties, key) ? properties[key] : valuesOf(shape);
      if (property === undefined) {
        if (shape.additionalProperties === false && each !== undefined) {
          // Members before this key are told first.
          for (const [earlier, earlierShape, earlierPlace] of inner) {
            const found = strayPlace(earlier, earlierShape, anchors, earlierPlace);
            if (found !== undefined) return found;
          }
          return { up: place, step: `.${key}` };
        }
        continue;
      }
      if (each === undefined || each === null) continue;
      inner.push([each, property, { up: place, step: `.${key}` }]);
    }
    for (let i = inner.length - 1; i >= 0; i -= 1) pending.push(inner[i]);
  }
  return undefined;
}

/**
 * Where the value, which has the schema's shape, holds a key a closed record of the schema does not name
 * (".jobs[0].extra"), or null when it holds none.
 */
export function unnamedKey(value: unknown, schema: PageSchema, at = ''): string | null {
  const found = strayPlace(value, schema, anchorsOf(schema), at ? { up: null, step: at } : null);
  return found === undefined ? null : placeText(found);
}

const kindOf = (value: unknown): string => {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'a list';
  if (typeof value === 'object') return 'an object';
  if (typeof value === 'string') return `the text ${JSON.stringify(value)}`;
  return `${typeof value} ${String(value)}`;
};

/** What a union's shape is told by: the word its key of one word holds (kind "a"), else the keys it requires. */
function shapeName(schema: PageSchema, anchors: Anchors): string {
  const shape = resolved(schema, anchors);
  if (shape.$anchor !== undefined) return shape.$anchor;
  for (const [key, property] of Object.entries(shape.properties ?? {})) {
    if (property.enum?.length === 1) return `${key} ${JSON.stringify(property.enum[0])}`;
  }
  if (shape.type === 'object') return `an object with ${(shape.required ?? []).join(', ') || 'any keys'}`;
  return shape.anyOf ? 'a union' : (shape.type ?? 'any value');
}

/** How a value misses a shape: where and how, and whether it is a key the shape requires that is not there. */
interface Miss {
  readonly text: string;
  readonly lacksKey: boolean;
}

/**
 * How the value misses the schema's shape, told at the first member that does (".jobs[0] lacks id"); a
 * member that fits none of a union's shapes is told with each shape and how the member misses it. The walk
 * goes down one member at a time, so a miss at any depth is told without running out of stack; only a union
 * calls again for each of its shapes.
 */
function missOf(value: unknown, schema: PageSchema, anchors: Anchors, where: string): Miss {
  let [member, shape, at] = [value, resolved(schema, anchors), where];
  const miss = (text: string, lacksKey = false): Miss => ({ text, lacksKey });
  for (;;) {
    const here = at || 'the payload';
    if (shape.enum) return miss(`${here} is ${kindOf(member)}, not one of ${shape.enum.map((word) => JSON.stringify(word)).join(', ')}`);
    if (shape.anyOf) {
      const misses = shape.anyOf.map((each) => `${shapeName(each, anchors)} (${missOf(member, each, anchors, at).text})`);
      return miss(`${here} fits none of its shapes: ${misses.join('; ')}`);
    }
    let inner: [unknown, PageSchema, string] | undefined;
    if (shape.type === 'array' && Array.isArray(member)) {
      const items = shape.items ?? {};
      const index = member.findIndex((item) => !fits(item, items, anchors));
      if (index >= 0) inner = [member[index], items, `${at}[${index}]`];
    } else if (shape.type === 'object' && isObject(member)) {
      const required = shape.required ?? [];
      for (const [key, property] of Object.entries(shape.properties ?? {})) {
        const held = member[key];
        if (held === undefined || held === null) {
          if (required.includes(key)) return miss(`${here} lacks ${key}`, true);
        } else if (!fits(held, property, anchors)) {
          inner = [held, property, `${at}.${key}`];
          break;
        }
      }
      const values = valuesOf(shape);
      if (inner === undefined && values) {
        const missed = mapMembers(member, shape).find(([, each]) => !fits(each, values, anchors));
        if (missed) inner = [missed[1], values, `${at}.${missed[0]}`];
      }
    } else if (shape.type !== undefined && !fits(member, shape, anchors)) {
      return miss(`${here} is ${kindOf(member)}, not ${shape.type === 'array' ? 'a list' : shape.type === 'object' ? 'an object' : `a ${shape.type}`}`);
    }
    if (inner === undefined) return miss(`${here} has its shape`);
    [member, shape, at] = [inner[0], resolved(inner[1], anchors), inner[2]];
  }
}

/**
 * How the value misses the schema's shape (".kind fits none of its shapes: ..."), or null when it has it.
 */
export function missedShape(value: unknown, schema: PageSchema): string | null {
  const anchors = anchorsOf(schema);
  return fits(value, schema, anchors) ? null : missOf(value, schema, anchors, '').text;
}

/**
 * Why a payload that does not have its record's shape is a fault to tell rather than a payload of another
 * kind to pass over: it fits none of the shapes of a union (which names every payload its event carries),
 * or it is an object that lacks a key its record requires. Null for anything else (no object at all, a
 * member of another type), which reads as nothing.
 */
function misfit(value: unknown, schema: PageSchema, name: string, event: string | undefined): string | null {
  const miss = missOf(value, schema, anchorsOf(schema), '');
  if (schema.anyOf) {
    const payload = event === undefined ? `The core's ${name}` : `The core's "${event}" event`;
    return `${payload} has none of the shapes of its record ${name}: ${miss.text}`;
  }
  return isObject(value) && miss.lacksKey ? `The core's ${name} lacks a key its record requires: ${miss.text}` : null;
}

/**
 * The payload as its record, or null when it does not have the record's shape. Outside a production build a
 * payload of a union (the payload of `event`) that has none of its shapes throws, telling how it misses each,
 * and so does an object that lacks a key its record requires, at any depth; so does one with a key its
 * record does not name.
 */
export function readRecord<T>(value: unknown, schema: PageSchema, name = 'record', event?: string): T | null {
  if (!fitsSchema(value, schema)) {
    if (import.meta.env.MODE !== 'production') {
      const told = misfit(value, schema, name, event);
      if (told !== null) throw new Error(told);
    }
    return null;
  }
  // A payload with a key its record does not name throws everywhere but a production build, whose
  // bundle folds the test and holds no key check.
  if (import.meta.env.MODE !== 'production') {
    const stray = unnamedKey(value, schema);
    if (stray !== null) throw new Error(`The core's ${name} has a key its record does not name: ${stray.replace(/^\./, '')}`);
  }
  return value as T;
}
