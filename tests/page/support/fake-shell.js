'use strict';
// A stand-in for the host's global bridge object `__SHELL__`, for page tests.
// It records every command the page invokes, with its arguments, and answers
// as the test says: a value, a function of the arguments (which may throw, to
// reject), or a promise the test settles itself (to hold a command open).
//
//   const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
//   const page = await loadPage({ shell: shell.bridge });
//   shell.calls            [{ name, args, withArgs }] in invocation order
//   shell.names()          just the command names
//   shell.answer(name, a)  change an answer later
//   shell.windowCalls      ['getCurrentWindow', 'startDragging', 'close', ...]
//   rejectWith(text)       an answer that rejects with `text`
//   deferred()             { promise, resolve, reject } for held answers

const fs = require('node:fs');
const path = require('node:path');

const COMMANDS_DIR = path.resolve(__dirname, '..', '..', '..', 'host', 'commands');

// A text the host answers with, put together from its pieces as the host
// does. Each text piece must stand as a string literal in the host's source
// file, so the fake cannot drift from what the host really sends.
function hostText(file, ...pieces) {
  const source = fs.readFileSync(path.join(COMMANDS_DIR, file), 'utf8');
  for (const piece of pieces) {
    if (typeof piece === 'string' && !source.includes(JSON.stringify(piece))) {
      throw new Error(`host/commands/${file} does not send ${JSON.stringify(piece)}`);
    }
  }
  return pieces.join('');
}

const DEFAULT_ANSWERS = {
  prevent_sleep: hostText('power.cpp', 'Schlafmodus für ', 720, ' Minuten deaktiviert'),
  wake_screen: hostText('power.cpp', 'Bildschirm aufgeweckt'),
  is_wake_helper_installed: false,
  get_wake_helper_status: { installed: false, next_wake: null },
  install_wake_helper: hostText('helper_install.cpp', 'Wake Helper erfolgreich installiert.\n'),
  uninstall_wake_helper: hostText('helper_install.cpp', 'Wake Helper erfolgreich deinstalliert.'),
  update_wake_schedule: hostText('schedule_commands.cpp', 'Wake-Schedule deaktiviert'),
};

function rejectWith(error) {
  return () => { throw error; };
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

// Copies the page's argument record into this realm, so tests can compare
// it with deepStrictEqual.
function copyArgs(args) {
  return args === undefined ? undefined : JSON.parse(JSON.stringify(args));
}

function settle(answer, args) {
  if (typeof answer === 'function') {
    try {
      return Promise.resolve(answer(args));
    } catch (error) {
      return Promise.reject(error);
    }
  }
  return Promise.resolve(answer);
}

function createFakeShell(options = {}) {
  const answers = Object.assign({}, DEFAULT_ANSWERS, options.answers);
  const windowAnswers = Object.assign({ startDragging: null, close: null }, options.windowAnswers);
  const calls = [];
  const windowCalls = [];

  const bridge = {
    core: {
      invoke(name, args) {
        calls.push({ name, args: copyArgs(args), withArgs: arguments.length > 1 });
        if (!Object.prototype.hasOwnProperty.call(answers, name)) {
          return Promise.reject(`unknown command: ${name}`);
        }
        return settle(answers[name], args);
      },
    },
    window: {
      getCurrentWindow() {
        windowCalls.push('getCurrentWindow');
        return {
          startDragging() {
            windowCalls.push('startDragging');
            return settle(windowAnswers.startDragging);
          },
          close() {
            windowCalls.push('close');
            return settle(windowAnswers.close);
          },
        };
      },
    },
  };

  return {
    bridge,
    calls,
    windowCalls,
    names() {
      return calls.map((call) => call.name);
    },
    callsOf(name) {
      return calls.filter((call) => call.name === name);
    },
    answer(name, value) {
      answers[name] = value;
    },
    answerWindow(name, value) {
      windowAnswers[name] = value;
    },
    clear() {
      calls.length = 0;
      windowCalls.length = 0;
    },
  };
}

module.exports = { createFakeShell, rejectWith, deferred, DEFAULT_ANSWERS };
