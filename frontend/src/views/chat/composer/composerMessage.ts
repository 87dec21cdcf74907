// What the composer sends: which files it accepts, the attachments block the
// model reads, and the message built from the draft, the path chips, the
// files and dictation.

export const MAX_IMAGES = 4;
export const MAX_FILES = 12;
export const MAX_IMAGE_BYTES = 10485760;
export const MAX_TEXT_BYTES = 524288;

export interface ComposerImage {
  url: string;
  name: string;
  type: string;
}

export interface ComposerFile {
  name: string;
  content: string;
  type: string;
  size: number;
}

const IMAGE_EXTENSIONS = ['.png', '.jpg', '.jpeg', '.gif', '.webp', '.bmp', '.heic', '.heif', '.tif', '.tiff'];
const TEXT_EXTENSIONS = [
  '.js', '.jsx', '.ts', '.tsx', '.py', '.rb', '.go', '.rs', '.json', '.yaml', '.yml', '.toml', '.md', '.txt', '.css', '.html', '.xml', '.sh', '.bash',
  '.zsh', '.sql', '.env', '.gitignore', '.dockerfile', '.makefile', '.cmake', '.gradle', '.ini', '.cfg', '.conf', '.log', '.csv', '.tsv',
];
export const FILE_PICKER_ACCEPT = [
  'image/*', '.js', '.jsx', '.ts', '.tsx', '.py', '.rb', '.go', '.rs', '.json', '.yaml', '.yml', '.toml', '.md', '.txt', '.css', '.html', '.xml', '.sh',
  '.sql', '.env', '.gitignore', '.csv',
].join(',');

const lowerName = (name: string) => name.toLowerCase();

export function isImageFile(file: { name: string; type: string }): boolean {
  return file.type.startsWith('image/') || IMAGE_EXTENSIONS.some((extension) => lowerName(file.name).endsWith(extension));
}

export function isTextFile(file: { name: string; type: string }): boolean {
  if (file.type.startsWith('text/') || file.type.startsWith('application/json') || file.type.startsWith('application/xml')) return true;
  return TEXT_EXTENSIONS.some((extension) => lowerName(file.name).endsWith(extension));
}

/** How a dropped or pasted file is taken: as an image, as a text file, or not at all (other kinds and over-size files). */
export function acceptanceOf(file: { name: string; type: string; size: number }): 'image' | 'text' | null {
  if (isImageFile(file)) return file.size <= MAX_IMAGE_BYTES ? 'image' : null;
  if (isTextFile(file)) return file.size <= MAX_TEXT_BYTES ? 'text' : null;
  return null;
}

const LANGUAGES: Record<string, string> = {
  js: 'js', jsx: 'jsx', ts: 'ts', tsx: 'tsx', py: 'py', rb: 'rb', go: 'go', rs: 'rs', json: 'json', yaml: 'yaml', yml: 'yaml', toml: 'toml',
  md: 'md', txt: 'text', css: 'css', html: 'html', xml: 'xml', sh: 'sh', bash: 'bash', zsh: 'zsh', sql: 'sql', csv: 'csv', tsv: 'tsv',
};

export function languageOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot >= 0 ? (LANGUAGES[name.slice(dot + 1).toLowerCase()] ?? 'text') : 'text';
}

export function attachmentSlug(name: string): string {
  const slug = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .slice(0, 48);
  return slug || 'attachment';
}

/** The block the model reads for the attached files. */
export function attachmentsBlock(message: string, files: readonly ComposerFile[]): string {
  const lines = [
    message || 'User attached files for this task.',
    '',
    '# User-Attached Files',
    '',
    'The user pasted or attached these files in the chat. Each file is shown in full and wrapped in a block_id for this turn.',
    'Use these blocks as current user-provided context. Do not ask the user to paste them again.',
  ];
  let index = 0;
  for (const file of files) {
    if (!file.content) continue;
    index += 1;
    const name = file.name || `attachment-${index}.txt`;
    lines.push('', `## ${name}`, `block_id: user_attachment_${attachmentSlug(name)}_${index}`, `type: ${file.type || 'text/plain'}`, '', `\`\`\`${languageOf(name)}`, file.content, '```');
  }
  return lines.join('\n');
}

export const VOICE_PREFIX = '[audio transcription — read through typos for intent]';

export interface ComposedMessage {
  text: string;
  modelContent?: string;
  metadata?: { attachments: { name: string; type: string; size: number; lineCount: number }[]; attachmentDrafts: ComposerFile[] };
  attachedPaths?: string[];
  images?: { url: string; name: string }[];
}

/** The message of a send: chips as mentions before the text, the files' block and metadata, the dictation note, the images. */
export function composeMessage(input: { draft: string; chips: readonly string[]; files: readonly ComposerFile[]; images: readonly ComposerImage[]; voiceUsed: boolean }): ComposedMessage {
  const trimmed = input.draft.trim();
  let text = trimmed;
  const out: ComposedMessage = { text };
  if (input.chips.length > 0) {
    const mentions = input.chips.map((path) => `@${path}`).join(' ');
    text = trimmed ? `${mentions}\n${trimmed}` : mentions;
    out.attachedPaths = [...input.chips];
  }
  if (!text && input.voiceUsed) text = input.draft;
  let block: string | undefined;
  if (input.files.length > 0) {
    block = attachmentsBlock(text, input.files);
    out.metadata = {
      attachments: input.files.map((file) => ({ name: file.name, type: file.type, size: file.size, lineCount: file.content.split('\n').length })),
      attachmentDrafts: input.files.map((file) => ({ ...file })),
    };
    if (!text) text = `Attached ${input.files.length} file${input.files.length === 1 ? '' : 's'}.`;
  }
  if (input.voiceUsed) out.modelContent = `${VOICE_PREFIX} ${block ?? text}`;
  else if (block) out.modelContent = block;
  if (input.images.length > 0) out.images = input.images.map((image) => ({ url: image.url, name: image.name }));
  out.text = text;
  return out;
}

// Platform keys.

export type Platform = 'macos' | 'windows' | 'linux' | 'other';

export function platformOf(value: string | null | undefined): Platform {
  const name = (value ?? '').trim().toLowerCase();
  if (name === 'darwin' || name === 'macos' || name.startsWith('mac')) return 'macos';
  if (name === 'win32' || name === 'windows' || name.startsWith('win')) return 'windows';
  if (name.startsWith('linux')) return 'linux';
  return 'other';
}

/** The modifier for queueing and interjecting: ⌘ on macOS, Ctrl without ⌘ elsewhere. */
export function modifierHeld(event: { ctrlKey: boolean; metaKey: boolean }, platform: Platform): boolean {
  return platform === 'macos' ? event.metaKey : event.ctrlKey && !event.metaKey;
}

// Paths from the clipboard.

/** A pasted path relative to the open folder ("/" for the folder itself), compared exactly, then without case; outside it stays absolute. */
export function relativeToFolder(path: string, folder: string): string {
  const clean = path.replace(/\\/g, '/').replace(/\/+$/, '');
  const root = folder.replace(/\\/g, '/').replace(/\/+$/, '');
  if (!root) return clean;
  if (clean === root) return '/';
  if (clean.startsWith(`${root}/`)) return `/${clean.slice(root.length + 1)}`;
  if (clean.toLowerCase() === root.toLowerCase()) return '/';
  if (clean.toLowerCase().startsWith(`${root.toLowerCase()}/`)) return `/${clean.slice(root.length + 1)}`;
  return clean;
}
