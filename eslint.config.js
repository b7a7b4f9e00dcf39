// Lints the scripts that run in a web view: the page's, the ones the program
// injects into every page (shell/gtk/injected, host/injected) and the
// end-to-end fixture page's; of every other JavaScript file only the layout
// is checked. (Test files hand whole functions to a browser to run, which
// a linter cannot tell from Node code, so they are left out.) The page's are
// plain browser scripts loaded in order by index.html: each one shares its
// top-level names with the scripts after it, so those names are declared as
// globals of the files that use them.
'use strict';

const js = require('@eslint/js');
const globals = require('globals');
const stylistic = require('@stylistic/eslint-plugin');

// What each page script defines for the ones loaded after it.
const pageDefines = {
  'page/storage.js': ['Storage'],
  'page/audio-player.js': ['AudioPlayer'],
  'page/alarm-manager.js': ['AlarmManager'],
};
// Names of later scripts that a script reaches only when called, after all have loaded.
const laterUses = {
  'page/audio-player.js': ['AlarmManager'],
};
const pageOrder = ['page/storage.js', 'page/audio-player.js', 'page/alarm-manager.js', 'page/app.js'];

const pageScript = (file, index) => ({
  files: [file],
  languageOptions: {
    sourceType: 'script',
    globals: {
      ...globals.browser,
      __SHELL__: 'readonly',
      // The store's own `Storage` takes the place of the browser's interface.
      Storage: 'off',
      ...Object.fromEntries(pageOrder.slice(0, index).flatMap((earlier) =>
        (pageDefines[earlier] || []).map((name) => [name, 'readonly']))),
      ...Object.fromEntries((laterUses[file] || []).map((name) => [name, 'readonly'])),
    },
  },
  rules: {
    // Top-level names are how the scripts reach each other; a failure caught
    // only to fall back to a default needs no name of its own to be used.
    'no-unused-vars': ['error', { vars: 'local', caughtErrors: 'none' }],
  },
});

// The scripts a web view runs: these are linted.
const webViewScripts = ['page/*.js', 'shell/gtk/injected/*.js', 'host/injected/*.js', 'tests/e2e/fixture/page/*.js'];

module.exports = [
  { ignores: ['build*/**', 'node_modules/**'] },
  // The layout of every JavaScript file (scripts/format.sh rewrites it so).
  {
    files: ['**/*.js'],
    plugins: { '@stylistic': stylistic },
    languageOptions: { sourceType: 'commonjs' },
    rules: {
      '@stylistic/indent': ['error', 2, { SwitchCase: 1 }],
      '@stylistic/no-tabs': 'error',
      '@stylistic/no-trailing-spaces': 'error',
      '@stylistic/eol-last': 'error',
      '@stylistic/semi': 'error',
      '@stylistic/quotes': ['error', 'single', { avoidEscape: true, allowTemplateLiterals: 'always' }],
    },
  },
  { files: webViewScripts, ...js.configs.recommended },
  ...pageOrder.map(pageScript),
  {
    // Each is a whole script of its own, run before the page's.
    files: ['shell/gtk/injected/*.js', 'host/injected/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
    rules: { 'no-unused-vars': ['error', { caughtErrors: 'none' }] },
  },
  {
    files: ['tests/e2e/fixture/page/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, __SHELL__: 'readonly' } },
  },
];
