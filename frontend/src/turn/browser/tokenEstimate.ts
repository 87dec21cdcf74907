// Request sizes in tokens: the o200k byte-pair encoding, loaded on first use;
// until it has loaded (or when it cannot), the text's length ÷ 3.5, rounded up.
interface Encoder {
  encode(text: string, allowedSpecial?: 'all' | string[], disallowedSpecial?: 'all' | string[]): number[];
}

let encoder: Encoder | null = null;
let loading: Promise<Encoder | null> | null = null;

export const roughTokens = (text: string) => Math.ceil(text.length / 3.5);

/** Starts loading the tokenizer once; resolves with it, or null when it is unavailable. */
export function loadTokenizer(): Promise<Encoder | null> {
  loading ??= Promise.all([import('js-tiktoken/lite'), import('js-tiktoken/ranks/o200k_base')]).then(
    ([lite, ranks]) => {
      encoder = new lite.Tiktoken(ranks.default);
      return encoder;
    },
    (error) => {
      console.warn('[browser-turn] tokenizer unavailable, estimating by length:', error);
      return null;
    },
  );
  return loading;
}

/** Tokens of a text with what is loaded now: never waits. */
export function estimateTokens(text: string): number {
  if (!text) return 0;
  if (!encoder) {
    void loadTokenizer();
    return roughTokens(text);
  }
  try {
    // Special-token text in a file is counted as plain text, not refused.
    return encoder.encode(text, [], []).length;
  } catch {
    return roughTokens(text);
  }
}
