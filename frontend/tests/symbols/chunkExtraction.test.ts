// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { DeclarationChunk } from '../../src/symbols/declarations';
import { grammarFile, nodeParseHost } from './nodeParser';

const host = nodeParseHost();
let nextId = 0;

async function chunksOf(filePath: string, code: string): Promise<DeclarationChunk[]> {
  const answer = (await host({ id: nextId++, type: 'parse', filePath, code })) as { chunks?: DeclarationChunk[]; error?: string };
  if (answer.error) throw new Error(answer.error);
  return answer.chunks ?? [];
}

/** [type, name, exported, parent] per chunk: the shape a table can hold. */
const outline = (chunks: DeclarationChunk[]) => chunks.map((c) => [c.type, c.name, c.exported, c.parent]);

const TYPESCRIPT = `import { readFile } from 'node:fs';
import type { Config } from './config';

export interface Options { depth: number }
export type Mode = 'a' | 'b';
enum Color { Red }

export abstract class Base {}
export class Walker extends Base {
  private depth = 0;
  walk(path: string): void {}
  static create() { return new Walker(); }
}

export function run(options: Options) {
  function inner() {}
  return inner;
}
export const start = async (mode: Mode) => run({ depth: 1 });
const count = 3, label = 'x';
let handler = function () {};
export default 42;
console.log(count);
if (count > 1) { function hidden() {} }
`;

const JAVASCRIPT = `const path = require('path');
import React, { useState } from 'react';

class Store {
  constructor() { this.items = []; }
  add(item) { this.items.push(item); }
}
export default class {}
function helper(a, b) { return a + b; }
var legacy = 1;
module.exports = { helper };
for (const x of [1]) {}
export { helper as util };
`;

const PYTHON = `import os
from typing import List

LIMIT = 10

class Repo:
    def __init__(self, root):
        self.root = root

    def files(self) -> List[str]:
        def walk():
            pass
        return []

def main():
    pass

if __name__ == '__main__':
    main()
`;

const RUST = `use std::fmt;
use std::io::{self, Read};

pub struct Point { x: i32 }

impl fmt::Display for Point {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { Ok(()) }
}

pub trait Shape {
    fn area(&self) -> f64;
    fn name(&self) -> String { String::new() }
}

pub fn distance(a: &Point) -> i32 { a.x }

mod tests {
    fn check() {}
}
`;

describe('declaration chunks by language', () => {
  it.each([
    [
      'src/walker.ts',
      TYPESCRIPT,
      [
        ['import', 'import block', false, undefined],
        ['variable', 'top_level_interface_declaration', true, undefined],
        ['variable', 'top_level_type_alias_declaration', true, undefined],
        ['variable', 'top_level_enum_declaration', false, undefined],
        // An abstract class is no class declaration to the walk, and its body holds nothing it reports.
        ['variable', 'default_export', true, undefined],
        ['class', 'Walker', true, undefined],
        ['nested_function', 'walk', undefined, 'Walker'],
        ['nested_function', 'create', undefined, 'Walker'],
        ['function', 'run', true, undefined],
        ['function', 'start', true, undefined],
        ['variable', 'count', false, undefined],
        ['variable', 'label', false, undefined],
        ['function', 'handler', false, undefined],
        ['variable', 'default_export', true, undefined],
        ['variable', 'top_level_expression_statement', false, undefined],
        ['variable', 'top_level_if_statement', false, undefined],
      ],
    ],
    [
      'web/store.jsx',
      JAVASCRIPT,
      [
        ['import', 'import block', false, undefined],
        ['variable', 'path', false, undefined],
        ['class', 'Store', false, undefined],
        ['nested_function', 'constructor', undefined, 'Store'],
        ['nested_function', 'add', undefined, 'Store'],
        ['class', '‹anonymous›', true, undefined],
        ['function', 'helper', false, undefined],
        ['variable', 'legacy', false, undefined],
        ['variable', 'top_level_expression_statement', false, undefined],
        ['variable', 'top_level_for_in_statement', false, undefined],
        ['variable', 'default_export', true, undefined],
      ],
    ],
    [
      'tools/repo.py',
      PYTHON,
      [
        ['import', 'import block', false, undefined],
        ['variable', 'top_level_expression_statement', false, undefined],
        ['class', 'Repo', false, undefined],
        ['nested_function', '__init__', undefined, 'Repo'],
        ['nested_function', 'files', undefined, 'Repo'],
        ['function', 'main', false, undefined],
        ['variable', 'top_level_if_statement', false, undefined],
      ],
    ],
    [
      'src/geometry.rs',
      RUST,
      [
        ['import', 'import block', false, undefined],
        ['class', 'Point', false, undefined],
        ['function', 'area', false, undefined],
        ['function', 'name', false, undefined],
        ['function', 'distance', false, undefined],
        ['function', 'check', false, undefined],
      ],
    ],
  ])('%s', async (path, code, expected) => {
    expect(outline(await chunksOf(path, code))).toEqual(expected);
  });

  it('gives every chunk the text of its range', async () => {
    for (const [path, code] of [['a.ts', TYPESCRIPT], ['a.js', JAVASCRIPT], ['a.py', PYTHON], ['a.rs', RUST]]) {
      for (const chunk of await chunksOf(path, code)) expect(code.slice(chunk.startByte, chunk.endByte)).toBe(chunk.text);
    }
  });
});

