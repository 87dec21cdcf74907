// minisign keys and signatures made in the test, in the text form the
// updater reads: a key pair of the test's own signs update packages, so the
// app started with that public key (QUORVEX_UPDATE_PUBLIC_KEY) accepts them.
//
// Public key file:  "untrusted comment: ..." LF base64("Ed" || key id (8) || public key (32)) LF
// Signature file:   "untrusted comment: ..." LF base64("ED" || key id (8) || Ed25519(BLAKE2b-512(data)))
//                   LF "trusted comment: <text>" LF base64(Ed25519(signature || <text>)) LF
import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto';

export interface MinisignKey {
  /** 16 hexadecimal digits, as minisign shows the id (the 8 bytes read as a little-endian number). */
  keyIdText: string;
  /** base64 of the public key file's text: the form of the setting and of config/updater.pub. */
  publicKeyBase64: string;
  /** base64 of a signature file's text over `data`, the form a release manifest carries. */
  signBase64(data: Buffer, trustedComment?: string): string;
}

const keyIdTextOf = (id: Buffer) => Buffer.from(id).reverse().toString('hex').toUpperCase();

function rawPublicKey(publicKey: KeyObject): Buffer {
  const jwk = publicKey.export({ format: 'jwk' }) as { x?: string };
  return Buffer.from(jwk.x ?? '', 'base64url');
}

export function generateMinisignKey(): MinisignKey {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const keyId = randomBytes(8);
  const keyIdText = keyIdTextOf(keyId);
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, rawPublicKey(publicKey)]).toString('base64');
  const publicKeyFile = `untrusted comment: minisign public key ${keyIdText}\n${keyLine}\n`;
  return {
    keyIdText,
    publicKeyBase64: Buffer.from(publicKeyFile).toString('base64'),
    signBase64(data, trustedComment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:quorvex`) {
      const digest = createHash('blake2b512').update(data).digest();
      const signature = sign(null, digest, privateKey);
      const globalSignature = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), privateKey);
      const signatureLine = Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64');
      const file =
        `untrusted comment: signature from minisign secret key\n${signatureLine}\n` +
        `trusted comment: ${trustedComment}\n${globalSignature.toString('base64')}\n`;
      return Buffer.from(file).toString('base64');
    },
  };
}
