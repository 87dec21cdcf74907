// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { signatureOf, importedSymbolsOf, importSourceOf } from '../../src/symbols/blockHeaders';
import type { Declaration, DeclarationChunk } from '../../src/symbols/declarations';
import {
  CLASS_BLOCK_NOTE,
  browserFileRecord,
  buildCodeFileRecord,
  buildFileIndexRecord,
  buildStyleFileRecord,
  buildTextFileRecord,
  sourceContentHash,
} from '../../src/symbols/fileRecords';
import { nodeParseHost } from './nodeParser';

const host = nodeParseHost();

async function declarationsOf(filePath: string, code: string): Promise<Declaration[]> {
  const answer = (await host({ id: 0, type: 'parse', filePath, code })) as { chunks: DeclarationChunk[] };
  return answer.chunks.map((c) => (c.type === 'nested_function' ? { ...c, fullName: `${c.parent}.${c.name}` } : c));
}

const APP = `import React, { useState } from 'react';
import * as path from 'path';

export const LIMIT = 3;

export function App(props) {
  return null;
}

const helper = (a, b) => a + b;

class Store {
  load() {}
}
`;

describe('the code record', () => {
  it('sorts a parsed file into its lanes and summarises it', async () => {
    const record = buildCodeFileRecord('src/App.jsx', APP, await declarationsOf('src/App.jsx', APP));
    expect(Object.keys(record)).toEqual([
      'kind', 'version', 'path', 'language', 'source_content_hash', 'source_byte_count', 'parse_status', 'edit_surface', 'line_count',
      'import_block', 'globals', 'functions', 'classes_or_type_blocks', 'full_file_chunks', 'top_level_side_effects',
      'unsupported_or_ambiguous_ranges', 'summary',
    ]);
    expect(record).toMatchObject({
      kind: 'vantor_workspace.file_mise_en_place',
      version: 1,
      language: 'javascriptreact',
      parse_status: 'parsed',
      edit_surface: 'semantic',
      line_count: 15,
      source_byte_count: APP.length,
    });
    expect(record.import_block).toMatchObject({
      lane: 'import_block',
      kind: 'import_block',
      name: 'import block',
      start_byte: 0,
      end_byte: APP.indexOf("'path';") + 7,
      start_line: 1,
      end_line: 2,
      imports: [{ kind: 'import_statement', name: 'react', source: 'react', imported_symbols: ['React', 'useState', '* as path'], start_line: 1, end_line: 2 }],
    });
    const lane = (entries: typeof record.globals) => entries.map((e) => [e.kind, e.name, e.start_line, e.end_line, e.signature_or_header, e.notes]);
    expect(lane(record.globals)).toEqual([['global', 'LIMIT', 4, 4, 'export const LIMIT = 3;', []]]);
    expect(lane(record.functions)).toEqual([
      ['function', 'App', 6, 8, 'export function App(props) {', []],
      ['function', 'helper', 10, 10, 'helper(a, b)', []],
      ['method', 'Store.load', 13, 13, 'load() {}', []],
    ]);
    expect(record.functions.map((e) => e.parent)).toEqual([null, null, 'Store']);
    expect(lane(record.classes_or_type_blocks)).toEqual([['class', 'Store', 12, 14, 'Store', [CLASS_BLOCK_NOTE]]]);
    expect(CLASS_BLOCK_NOTE).toContain('until Quorvex supports');
    expect(record.globals[0]).not.toHaveProperty('parent');
    expect(record.functions[0]).toMatchObject({ lane: 'functions', exported: true, total_lines: 15, text: 'export function App(props) {\n  return null;\n}' });
    expect(record.functions[0].id).toMatch(/^editable_block_id_[0-9a-z]{6}$/);
    expect(record.full_file_chunks).toEqual([
      expect.objectContaining({ name: 'full file', start_byte: 0, end_byte: APP.length, start_line: 1, end_line: 15, signature_or_header: 'L1-15', total_lines: 15, text: APP }),
    ]);
    expect(record.summary).toBe(
      [
        'File mise en place: src/App.jsx',
        'Language: javascriptreact; parse status: parsed; lines: 15',
        '',
        'Imports:',
        '- L1-2: react { React, useState, * as path }',
        '',
        'Globals:',
        '- L4-4: export const LIMIT = 3;',
        '',
        'Functions:',
        '- L6-8: export function App(props) {',
        '- L10-10: helper(a, b)',
        '- L13-13: load() {}',
        '',
        'Class/type blocks:',
        '- L12-14: Store (class)',
        '',
        'Full file chunks:',
        '- L1-15: ',
      ].join('\n'),
    );
  });

  it.each([
    ['src/empty.ts', '', { language: 'typescript', parse_status: 'no_declarations_detected', edit_surface: 'semantic', line_count: 0 }],
    ['src/blank.py', '\n\n', { language: 'python', parse_status: 'no_declarations_detected', edit_surface: 'semantic', line_count: 3 }],
    ['src/notes.ts', '// only a comment', { language: 'typescript', parse_status: 'no_declarations_detected', edit_surface: 'line_chunk', line_count: 1 }],
    ['src/empty.JS', '', { language: '', parse_status: 'unsupported_language', edit_surface: 'line_chunk', line_count: 0, import_block: null }],
  ])('%s without declarations', (path, text, expected) => {
    const record = buildCodeFileRecord(path, text, []);
    expect(record).toMatchObject(expected);
    if (record.import_block) expect(record.import_block).toMatchObject({ start_byte: null, start_line: null, text: '', imports: [] });
  });

  it('gives an empty file one full-file chunk named "empty file"', () => {
    const record = buildCodeFileRecord('src/empty.ts', '', []);
    expect(record.full_file_chunks).toEqual([
      {
        id: '', file_path: 'src/empty.ts', lane: 'full_file_chunks', kind: 'full_file_chunk', name: 'empty file', exported: false,
        start_byte: 0, end_byte: 0, start_line: 1, end_line: 1, text: '', signature_or_header: 'empty file', complete_file: true,
        total_lines: 0, next_start_line: null, notes: [],
      },
    ]);
    expect(buildCodeFileRecord('', '', []).full_file_chunks).toEqual([]);
    expect(buildCodeFileRecord('', '', []).summary.split('\n')[0]).toBe('File mise en place: (unknown file)');
  });

  it('joins a bare export to the exported declaration on its line and drops one that stands alone', () => {
    const text = 'export default function main() {}\nexport\n';
    const chunks: Declaration[] = [
      { type: 'variable', name: 'default_export', exported: true, startByte: 0, endByte: 14, text: 'export default' },
      { type: 'function', name: 'main', exported: true, startByte: 15, endByte: 33, text: 'function main() {}' },
      { type: 'variable', name: 'export', exported: true, startByte: 34, endByte: 40, text: 'export' },
      { type: 'function', name: 'broken', startByte: 5, endByte: 5, text: '' },
    ];
    const record = buildCodeFileRecord('src/main.ts', text, chunks);
    expect(record.globals).toEqual([]);
    expect(record.functions).toEqual([
      expect.objectContaining({ name: 'main', start_byte: 0, end_byte: 33, start_line: 1, text: 'export default function main() {}', signature_or_header: 'export default function main() {}' }),
    ]);
  });

  it('reads line ends as LF and counts bytes in UTF-8', () => {
    const record = buildCodeFileRecord('a.ts', 'const é = 1;\r\nconst b = 2;\r\n', [
      { type: 'variable', name: 'b', startByte: 13, endByte: 25, text: 'const b = 2;' },
    ]);
    expect(record).toMatchObject({ line_count: 3, source_byte_count: 29 });
    expect(record.globals[0]).toMatchObject({ start_line: 2, end_line: 2 });
  });

  it.each([
    ['', 'c_811c9dc5'],
    ['a', 'c_e40c292c'],
    ['foobar', 'c_bf9cf968'],
  ])('hashes %j as %s', (text, hash) => {
    expect(sourceContentHash(text)).toBe(hash);
  });
});