describe('edge cases', () => {
  it('reads the extension case-sensitively, and .jsx with the JavaScript grammar', async () => {
    await expect(chunksOf('src/App.JS', 'const a = 1;')).rejects.toThrow('Unsupported language: src/App.JS');
    expect(outline(await chunksOf('src/App.jsx', 'const App = () => <div />;'))).toEqual([['function', 'App', false, undefined]]);
  });

  it('takes a given language key over the path extension', async () => {
    const answer = await host({ id: nextId++, type: 'parse', filePath: 'notes.txt', code: 'def f():\n  pass\n', language: 'py' });
    expect(answer).toMatchObject({ filePath: 'notes.txt', chunks: [{ type: 'function', name: 'f' }] });
  });

  it('covers a default export of a bare number with one exported variable', async () => {
    expect(await chunksOf('a.js', 'export default 42;\n')).toEqual([
      { type: 'variable', name: 'default_export', exported: true, startByte: 0, endByte: 18, text: 'export default 42;' },
    ]);
  });

  it('makes an exported const arrow a function spanning the export statement', async () => {
    const code = '// head\nexport const load = async (id) => fetch(id);\n';
    const [chunk] = await chunksOf('a.ts', code);
    expect(chunk).toEqual({
      type: 'function',
      name: 'load',
      exported: true,
      startByte: 8,
      endByte: code.length - 1,
      text: 'export const load = async (id) => fetch(id);',
    });
  });

  it('gathers three import lines into one block placed first', async () => {
    const code = "const before = 1;\nimport a from 'a';\nimport { b } from 'b';\nimport * as c from 'c';\nconst after = 2;\n";
    const chunks = await chunksOf('a.ts', code);
    expect(chunks[0]).toEqual({
      type: 'import',
      name: 'import block',
      exported: false,
      startByte: code.indexOf('import'),
      endByte: code.indexOf("'c';") + 4,
      text: "import a from 'a';\nimport { b } from 'b';\nimport * as c from 'c';",
    });
    expect(chunks.filter((c) => c.type === 'import')).toHaveLength(1);
  });

  it('counts offsets in UTF-16 code units around text outside ASCII', async () => {
    const code = "const greeting = 'héllo 😀 世界';\nfunction after() {}\n";
    const chunks = await chunksOf('a.js', code);
    const after = chunks.find((c) => c.name === 'after')!;
    expect(after.startByte).toBe(code.indexOf('function after'));
    expect(after.endByte).toBe(code.indexOf('}') + 1);
    expect(code.slice(after.startByte, after.endByte)).toBe('function after() {}');
  });

  it('names Ruby classes, methods and top-level assignments', async () => {
    const code = "require 'json'\nclass Cart\n  def add(item); end\n  def self.empty; end\nend\ntotal = 0\nmodule Tools\n  def helper; end\nend\n";
    expect(outline(await chunksOf('cart.rb', code))).toEqual([
      ['class', 'Cart', false, undefined],
      ['nested_function', 'add', undefined, 'Cart'],
      ['variable', 'total', false, undefined],
      ['function', 'helper', false, undefined],
    ]);
  });

  it('reads Go imports, functions and declarations', async () => {
    const code = 'package main\n\nimport "fmt"\n\nvar verbose = false\nconst limit = 3\n\nfunc main() { fmt.Println(limit) }\n';
    expect(outline(await chunksOf('main.go', code))).toEqual([
      ['import', 'import block', false, undefined],
      ['variable', 'var verbose = false', false, undefined],
      ['variable', 'const limit = 3', false, undefined],
      ['function', 'main', false, undefined],
    ]);
  });

  it('walks a deeply nested file', async () => {
    const depth = 20000;
    const code = `mod m {\n  const X: i32 = ${'('.repeat(depth)}1${')'.repeat(depth)};\n  fn after() {}\n}\n`;
    expect(outline(await chunksOf('deep.rs', code))).toEqual([['function', 'after', false, undefined]]);
  });

  it('gives an empty file no chunks', async () => {
    expect(await chunksOf('empty.ts', '')).toEqual([]);
  });
});

describe('worker messages', () => {
  it('answers a batch in order, skipping unsupported files and carrying on past failures', async () => {
    const answer = await host({
      id: 7,
      type: 'parseBatch',
      files: [
        { filePath: 'a.py', code: 'x = 1\n' },
        { filePath: 'README.md', code: '# hi' },
        { filePath: 'b.go', code: 'package b\nfunc B() {}\n' },
      ],
    });
    expect(answer).toEqual({
      id: 7,
      results: [
        { filePath: 'a.py', chunks: [expect.objectContaining({ name: 'top_level_expression_statement' })] },
        { filePath: 'b.go', chunks: [expect.objectContaining({ type: 'function', name: 'B' })] },
      ],
    });
  });

  it('reports a file that fails inside a batch and goes on', async () => {
    const failing = nodeParseHost((grammar) => (grammar === 'rust' ? '/nonexistent/tree-sitter-rust.wasm' : grammarFile(grammar)));
    const answer = await failing({ id: 8, type: 'parseBatch', files: [{ filePath: 'a.rs', code: 'fn a() {}' }, { filePath: 'b.go', code: 'package b' }] });
    expect(answer).toEqual({ id: 8, results: [{ filePath: 'a.rs', error: expect.any(String) }, { filePath: 'b.go', chunks: [] }] });
  });

  it.each([
    [{ id: 3, type: 'index' }, { id: 3, error: 'Unknown message type: index' }],
    [{ id: 4, type: 'parse', filePath: 'Makefile', code: 'all:' }, { id: 4, error: 'Unsupported language: Makefile' }],
  ])('answers %j with its error', async (message, expected) => {
    expect(await host(message)).toEqual(expected);
  });
});

