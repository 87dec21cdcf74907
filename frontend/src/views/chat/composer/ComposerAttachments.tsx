// The strip of what goes with the message: image thumbnails, text files and
// workspace path chips, each removable, and the caps when reached.
import { MAX_FILES, MAX_IMAGES, type ComposerFile, type ComposerImage } from './composerMessage';

export interface ComposerAttachmentsProps {
  images: readonly ComposerImage[];
  files: readonly ComposerFile[];
  chips: readonly string[];
  onRemoveImage(index: number): void;
  onRemoveFile(index: number): void;
  onRemoveChip(chip: string): void;
}

export function ComposerAttachments({ images, files, chips, onRemoveImage, onRemoveFile, onRemoveChip }: ComposerAttachmentsProps) {
  if (images.length === 0 && files.length === 0 && chips.length === 0) return null;
  return (
    <div className="composer-attachments" data-testid="composer-attachments">
      {images.map((image, index) => (
        <span key={`i${index}`} className="composer-thumb">
          <img src={image.url} alt={image.name} />
          <button type="button" title="Remove image" aria-label="Remove image" onClick={() => onRemoveImage(index)}>
            ✕
          </button>
        </span>
      ))}
      {files.map((file, index) => (
        <span key={`f${index}`} className="attachment-chip">
          {file.name}
          <button type="button" title="Remove file" aria-label="Remove file" onClick={() => onRemoveFile(index)}>
            ✕
          </button>
        </span>
      ))}
      {chips.map((chip) => (
        <span key={chip} className="attachment-chip attachment-path" title={chip}>
          {chip.split('/').filter(Boolean).pop() ?? chip}
          <button type="button" title="Remove" aria-label="Remove" onClick={() => onRemoveChip(chip)}>
            ✕
          </button>
        </span>
      ))}
      {images.length >= MAX_IMAGES && <span className="composer-cap">max 4 images</span>}
      {files.length >= MAX_FILES && <span className="composer-cap">max {MAX_FILES} files</span>}
    </div>
  );
}
