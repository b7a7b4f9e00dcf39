'use strict';
// The page as the tests of every tier see it: its folder, its scripts in the
// document's order, the document without them, and the content policy the
// app serves it with, read from the host's configuration.
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');
const PAGE_DIR = path.join(ROOT, 'page');

function indexHtml() {
  return fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
}

// The page's script files as index.html loads them, in order.
function pageScripts() {
  return [...indexHtml().matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
}

// The document with its script elements removed: the look alone, or a page
// whose scripts a test runs itself.
function indexWithoutScripts() {
  return indexHtml().replace(/<script\b[^>]*>[\s\S]*?<\/script>\s*/g, '');
}

// The configured policy: the adjacent string literals of kContentPolicy in
// host/config.cpp, joined as the compiler joins them.
function configuredPolicy() {
  const source = fs.readFileSync(path.join(ROOT, 'host', 'config.cpp'), 'utf8');
  const found = /kContentPolicy\s*=\s*((?:\s*"[^"]*")+)\s*;/.exec(source);
  if (!found) throw new Error('kContentPolicy not found in host/config.cpp');
  return [...found[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]).join('');
}

function scriptDigest(name) {
  const body = fs.readFileSync(path.join(PAGE_DIR, name));
  return `'sha256-${crypto.createHash('sha256').update(body).digest('base64')}'`;
}

// The policy as the app sends it with the document: the configured one with
// the digests of the page's script files added to script-src.
function servedPolicy() {
  const digests = pageScripts().map(scriptDigest).join(' ');
  return configuredPolicy().split(/;\s*/).map((directive) =>
    (directive.split(/\s+/)[0] === 'script-src' ? `${directive} ${digests}` : directive)).join('; ');
}

module.exports = { PAGE_DIR, pageScripts, indexWithoutScripts, configuredPolicy, servedPolicy };