describe('block headers and imports', () => {
  it.each([
    ['', 'fallback', false, false, 'fallback'],
    ['export  const   x =\n 1', 'x', true, false, 'export const x ='],
    ['async function load(id,\n   options) {}', 'load', false, false, 'load(id, options)'],
    ['let pick = item => item.id;', 'pick', false, false, 'pick(item)'],
    ['const sum = async (a: number, b: number): number => a + b;', 'sum', false, false, 'sum(a: number, b: number)'],
    ['def area(self, scale=1):\n    return 0', 'area', false, false, 'area(self, scale=1)'],
    ['class Repo:\n    pass', 'Repo', false, false, 'Repo'],
    ['\n\n  import os\nimport sys', 'import block', false, true, 'import os'],
    [`value = ${'x'.repeat(300)}`, 'value', false, false, `value = ${'x'.repeat(172)}`],
  ])('%j reads as its header', (text, name, exported, isImport, expected) => {
    expect(signatureOf(text, name, { exported, isImport })).toBe(expected);
  });

  it.each([
    ["import React, { useState, useEffect as effect } from 'react';", 'react', ['React', 'useState', 'useEffect as effect']],
    ["import * as fs from \"node:fs\";", 'node:fs', ['* as fs']],
    ["import './styles.css';", './styles.css', []],
    ["const { join, join: again } = require('path');", 'path', ['join', 'join: again']],
    ['from typing import List, Dict', null, ['List']],
    ['use std::io::{self, Read};', null, ['self', 'Read']],
  ])('%s', (text, source, symbols) => {
    expect(importSourceOf(text)).toBe(source);
    expect(importedSymbolsOf(text)).toEqual(symbols);
  });
});

