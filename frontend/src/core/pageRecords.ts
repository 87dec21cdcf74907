// The reader of the records the core writes for the page (pageRecords.generated.ts): a payload is taken in
// only when it has its record's shape, as the record's schema tells it; a key the record may leave out may be
// absent or null. A record that is the whole payload closes its keys (additionalProperties false): outside a
// production build a payload with a key it does not name throws, so a page test whose fixture strays from
// what the core writes, or a core that writes a key the page's types do not know, fails loudly. A record that
// is the head of a larger body (a request's body carries the turn's ids beside its record) leaves the rest
// open; a production page takes every payload of the record's shape and leaves other keys as they are.

/** The part of a record's schema the reader goes by. */
export interface PageSchema {
  readonly type?: string;
  readonly enum?: readonly unknown[];
  readonly items?: PageSchema;
  readonly properties?: { readonly [key: string]: PageSchema };
  readonly required?: readonly string[];
  readonly additionalProperties?: boolean;
  /** A value of one of these shapes. */
  readonly anyOf?: readonly PageSchema[];
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** Whether the value has the schema's shape. */
export function fitsSchema(value: unknown, schema: PageSchema): boolean {
  if (schema.enum) return schema.enum.includes(value);
  if (schema.anyOf) return schema.anyOf.some((shape) => fitsSchema(value, shape));
  switch (schema.type) {
    case 'string':
      return typeof value === 'string';
    case 'boolean':
      return typeof value === 'boolean';
    case 'integer':
      return Number.isInteger(value);
    case 'number':
      return typeof value === 'number' && Number.isFinite(value);
    case 'array':
      return Array.isArray(value) && (!schema.items || value.every((item) => fitsSchema(item, schema.items as PageSchema)));
    case 'object': {
      if (!isObject(value)) return false;
      const required = new Set(schema.required ?? []);
      for (const [key, property] of Object.entries(schema.properties ?? {})) {
        const member = value[key];
        if (member === undefined || member === null) {
          if (required.has(key)) return false;
        } else if (!fitsSchema(member, property)) {
          return false;
        }
      }
      return true;
    }
    default:
      return true;
  }
}

/**
 * Where the value, which has the schema's shape, holds a key a closed record of the schema does not name
 * (".jobs[0].extra"), or null when it holds none.
 */
export function unnamedKey(value: unknown, schema: PageSchema, at = ''): string | null {
  if (schema.enum) return null;
  if (schema.anyOf) {
    // A value of a shape that names all its keys has none astray; else the first shape it has tells.
    let stray: string | null = null;
    for (const shape of schema.anyOf) {
      if (!fitsSchema(value, shape)) continue;
      const found = unnamedKey(value, shape, at);
      if (found === null) return null;
      stray ??= found;
    }
    return stray;
  }
  if (schema.type === 'array' && Array.isArray(value) && schema.items) {
    for (let i = 0; i < value.length; i += 1) {
      const found = unnamedKey(value[i], schema.items, `${at}[${i}]`);
      if (found !== null) return found;
    }
    return null;
  }
  if (schema.type !== 'object' || !isObject(value)) return null;
  const properties = schema.properties ?? {};
  for (const [key, member] of Object.entries(value)) {
    const property = Object.prototype.hasOwnProperty.call(properties, key) ? properties[key] : undefined;
    if (property === undefined) {
      if (schema.additionalProperties === false && member !== undefined) return `${at}.${key}`;
      continue;
    }
    if (member === undefined || member === null) continue;
    const found = unnamedKey(member, property, `${at}.${key}`);
    if (found !== null) return found;
  }
  return null;
}

/** The payload as its record, or null when it does not have the record's shape. */
export function readRecord<T>(value: unknown, schema: PageSchema, name = 'record'): T | null {
  if (!fitsSchema(value, schema)) return null;
  // A payload with a key its record does not name throws everywhere but a production build, whose
  // bundle folds the test and holds no key check.
  if (import.meta.env.MODE !== 'production') {
    const stray = unnamedKey(value, schema);
    if (stray !== null) throw new Error(`The core's ${name} has a key its record does not name: ${stray.replace(/^\./, '')}`);
  }
  return value as T;
}
