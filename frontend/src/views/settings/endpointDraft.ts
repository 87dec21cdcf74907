// The custom endpoint dialog's empty draft, kept apart from the dialog, which loads when first opened.
import type { CustomProviderEntry } from '../../llm/types';

export const emptyDraft = (apiKey = ''): CustomProviderEntry => ({ id: '', label: '', endpoint: '', modelsEndpoint: '', apiKey, model: '' });