describe('style, text and plain records', () => {
  it.each([
    ['styles/site.scss', 'a { b: c }\n', 'vantor_workspace.style_file_mise_en_place', 'scss', 'line_chunk', 2, 'Style mise en place: styles/site.scss'],
    ['styles/BASE.CSS', '', 'vantor_workspace.style_file_mise_en_place', 'css', 'empty_file', 0, 'Style mise en place: styles/BASE.CSS'],
    ['docs/Guide.mdx', '# Guide', 'vantor_workspace.text_file_mise_en_place', 'markdown', 'line_chunk', 1, 'Text mise en place: docs/Guide.mdx'],
    ['config/app.yml', '  \n', 'vantor_workspace.text_file_mise_en_place', 'yaml', 'empty_file', 2, 'Text mise en place: config/app.yml'],
    ['LICENSE', 'MIT', 'vantor_workspace.text_file_mise_en_place', 'text', 'line_chunk', 1, 'Text mise en place: LICENSE'],
    ['deploy/site.toml', 'x = 1', 'vantor_workspace.text_file_mise_en_place', 'toml', 'line_chunk', 1, 'Text mise en place: deploy/site.toml'],
  ])('%s', (path, text, kind, language, status, lines, heading) => {
    const record = browserFileRecord(path, text, []);
    expect(record).toMatchObject({ kind, version: 1, path, language, parse_status: status, edit_surface: 'line_chunk', line_count: lines });
    expect(record).toMatchObject({ import_block: { lane: 'import_block', imports: [] }, globals: [], functions: [], classes_or_type_blocks: [], style_blocks: [] });
    expect('stylesheet_balanced' in record).toBe(kind.includes('style'));
    const chunkLine = lines === 0 ? '- L1-1: empty file' : `- L1-${lines}: L1-${lines}`;
    expect(record.summary).toBe([heading, `Language: ${language}; edit surface: line_chunk; lines: ${lines}`, '', 'File chunks:', chunkLine].join('\n'));
  });

  it('names unknown paths and lists no chunk without one', () => {
    expect(buildStyleFileRecord('', 'a{}').summary).toBe('Style mise en place: (unknown stylesheet)\nLanguage: css; edit surface: line_chunk; lines: 1\n\nFile chunks:\n- none');
    expect(buildTextFileRecord('', '').summary.split('\n')[0]).toBe('Text mise en place: (unknown text file)');
  });

  it.each([
    ['src/app.ts', 'vantor_workspace.file_mise_en_place'],
    ['src/App.JS', 'vantor_workspace.file_mise_en_place'],
    ['package-lock.json', 'vantor_workspace.file_mise_en_place'],
    ['assets/logo.png', 'vantor_workspace.file_mise_en_place'],
    ['package.json', 'vantor_workspace.text_file_mise_en_place'],
    ['Dockerfile', 'vantor_workspace.text_file_mise_en_place'],
    ['.env.example', 'vantor_workspace.text_file_mise_en_place'],
    ['theme/vars.less', 'vantor_workspace.style_file_mise_en_place'],
  ])('records %s as %s', (path, kind) => {
    expect(browserFileRecord(path, 'x', []).kind).toBe(kind);
  });

  it.each([
    ['src/main.rs', 'fn main() {}\n', { language: 'rust', parse_status: 'file', line_count: 2, source_byte_count: 13 }],
    ['notes/todo.txt', ' \n', { language: '', parse_status: 'empty_file', line_count: 2, source_byte_count: 2 }],
  ])('the plain record of %s', (path, text, expected) => {
    expect(buildFileIndexRecord(path, text)).toEqual({ kind: 'vantor_workspace.file_index', version: 2, path, edit_surface: 'line_chunk', summary: '', ...expected });
  });
});
