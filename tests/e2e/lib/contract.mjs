// The pages' contract with the program (tests/contract/page_commands.json) and its checks: how
// the program reads a call's arguments and what it answers, and whether a value fits a shape.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const contract = JSON.parse(fs.readFileSync(path.join(here, '../../contract/page_commands.json'), 'utf8'));

const byName = new Map(contract.commands.map((c) => [c.name, c]));
const events = new Map(contract.events.map((e) => [e.name, e]));

export function command(name) {
  return byName.get(name) || null;
}

export function event(name) {
  return events.get(name) || null;
}

function fill(text, values) {
  return text.replace(/\{(\w+)\}/g, (m, k) => (k in values ? values[k] : m));
}

export function notFound(name) {
  return fill(contract.unknownCommand, { name });
}

export function argumentError(commandName, key, why) {
  return fill(contract.argumentError.format, { command: commandName, key, why });
}

const isI32 = (v) => typeof v === 'number' && Number.isInteger(v) && v >= -2147483648 && v <= 2147483647;

// The program's rejection for the first argument it cannot read, or null when all are readable.
// `rawArgs` is the JSON text the page sent, so that 1e3 or 2.0 are judged as written.
export function argumentRefusal(name, args, rawArgs) {
  const c = command(name);
  for (const { key, kind } of c.args) {
    const present = args !== null && typeof args === 'object' && Object.hasOwn(args, key);
    const v = present ? args[key] : undefined;
    const wrong = contract.argumentError.wrong[kind];
    const missing = contract.argumentError.missing;
    if (kind === 'string') {
      if (!present) return argumentError(name, key, missing);
      if (typeof v !== 'string') return argumentError(name, key, wrong);
    } else if (kind === 'boolean') {
      if (!present) return argumentError(name, key, missing);
      if (typeof v !== 'boolean') return argumentError(name, key, wrong);
    } else if (kind === 'optional string') {
      if (present && v !== null && typeof v !== 'string') return argumentError(name, key, wrong);
    } else if (kind === 'optional i32') {
      if (present && v !== null && (!isI32(v) || writtenAsFraction(rawArgs, key))) return argumentError(name, key, wrong);
    } else {
      throw new Error('unknown kind ' + kind);
    }
  }
  return null;
}

// Whether the member's number was written with a fraction part or an exponent.
function writtenAsFraction(rawArgs, key) {
  if (typeof rawArgs !== 'string') return false;
  const m = rawArgs.match(new RegExp('"' + key.replace(/[^\w]/g, '') + '"\\s*:\\s*(-?[0-9][0-9.eE+-]*)'));
  return !!m && /[.eE]/.test(m[1]);
}

// Whether `value` fits a shape: "string", "boolean", "integer", "null", "T[]", "A|B", "#Name",
// or an object of member shapes (exactly those members).
export function fits(value, shape) {
  if (shape !== null && typeof shape === 'object') {
    if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
    const keys = Object.keys(shape);
    if (Object.keys(value).length !== keys.length) return false;
    return keys.every((k) => Object.hasOwn(value, k) && fits(value[k], shape[k]));
  }
  if (shape.includes('|')) return shape.split('|').some((s) => fits(value, s));
  if (shape.startsWith('#')) return fits(value, contract.shapes[shape.slice(1)]);
  if (shape.endsWith('[]')) return Array.isArray(value) && value.every((v) => fits(v, shape.slice(0, -2)));
  switch (shape) {
    case 'string': return typeof value === 'string';
    case 'boolean': return typeof value === 'boolean';
    case 'integer': return Number.isInteger(value);
    case 'null': return value === null;
    default: throw new Error('unknown shape ' + shape);
  }
}

// Problems of one reply to a call of `name` with `args` (and their JSON text `raw`): the
// program's refusal of an unknown name or an unreadable argument must be the agreed text; a
// result must fit its shape; only a body that can fail may reject, with a bare text. Empty when
// the reply keeps to the contract.
export function replyProblems(name, args, raw, reply) {
  const c = command(name);
  // A command kept for one window refuses every other one before reading its arguments.
  if (c && c.onlyFrom && !reply.ok && reply.error === contract.onlyFromRefusal) return [];
  const expected = !c ? notFound(name) : argumentRefusal(name, args, raw);
  if (expected !== null) {
    return !reply.ok && reply.error === expected ? [] : [`${name}: expected the refusal ${JSON.stringify(expected)}, got ${JSON.stringify(reply)}`];
  }
  if (reply.ok) {
    return fits(reply.value, c.result) ? [] : [`${name} answered ${JSON.stringify(reply.value)}, not ${JSON.stringify(c.result)}`];
  }
  if (typeof reply.error !== 'string') return [`${name} was rejected with ${JSON.stringify(reply.error)}, not a text`];
  if (!c.rejects) return [`${name} never fails, yet was rejected with ${JSON.stringify(reply.error)}`];
  return [];
}
