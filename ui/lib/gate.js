// One run at a time: a gate held by an action until it settles, for actions that a second press,
// or a second operation, must not start again while the first still waits for the server.

export function createGate() {
  let holder = null;
  return {
    // The name the holding run was given, or null when the gate is free.
    get holder() { return holder; },
    // Runs `fn` and holds the gate until it settles, whether it returns, refuses or throws. While
    // the gate is held, runs nothing and gives undefined.
    async run(fn, name = 'run') {
      if (holder !== null) return undefined;
      holder = name;
      try {
        return await fn();
      } finally {
        holder = null;
      }
    },
  };
}
