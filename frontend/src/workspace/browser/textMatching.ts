// Name patterns and search expressions of the emulated commands: shell globs
// for `find -name`, and grep's basic expressions read as JavaScript ones.

function escapeRegex(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
}

/** A shell glob ("*", "?", "[...]") matched against a whole name. */
export function globToRegExp(glob: string, ignoreCase = false): RegExp {
  let source = '';
  for (let i = 0; i < glob.length; i += 1) {
    const c = glob[i];
    if (c === '*') source += '.*';
    else if (c === '?') source += '.';
    else if (c === '[') {
      const end = glob.indexOf(']', i + 2);
      if (end < 0) {
        source += '\\[';
        continue;
      }
      let body = glob.slice(i + 1, end);
      if (body.startsWith('!')) body = `^${body.slice(1)}`;
      source += `[${body.replace(/\\/g, '\\\\')}]`;
      i = end;
    } else if (c === '\\' && i + 1 < glob.length) {
      source += escapeRegex(glob[i + 1]);
      i += 1;
    } else source += escapeRegex(c);
  }
  return new RegExp(`^${source}$`, ignoreCase ? 'i' : '');
}

/** grep's basic syntax ("\|", "\(", "\+", ...) in the extended form JavaScript reads. */
export function basicToExtended(pattern: string): string {
  let out = '';
  for (let i = 0; i < pattern.length; i += 1) {
    const c = pattern[i];
    if (c === '\\' && i + 1 < pattern.length) {
      const next = pattern[i + 1];
      out += '|(){}+?'.includes(next) ? next : `\\${next}`;
      i += 1;
    } else if ('|(){}+?'.includes(c)) out += `\\${c}`;
    else out += c;
  }
  return out;
}

export interface SearchExpression {
  pattern: string;
  fixed: boolean;
  basic: boolean;
  ignoreCase: boolean;
  wholeWord: boolean;
}

/** The expression a search runs; an invalid one fails with the reason. */
export function searchRegExp(expression: SearchExpression): RegExp {
  let source = expression.fixed ? escapeRegex(expression.pattern) : expression.basic ? basicToExtended(expression.pattern) : expression.pattern;
  if (expression.wholeWord) source = `(?<![\\w])(?:${source})(?![\\w])`;
  try {
    return new RegExp(source, expression.ignoreCase ? 'i' : '');
  } catch (error) {
    throw new Error(`Invalid search pattern "${expression.pattern}": ${(error as Error).message}`);
  }
}
