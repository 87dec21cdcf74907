import { act } from 'react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { FeedbackForm } from '../../../src/views/shell/feedback/FeedbackForm';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { startMakerService, type MakerService } from '../../updates/makerService';

let service: MakerService;
let shell: ScriptedShell | null = null;

beforeAll(async () => {
  service = await startMakerService();
});
afterAll(() => service.close());

const page = testRoot({
  before() {
    service.requests.length = 0;
    service.feedback = { status: 200, body: { ok: true } };
    shell = installScriptedShell({ vantor_desktop_platform: () => 'linux' });
  },
  after() {
    shell?.uninstall();
    shell = null;
  },
});

const atService = () => Promise.resolve(service.base);
const $ = <T extends Element>(selector: string) => page.container.querySelector<T>(selector);
const buttonNamed = (text: string) => Array.from(page.container.querySelectorAll('button')).find((b) => b.textContent === text)!;

async function type(field: HTMLInputElement | HTMLTextAreaElement, value: string) {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(prototype, 'value')!.set!.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function render(element: JSX.Element) {
  await act(async () => {
    page.root.render(element);
    await settle();
  });
}

/** Lets the post reach the local service and its answer come back (the test's time-out ends a hang). */
async function untilSettled(done: () => boolean) {
  while (!done()) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
  }
}

describe('FeedbackForm', () => {
  it('sends only a long enough message with an empty or valid address, and sends anonymously', async () => {
    await render(<FeedbackForm embedded serviceBase={atService} />);
    const message = $<HTMLTextAreaElement>('textarea')!;
    const email = $<HTMLInputElement>('input')!;
    const send = buttonNamed('Send');
    expect(message.rows).toBe(5);
    expect($('.feedback-note')!.textContent).toBe("You're currently in anonymous mode. Add your email to get a reply.");

    await type(message, ' ab ');
    expect(send.disabled).toBe(true);
    expect($('.feedback-count')!.textContent).toBe('2/8000');
    await type(message, ' abc ');
    await type(email, 'me@example');
    expect(send.disabled).toBe(true);
    expect($('.feedback-note')!.textContent).toBe("That email doesn't look right. Fix it or leave it blank to stay anonymous.");
    await type(email, '');
    expect(send.disabled).toBe(false);

    await act(async () => send.click());
    await untilSettled(() => buttonNamed('Sent') !== undefined);
    expect(service.requests.map((request) => request.body)).toEqual([
      { kind: 'feedback', message: 'abc', email: '', diagnostics: { appVersion: '0.1.0', platform: 'linux', theme: 'unknown', origin: 'desktop' } },
    ]);
    expect(message.value).toBe('');
  });

  it('keeps the text and shows the service’s error when the post is refused', async () => {
    service.feedback = { status: 400, body: { error: 'Message rejected' } };
    await render(<FeedbackForm embedded serviceBase={atService} />);
    await type($<HTMLTextAreaElement>('textarea')!, 'It crashed');
    await act(async () => buttonNamed('Send').click());
    await untilSettled(() => $('.feedback-error') !== null);
    expect($('.feedback-error')!.textContent).toBe('Message rejected');
    expect($<HTMLTextAreaElement>('textarea')!.value).toBe('It crashed');
  });

  it('opens from the brand menu button, closes on Escape, and cannot send without a service address', async () => {
    await render(<FeedbackForm serviceBase={() => Promise.resolve(null)} />);
    const open = buttonNamed('Report Bug or Feedback');
    expect(open.title).toBe('Report a bug or send feedback');
    await act(async () => {
      open.click();
      await settle();
    });
    expect($<HTMLTextAreaElement>('textarea')!.rows).toBe(3);
    await type($<HTMLTextAreaElement>('textarea')!, 'Something odd');
    expect(buttonNamed('Send').disabled).toBe(true);
    expect(page.container.textContent).toContain("Feedback can't be sent: no web service address is set.");
    await act(async () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect($('textarea')).toBeNull();
  });

  it('in the brand menu, closes on Cancel once sent', async () => {
    await render(<FeedbackForm serviceBase={atService} />);
    await act(async () => {
      buttonNamed('Report Bug or Feedback').click();
      await settle();
    });
    await type($<HTMLTextAreaElement>('textarea')!, 'Works well');
    await act(async () => buttonNamed('Send').click());
    await untilSettled(() => buttonNamed('Sent') !== undefined);
    await act(async () => buttonNamed('Cancel').click());
    expect($('textarea')).toBeNull();
    expect(buttonNamed('Report Bug or Feedback')).toBeDefined();
  });
});
