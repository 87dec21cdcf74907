// Reading a model's structured answer: one JSON object at the start of the text, field by field.
// Text after the closing "}" is ignored; a text that ends inside the object gives the fields
// completed so far.

export class JsonReadError extends Error {}

const WHITE = /\s/;
const CLOSERS: Record<string, string> = { '{': '}', '[': ']' };

/** The end (exclusive) of the string starting at `start` (a quote), or -1 when it does not end. */
function stringEnd(text: string, start: number): number {
  for (let i = start + 1; i < text.length; i += 1) {
    if (text[i] === '\\') i += 1;
    else if (text[i] === '"') return i + 1;
  }
  return -1;
}

/** The end (exclusive) of the container starting at `start`, or -1 when it does not end. */
function containerEnd(text: string, start: number): number {
  const stack: string[] = [CLOSERS[text[start]]];
  for (let i = start + 1; i < text.length; i += 1) {
    const c = text[i];
    if (c === '"') {
      const end = stringEnd(text, i);
      if (end < 0) return -1;
      i = end - 1;
    } else if (c === '{' || c === '[') {
      stack.push(CLOSERS[c]);
    } else if (c === '}' || c === ']') {
      const expected = stack.pop();
      if (c !== expected) throw new JsonReadError(`mismatched JSON container; expected ${expected}`);
      if (stack.length === 0) return i + 1;
    }
  }
  return -1;
}

function parseValue(raw: string): unknown {
  try {
    return JSON.parse(raw);
  } catch {
    throw new JsonReadError('object field names and string values must use JSON quotes');
  }
}

export function readJsonObject(text: string): Record<string, unknown> {
  let i = 0;
  const skip = () => {
    while (i < text.length && WHITE.test(text[i])) i += 1;
  };
  skip();
  if (text[i] !== '{') throw new JsonReadError('response must begin with a JSON object');
  i += 1;
  const result: Record<string, unknown> = {};
  for (;;) {
    skip();
    if (i >= text.length) return result;
    if (text[i] === '}' && Object.keys(result).length === 0) return result;
    if (text[i] !== '"') throw new JsonReadError('object field names and string values must use JSON quotes');
    const nameEnd = stringEnd(text, i);
    if (nameEnd < 0) return result;
    const name = parseValue(text.slice(i, nameEnd)) as string;
    i = nameEnd;
    if (Object.prototype.hasOwnProperty.call(result, name)) throw new JsonReadError(`duplicate field ${JSON.stringify(name)}`);
    skip();
    if (i >= text.length) return result;
    if (text[i] !== ':') throw new JsonReadError(`field ${name} is missing ':'`);
    i += 1;
    skip();
    if (i >= text.length) return result;
    let value: unknown;
    const c = text[i];
    if (c === '"') {
      const end = stringEnd(text, i);
      if (end < 0) return result;
      value = parseValue(text.slice(i, end));
      i = end;
    } else if (c === '{' || c === '[') {
      const end = containerEnd(text, i);
      if (end < 0) return result;
      value = parseValue(text.slice(i, end));
      i = end;
    } else {
      let end = i;
      while (end < text.length && text[end] !== ',' && text[end] !== '}') end += 1;
      const bare = text.slice(i, end).trim();
      if (!bare) throw new JsonReadError('field has no JSON value');
      if (end >= text.length) return result;
      value = parseValue(bare);
      i = end;
    }
    result[name] = value;
    skip();
    if (i >= text.length) return result;
    if (text[i] === ',') {
      i += 1;
      continue;
    }
    if (text[i] === '}') return result;
    throw new JsonReadError(`field ${name} is not followed by ',' or '}'`);
  }
}
