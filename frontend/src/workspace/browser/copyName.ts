// The name of a browser folder's working copy in the browser's private
// storage: readable, and distinct for folders whose names clean to the same text.

const NAME_LIMIT = 32;

/** A 31-multiplier hash of the UTF-16 units, kept as a 32-bit signed integer. */
function nameHash(name: string): number {
  let hash = 0;
  for (let i = 0; i < name.length; i += 1) hash = (Math.imul(hash, 31) + name.charCodeAt(i)) | 0;
  return hash;
}

export function workingCopyName(folderName: string): string {
  const cleaned = folderName.replace(/[^A-Za-z0-9_-]/g, '-').slice(0, NAME_LIMIT);
  return `vantor-${cleaned}-${Math.abs(nameHash(folderName)).toString(36)}`;
}
