// The page's syntax highlighter: TextMate grammars run by the JavaScript
// regular-expression engine, one dark theme, grammars loaded only for the
// languages shown and at most once per page.
import type { HighlighterCore, LanguageRegistration } from 'shiki/core';

import { KNOWN_LANGUAGES, type LanguageId } from '../../../workspace/fileKinds';

export const THEME = 'github-dark-dimmed';

type GrammarModule = { default: LanguageRegistration[] };

const GRAMMARS: Record<(typeof KNOWN_LANGUAGES)[number], () => Promise<GrammarModule>> = {
  bash: () => import('@shikijs/langs/bash'),
  css: () => import('@shikijs/langs/css'),
  diff: () => import('@shikijs/langs/diff'),
  docker: () => import('@shikijs/langs/docker'),
  go: () => import('@shikijs/langs/go'),
  html: () => import('@shikijs/langs/html'),
  java: () => import('@shikijs/langs/java'),
  javascript: () => import('@shikijs/langs/javascript'),
  json: () => import('@shikijs/langs/json'),
  jsx: () => import('@shikijs/langs/jsx'),
  kotlin: () => import('@shikijs/langs/kotlin'),
  markdown: () => import('@shikijs/langs/markdown'),
  php: () => import('@shikijs/langs/php'),
  python: () => import('@shikijs/langs/python'),
  ruby: () => import('@shikijs/langs/ruby'),
  rust: () => import('@shikijs/langs/rust'),
  scss: () => import('@shikijs/langs/scss'),
  sql: () => import('@shikijs/langs/sql'),
  toml: () => import('@shikijs/langs/toml'),
  tsx: () => import('@shikijs/langs/tsx'),
  typescript: () => import('@shikijs/langs/typescript'),
  xml: () => import('@shikijs/langs/xml'),
  yaml: () => import('@shikijs/langs/yaml'),
};

/**
 * How long the tokenizer may spend on one line before it leaves the rest of the line plain (the
 * highlighter's own default): a guard against lines that take a grammar very long.
 */
const LINE_TIME_LIMIT_MS = 500;
/**
 * The same for the first text of a language: the grammar compiles its patterns while it tokenizes
 * that text, about a second of one-time work that would count against whichever line needs them
 * first, and cut it short on a slow or busy machine.
 */
const FIRST_TEXT_LINE_TIME_LIMIT_MS = 10_000;

let core: Promise<HighlighterCore> | null = null;
const grammars = new Map<string, Promise<void>>();
const tokenized = new Set<string>();

function highlighter(): Promise<HighlighterCore> {
  if (!core) {
    core = Promise.all([import('shiki/core'), import('shiki/engine/javascript'), import('@shikijs/themes/github-dark-dimmed')]).then(
      ([{ createHighlighterCore }, { createJavaScriptRegexEngine }, theme]) =>
        createHighlighterCore({ themes: [theme.default], langs: [], engine: createJavaScriptRegexEngine() }),
    );
  }
  return core;
}

function isKnown(id: string): id is (typeof KNOWN_LANGUAGES)[number] {
  return (KNOWN_LANGUAGES as readonly string[]).includes(id);
}

/** Loads a language's grammar once; a second request while it loads waits for the same load. */
function ensureLanguage(instance: HighlighterCore, id: (typeof KNOWN_LANGUAGES)[number]): Promise<void> {
  let pending = grammars.get(id);
  if (!pending) {
    pending = GRAMMARS[id]().then((module) => instance.loadLanguage(module.default));
    grammars.set(id, pending);
  }
  return pending;
}

/** One coloured run of a highlighted line. */
export interface HighlightToken {
  content: string;
  color?: string;
  fontStyle?: number;
}

export interface Highlighted {
  lines: HighlightToken[][];
  foreground: string;
  background: string;
}

/**
 * The text as lines of coloured runs, in the theme; rejects when the
 * highlighter or the grammar cannot load. (The page draws them as elements
 * with their colours set through the style object: the page's content
 * policy refuses style attributes written into markup.)
 */
export async function highlightToLines(text: string | null | undefined, languageId: LanguageId | string = 'text'): Promise<Highlighted> {
  const instance = await highlighter();
  let lang = 'text';
  if (isKnown(languageId)) {
    await ensureLanguage(instance, languageId);
    lang = languageId;
  }
  const tokenizeTimeLimit = tokenized.has(lang) ? LINE_TIME_LIMIT_MS : FIRST_TEXT_LINE_TIME_LIMIT_MS;
  if (text) tokenized.add(lang);
  const result = instance.codeToTokens(text ?? '', { lang, theme: THEME, tokenizeTimeLimit });
  return {
    lines: result.tokens.map((line) => line.map((token) => ({ content: token.content, color: token.color, fontStyle: token.fontStyle }))),
    foreground: result.fg ?? '',
    background: result.bg ?? '',
  };
}

/** How many grammar loads were started (for tests). */
export function startedGrammarLoads(): string[] {
  return Array.from(grammars.keys());
}
