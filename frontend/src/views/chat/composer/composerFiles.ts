// Files given to the composer (picked, pasted or dropped) read into images
// and text attachments: the same file once, unsupported kinds and unreadable
// files left out.
import { acceptanceOf, type ComposerFile, type ComposerImage } from './composerMessage';

function readAs(file: File, kind: 'image' | 'text'): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error);
    if (kind === 'image') reader.readAsDataURL(file);
    else reader.readAsText(file);
  });
}

export async function readComposerFiles(list: File[]): Promise<{ images: ComposerImage[]; files: ComposerFile[] }> {
  const seen = new Set<string>();
  const images: ComposerImage[] = [];
  const files: ComposerFile[] = [];
  for (const file of list) {
    const key = `${file.name}\u0000${file.size}\u0000${file.type}`;
    if (seen.has(key)) continue;
    seen.add(key);
    const kind = acceptanceOf(file);
    if (!kind) continue;
    try {
      const content = await readAs(file, kind);
      if (kind === 'image') images.push({ url: content, name: file.name || 'image', type: file.type || 'image/*' });
      else files.push({ name: file.name, content, type: file.type || 'text/plain', size: file.size });
    } catch {
      // An unreadable file is skipped.
    }
  }
  return { images, files };
}
