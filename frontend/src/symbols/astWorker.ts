// The symbol index's parser worker ("ast-worker"): a module worker that
// answers "parse" and "parseBatch" messages with declaration chunks. Each
// message is handled as it arrives, so answers may come back in another order;
// the page matches them by id.
import runtimeWasm from 'web-tree-sitter/web-tree-sitter.wasm?url';

import { createParseHost } from './parseHost';
import { grammarFileOf } from './languages';

const answer = createParseHost({
  runtimeOptions: { locateFile: () => runtimeWasm },
  grammarInput: grammarFileOf,
});

const scope = self as unknown as { onmessage: ((event: MessageEvent) => void) | null; postMessage(message: unknown): void };

scope.onmessage = (event) => {
  void answer(event.data).then((reply) => scope.postMessage(reply));
};
