// The LLM settings a Roduzazed run from this window uses: the window's
// settings with the global model choice, and the request fields made of them.
import { accountIdToken } from '../../../llm/account';
import type { LlmSettings } from '../../../llm/types';
import { roduzazedLlmFields } from '../../../roduzazed/runActions';
import { chatSettings } from '../../../turn/turnSettings';

export const deskSettings = (): LlmSettings => chatSettings('');

/** The resolved LLM request fields of the window's settings. */
export async function deskLlmFields() {
  return roduzazedLlmFields(deskSettings(), { idToken: await accountIdToken() });
}
