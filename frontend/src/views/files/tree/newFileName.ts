// The name "New File" proposes: "untitled" with the extension most of the project's source files
// have (a Python project gets "untitled.py"), else "untitled.txt".
import type { FileTreeNode } from '../../../workspace/types';

const SOURCE_EXTENSIONS = new Set([
  'c', 'cc', 'cpp', 'cs', 'css', 'dart', 'go', 'h', 'hpp', 'html', 'java', 'js', 'jsx', 'kt', 'lua', 'm', 'php',
  'py', 'rb', 'rs', 'scala', 'sh', 'sql', 'svelte', 'swift', 'ts', 'tsx', 'vue', 'zig',
]);

export function proposedNewFileName(tree: readonly FileTreeNode[] | null | undefined): string {
  const counts = new Map<string, number>();
  const visit = (nodes: readonly FileTreeNode[] | null | undefined) => {
    for (const node of nodes ?? []) {
      if (node.kind === 'directory') {
        visit(node.children);
        continue;
      }
      const dot = node.name.lastIndexOf('.');
      const extension = dot > 0 ? node.name.slice(dot + 1).toLowerCase() : '';
      if (SOURCE_EXTENSIONS.has(extension)) counts.set(extension, (counts.get(extension) ?? 0) + 1);
    }
  };
  visit(tree);
  let best = '';
  let most = 0;
  for (const [extension, count] of counts) {
    if (count > most || (count === most && extension < best)) {
      best = extension;
      most = count;
    }
  }
  return `untitled.${best || 'txt'}`;
}
