// Which files dropped from outside the page the tree takes: small text files.
export const MAX_UPLOAD_BYTES = 1_048_576;

const TEXT_EXTENSIONS = new Set(
  'bash c cc cfg cmake conf cpp cs css csv diff env go gradle graphql h hpp html ini java js json jsx kt kts less log md mdx mjs patch php py rb rs sass scss sh sql svg toml ts tsx txt xml yaml yml zsh'.split(' '),
);

export interface DroppedFileInfo {
  name: string;
  size: number;
  type: string;
}

export function isAcceptedUpload(file: DroppedFileInfo): boolean {
  if (!(file.size <= MAX_UPLOAD_BYTES)) return false;
  const type = (file.type ?? '').toLowerCase();
  if (type.startsWith('text/') || type === 'application/json' || type === 'application/xml') return true;
  const name = file.name ?? '';
  const dot = name.lastIndexOf('.');
  return dot >= 0 && TEXT_EXTENSIONS.has(name.slice(dot + 1).toLowerCase());
}

/** "1 file" / "n files" in the drop messages. */
export function filesWord(count: number): string {
  return count === 1 ? '1 file' : `${count} files`;
}

/** "1 item" / "n items". */
export function itemsWord(count: number): string {
  return count === 1 ? '1 item' : `${count} items`;
}

export const TREE_PATHS_TYPE = 'application/x-vantor-tree-paths';
export const TREE_PATH_TYPE = 'application/x-vantor-tree-path';
