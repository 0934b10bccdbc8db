// Base64 text of bytes, as the add commands take a thumbnail: the standard
// alphabet, padded, no line breaks.

// Bytes per String.fromCharCode call: its arguments go on the stack.
const CHUNK = 0x8000;

export function base64OfBytes(bytes) {
  let binary = '';
  for (let start = 0; start < bytes.length; start += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(start, start + CHUNK));
  }
  return btoa(binary);
}

export async function base64OfBlob(blob) {
  return base64OfBytes(new Uint8Array(await blob.arrayBuffer()));
}
