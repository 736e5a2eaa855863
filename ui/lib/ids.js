// Identifiers of the library: local record ids, the device id, and server ids, which are taken
// only as safe integers so that nothing else can travel as one into markup or a request.

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

function randomBase36(count, random) {
  let out = '';
  for (let i = 0; i < count; i++) out += BASE36[Math.min(35, Math.floor(random() * 36))];
  return out;
}

// The time in milliseconds in base 36 followed by five random base-36 characters.
export function uid(now, random = Math.random) {
  return Math.floor(now).toString(36) + randomBase36(5, random);
}

// "pc_", the time in base 36 and six random base-36 characters.
export function newDeviceId(now, random = Math.random) {
  return 'pc_' + Math.floor(now).toString(36) + randomBase36(6, random);
}

// The server's id of a record as a positive safe integer, or null for anything else: a number
// with a fraction, beyond 2^53, negative or zero, or a text that is not plain decimal digits.
export function serverId(value) {
  if (typeof value === 'number') return Number.isSafeInteger(value) && value > 0 ? value : null;
  if (typeof value === 'string' && /^[1-9][0-9]{0,15}$/.test(value)) {
    const n = Number(value);
    return Number.isSafeInteger(n) ? n : null;
  }
  return null;
}

// Local ids of records that came from the server.
export function replyIdOf(value) {
  const id = serverId(value);
  return id === null ? null : 'srv_' + id;
}

export function categoryIdOf(value) {
  const id = serverId(value);
  return id === null ? null : 'cat_' + id;
}
