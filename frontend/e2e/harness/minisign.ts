// minisign keys and signatures made in the test, in the text form the
// updater reads and byte for byte as minisign 0.11 writes them: a key pair of
// the test's own signs update packages, so the app started with that public
// key (QUORVEX_UPDATE_PUBLIC_KEY) accepts them.
//
// Public key file:  "untrusted comment: minisign public key <id>" LF base64("Ed" || key id (8) || public key (32)) LF
// Signature file:   "untrusted comment: signature from minisign secret key" LF
//                   base64("ED" || key id (8) || Ed25519(BLAKE2b-512(data)))
//                   LF "trusted comment: <text>" LF base64(Ed25519(signature || <text>)) LF
import { createHash, createPrivateKey, createPublicKey, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto';

export interface MinisignKey {
  /** The id as minisign shows it: the 8 bytes read as a little-endian number, in hexadecimal digits without leading zeros. */
  keyIdText: string;
  /** The public key file's text, as `minisign -G` writes it. */
  publicKeyFile: string;
  /** base64 of the public key file's text: the form of the setting and of config/updater.pub. */
  publicKeyBase64: string;
  /** A signature file's text over `data`, as `minisign -S -t <trustedComment>` writes it. */
  signatureFile(data: Buffer, trustedComment: string): string;
  /** base64 of a signature file's text over `data`, the form a release manifest carries. */
  signBase64(data: Buffer, trustedComment: string): string;
  /** base64 of a release package's signature: its trusted comment names the package's file and version, as the updater asks. */
  signRelease(data: Buffer, file: string, version: string): string;
}

const keyIdTextOf = (id: Buffer) => Buffer.from(id).reverse().toString('hex').toUpperCase().replace(/^0+(?=.)/, '');

function rawPublicKey(publicKey: KeyObject): Buffer {
  const jwk = publicKey.export({ format: 'jwk' }) as { x?: string };
  return Buffer.from(jwk.x ?? '', 'base64url');
}

function minisignKey(keyId: Buffer, publicKey: KeyObject, privateKey: KeyObject): MinisignKey {
  const keyIdText = keyIdTextOf(keyId);
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, rawPublicKey(publicKey)]).toString('base64');
  const publicKeyFile = `untrusted comment: minisign public key ${keyIdText}\n${keyLine}\n`;
  const signatureFile = (data: Buffer, trustedComment: string) => {
    const digest = createHash('blake2b512').update(data).digest();
    const signature = sign(null, digest, privateKey);
    const globalSignature = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), privateKey);
    const signatureLine = Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64');
    return (
      `untrusted comment: signature from minisign secret key\n${signatureLine}\n` +
      `trusted comment: ${trustedComment}\n${globalSignature.toString('base64')}\n`
    );
  };
  const signBase64 = (data: Buffer, trustedComment: string) => Buffer.from(signatureFile(data, trustedComment)).toString('base64');
  return {
    keyIdText,
    publicKeyFile,
    publicKeyBase64: Buffer.from(publicKeyFile).toString('base64'),
    signatureFile,
    signBase64,
    signRelease: (data, file, version) => signBase64(data, `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${file}\tversion:${version}`),
  };
}

export function generateMinisignKey(): MinisignKey {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  return minisignKey(randomBytes(8), publicKey, privateKey);
}

/**
 * The key of an unencrypted minisign secret key file (`minisign -G -W`): base64 of "Ed", no key
 * derivation, "B2", the unused salt and limits (48 bytes), the key id (8), the secret key (its
 * 32-byte seed, then the public key) and a checksum (32).
 */
export function minisignKeyFromSecretKeyFile(fileText: string): MinisignKey {
  const bytes = Buffer.from(fileText.split('\n')[1] ?? '', 'base64');
  if (bytes.length !== 158 || !bytes.subarray(0, 6).equals(Buffer.from('Ed\0\0B2', 'latin1'))) {
    throw new Error('not an unencrypted minisign secret key file');
  }
  const keyId = bytes.subarray(54, 62);
  const seed = bytes.subarray(62, 94);
  const publicKey = bytes.subarray(94, 126);
  const privateKey = createPrivateKey({
    key: { kty: 'OKP', crv: 'Ed25519', d: seed.toString('base64url'), x: publicKey.toString('base64url') },
    format: 'jwk',
  });
  return minisignKey(Buffer.from(keyId), createPublicKey(privateKey), privateKey);
}
