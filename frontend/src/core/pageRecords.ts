// The reader of the records the core writes for the page (pageRecords.generated.ts): a payload is taken in
// only when it has its record's shape, as the record's schema tells it. Keys the schema does not name are
// left as they are (a request's body carries the turn's ids beside its record); a key the record may leave
// out may be absent or null.

/** The part of a record's schema the reader goes by. */
export interface PageSchema {
  readonly type?: string;
  readonly enum?: readonly unknown[];
  readonly items?: PageSchema;
  readonly properties?: { readonly [key: string]: PageSchema };
  readonly required?: readonly string[];
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** Whether the value has the schema's shape. */
export function fitsSchema(value: unknown, schema: PageSchema): boolean {
  if (schema.enum) return schema.enum.includes(value);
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

/** The payload as its record, or null when it does not have the record's shape. */
export function readRecord<T>(value: unknown, schema: PageSchema): T | null {
  return fitsSchema(value, schema) ? (value as T) : null;
}
