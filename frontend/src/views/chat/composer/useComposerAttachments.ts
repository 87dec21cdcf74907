// The images and text files attached to the message being written, each list
// capped, with the reading of newly given files.
import { useCallback, useState } from 'react';

import { readComposerFiles } from './composerFiles';
import { MAX_FILES, MAX_IMAGES, type ComposerFile, type ComposerImage } from './composerMessage';

export function useComposerAttachments() {
  const [images, setImages] = useState<ComposerImage[]>([]);
  const [files, setFiles] = useState<ComposerFile[]>([]);

  /** Reads and attaches the files it accepts; answers how many it attached. */
  const addFiles = useCallback(async (list: File[]) => {
    const read = await readComposerFiles(list);
    if (read.images.length) setImages((current) => [...current, ...read.images].slice(0, MAX_IMAGES));
    if (read.files.length) setFiles((current) => [...current, ...read.files].slice(0, MAX_FILES));
    return read.images.length + read.files.length;
  }, []);

  const addImage = useCallback((image: ComposerImage) => setImages((current) => [...current, image].slice(0, MAX_IMAGES)), []);
  const removeImage = useCallback((index: number) => setImages((current) => current.filter((_, i) => i !== index)), []);
  const removeFile = useCallback((index: number) => setFiles((current) => current.filter((_, i) => i !== index)), []);

  return { images, files, setImages, setFiles, addFiles, addImage, removeImage, removeFile };
}
