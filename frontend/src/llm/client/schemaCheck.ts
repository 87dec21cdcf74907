// Checking a structured answer against its JSON schema (the subset the side calls use). Every
// message begins with the path of the value ("$", ".name", "[index]").

type Schema = Record<string, any>;

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

/** The problems of `value` under `schema`; empty when it matches. */
export function schemaErrors(value: unknown, schema: Schema, path = '$'): string[] {
  if (!isObject(schema)) return [];
  if (Array.isArray(schema.anyOf)) {
    const branches = schema.anyOf.map((branch: Schema) => schemaErrors(value, branch, path));
    if (!branches.some((errors: string[]) => errors.length === 0)) {
      return [`${path} does not match any allowed schema: ${branches.map((errors: string[]) => errors.join('; ')).join(' | ')}`];
    }
  }
  if (Array.isArray(schema.enum) && !schema.enum.some((option: unknown) => JSON.stringify(option) === JSON.stringify(value))) {
    return [`${path} is outside its enum`];
  }
  const type = schema.type;
  if (Array.isArray(type) || type === undefined) return [];
  switch (type) {
    case 'object': {
      if (!isObject(value)) return [`${path} must be an object`];
      const errors: string[] = [];
      const properties: Record<string, Schema> = isObject(schema.properties) ? (schema.properties as Record<string, Schema>) : {};
      for (const name of Array.isArray(schema.required) ? schema.required : []) {
        if (!Object.prototype.hasOwnProperty.call(value, name)) errors.push(`${path}.${name} is incomplete`);
      }
      if (schema.additionalProperties === false) {
        for (const name of Object.keys(value)) if (!Object.prototype.hasOwnProperty.call(properties, name)) errors.push(`${path}.${name} is not in the schema`);
      }
      for (const [name, sub] of Object.entries(properties)) {
        if (Object.prototype.hasOwnProperty.call(value, name)) errors.push(...schemaErrors(value[name], sub, `${path}.${name}`));
      }
      return errors;
    }
    case 'array': {
      if (!Array.isArray(value)) return [`${path} must be an array`];
      const errors: string[] = [];
      if (typeof schema.maxItems === 'number' && value.length > schema.maxItems) errors.push(`${path} exceeds maxItems`);
      if (typeof schema.minItems === 'number' && value.length < schema.minItems) errors.push(`${path} is below minItems`);
      if (isObject(schema.items)) value.forEach((item, index) => errors.push(...schemaErrors(item, schema.items as Schema, `${path}[${index}]`)));
      return errors;
    }
    case 'string': {
      if (typeof value !== 'string') return [`${path} must be a string`];
      if (typeof schema.minLength === 'number' && value.length < schema.minLength) return [`${path} is below minLength`];
      if (typeof schema.maxLength === 'number' && value.length > schema.maxLength) return [`${path} exceeds maxLength`];
      return [];
    }
    case 'boolean':
      return typeof value === 'boolean' ? [] : [`${path} must be a boolean`];
    case 'number':
      return typeof value === 'number' && Number.isFinite(value) ? [] : [`${path} must be a number`];
    case 'integer':
      return typeof value === 'number' && Number.isInteger(value) ? [] : [`${path} must be an integer`];
    default:
      return [];
  }
}
