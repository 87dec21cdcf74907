// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { providerErrorHeading, providerErrorText } from '../../src/llm/providerErrors';

describe('the words of a provider failure', () => {
  it.each<[string, unknown, string]>([
    [
      'a refused connection reads as one sentence, without the class or the client repeating itself',
      "vantor.provider_connect:Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
      'Could not reach the provider. Try again.',
    ],
    ['a time-out', 'vantor.provider_timeout:no response head within 30000 ms', 'The provider timed out. Try again.'],
    ['a broken body', 'vantor.provider_body:the response body was refused by its receiver', 'The connection dropped while reading the response. Try again.'],
    [
      'a whole reply that is not JSON was answered, not dropped',
      'vantor.provider_body:error decoding response body: expected value at line 1 column 1',
      'The provider answered with a reply that could not be read. Try again, or pick another model.',
    ],
    ['the client\'s own words for it', 'error decoding response body: EOF while parsing', 'The provider answered with a reply that could not be read. Try again, or pick another model.'],
    ['another client failure', 'vantor.provider_http:SSL peer certificate was not OK', 'The connection to the provider failed. Try again.'],
    ['the provider\'s own words stay as they are', 'Provider rejected the connection test (401): invalid key', 'Provider rejected the connection test (401): invalid key'],
    ['a class the page does not know loses its prefix', 'vantor.no_endpoints:OpenAI-compatible endpoint', 'OpenAI-compatible endpoint'],
    ['nothing said', '', 'Connection test failed.'],
    ['not a text', null, 'Connection test failed.'],
  ])('%s', (_name, raw, shown) => {
    expect(providerErrorText(raw, 'Connection test failed.')).toBe(shown);
  });
});

describe('the heading of a failed call', () => {
  it.each<[string, string, string]>([
    ['a server that says it is overloaded failed, it did not refuse', 'OpenAI-compatible endpoint error (500 Internal Server Error): {"error":{"message":"overloaded"}}', 'The provider\'s server failed'],
    ['a gateway in front of it failed', 'OpenRouter error (502 Bad Gateway): upstream', 'The provider\'s server failed'],
    ['a service that is down', 'OpenAI-compatible endpoint error (503 Service Unavailable): down for maintenance', 'The provider\'s server failed'],
    ['the page\'s own call to an overloaded server', 'overloaded; status 500', 'The provider\'s server failed'],
    ['the page\'s own call, the server naming its own code', 'overloaded; status 503; code server_error', 'The provider\'s server failed'],
    ['the page\'s own call refused', 'context too long; status 400', 'Provider refused this request'],
    ['a refusal whose code reads as a number', 'Nope; status 422; code 500', 'Provider refused this request'],
    ['a request it refused', 'OpenAI-compatible endpoint error (400 Bad Request): context too long', 'Provider refused this request'],
    ['a key it refused', 'OpenRouter error (401 Unauthorized): invalid key', 'Provider refused this request'],
    ['a refused connection', 'vantor.provider_connect:Failed to connect to 127.0.0.1 port 9', 'Nothing answered'],
    ['a malformed reply was answered, not cut off', 'vantor.provider_body:error decoding response body: expected value at line 1 column 1', 'The answer could not be read'],
    ['a body that broke off was cut off', 'vantor.provider_body:the response body was refused by its receiver', 'The answer was cut off'],
  ])('%s', (_name, raw, title) => {
    expect(providerErrorHeading(raw).title).toBe(title);
  });
});
