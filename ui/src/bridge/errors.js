// The one error type of every command call: the core's message, or the text of
// a request that never got an answer.
export class CoreError extends Error {
  constructor(message) {
    super(message);
    this.name = 'CoreError';
  }
}

export function toCoreError(reason) {
  if (reason instanceof CoreError) return reason;
  if (typeof reason === 'string') return new CoreError(reason);
  return new CoreError(reason instanceof Error ? reason.message : String(reason));
}
