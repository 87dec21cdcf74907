// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  fenceKind,
  isKnownCommand,
  languageOfClass,
  normalizeShownCommand,
  openButtonTitle,
  PROSE_START_SET,
  runButtonTitle,
  scanCommands,
} from '../../../src/workspace/tools/chatCommands';

describe('commands in prose', () => {
  it.each([
    ['Now run npm install to get the packages.', ['npm install']],
    ['I will run npm test later', ['npm test']],
    ['npm frobnicate the thing', []],
    ['then npm run', []],
    ['Try npm run dev && npm test then open it', ['npm run dev && npm test']],
    ['cd src/app and look', ['cd src/app']],
    ['See https://x.dev for npm', []],
  ])('%j finds %j', (text, commands) => {
    expect(scanCommands(text, PROSE_START_SET).map((c) => c.command)).toEqual(commands);
  });
});

describe('known commands and fenced blocks', () => {
  it.each([
    ['git status', true],
    ['cargo build --release', true],
    ['cargo fly', false],
    ['docker compose up -d', true],
    ['docker banana', false],
    ['python3 app.py', true],
    ['$ npm run build', true],
    ['npm install &&', false],
    ['https://example.com', false],
    ['echo hi', false],
    ['npm install\nnpm test', false],
  ])('%j is a known command: %s', (text, known) => {
    expect(isKnownCommand(text)).toBe(known);
  });

  it.each([
    ['bash', '# just a comment', null],
    ['bash', 'ls -la', 'shell'],
    ['sh', 'echo one\necho two', 'shell'],
    ['powershell', ':: note', null],
    ['', 'npm run dev', 'shell'],
    ['text', 'hello there', null],
    ['ts', 'npm run dev', null],
    ['', 'https://example.com/docs', 'url'],
    ['bash', 'https://example.com', 'url'],
  ])('a %j block of %j is %j', (language, text, kind) => {
    expect(fenceKind(language, text)).toBe(kind);
  });

  it('reads the language from the class and normalises shown text', () => {
    expect(languageOfClass('hljs language-Bash')).toBe('bash');
    expect(languageOfClass('plain')).toBe('');
    expect(normalizeShownCommand('\uFEFF$ npm test\r\n> npm run build\r\n')).toBe('npm test\nnpm run build');
  });

  it.each([
    ['npm   run    dev', 'Run npm run dev'],
    ['', 'Run'],
    ['x'.repeat(42), `Run ${'x'.repeat(42)}`],
    ['x'.repeat(43), `Run ${'x'.repeat(41)}…`],
  ])('the Run title of %j is %j', (command, title) => {
    expect(runButtonTitle(command)).toBe(title);
  });

  it.each([
    ['https://example.com/', 'Open example.com'],
    ['http://localhost:5173/app', 'Open localhost:5173/app'],
    [`https://example.com/${'a'.repeat(40)}`, `Open ${`example.com/${'a'.repeat(40)}`.slice(0, 35)}…`],
    ['not a url', 'Open URL'],
  ])('the Open title of %j is %j', (address, title) => {
    expect(openButtonTitle(address)).toBe(title);
  });
});
