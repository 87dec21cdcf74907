// The steps a person takes with the desk's side chats: make one from the rail's "Add chat" menu and
// chat in it, and read which float over the desk, which sit in the rail and under which folder.
import type { RunningApp } from './app';
import { clickCss, clickText } from './roduzazedSteps';
import { textReply, type ScriptedProvider } from './scriptedProvider';
import { waitFor } from './webdriver';

const js = <T>(app: RunningApp, script: string, ...args: unknown[]) => app.session.execute<T>(script, ...args);

/** The chat ids of the side-chat panels floating over the desk. */
export const floatingSideChats = (app: RunningApp) =>
  js<string[]>(app, `return [...document.querySelectorAll('[data-testid=side-chat-float]')].map((p) => p.dataset.roomId);`);

/** The chat ids of the rail's tabs. */
export const railTabs = (app: RunningApp) => js<string[]>(app, `return [...document.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId);`);

/** The rail's folder groups: each one's label and its tabs' chat ids. */
export const railGroups = (app: RunningApp) =>
  js<{ label: string; rooms: string[] }[]>(
    app,
    `return [...document.querySelectorAll('.dock-bucket')].map((b) => ({ label: b.querySelector('.dock-bucket-label')?.textContent ?? '', rooms: [...b.querySelectorAll('.dock-tab')].map((t) => t.dataset.roomId) }));`,
  );

/** The text a side chat's floating panel shows ('' while it does not float). */
export const sideChatPanelText = (app: RunningApp, room: string) =>
  js<string>(app, `return document.querySelector('[data-testid=side-chat-float][data-room-id="' + arguments[0] + '"]')?.innerText ?? '';`, room);

/** A new side chat from the rail's "Add chat" menu with one turn in it (the provider answers "Noted: ‹words›."); its id. */
export async function sideChatWithATurn(app: RunningApp, provider: ScriptedProvider, words: string): Promise<string> {
  const before = await floatingSideChats(app);
  await clickCss(app, '.dock-add');
  await clickText(app, '.dock-menu-item', 'New side chat');
  const room = await waitFor('a floating side chat', async () => (await floatingSideChats(app)).find((id) => !before.includes(id)), 20000);
  provider.enqueue(textReply(`Noted: ${words}.`));
  const box = await waitFor('its composer', () => app.session.find(`[data-testid=side-chat-float][data-room-id="${room}"] [data-testid=composer-input]`));
  await app.session.click(box);
  await app.session.type(box, `${words}\uE007`);
  await waitFor('the reply in the side chat', async () => (await sideChatPanelText(app, room)).includes(`Noted: ${words}.`), 30000);
  return room;
}
