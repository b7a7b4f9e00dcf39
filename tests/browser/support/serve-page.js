'use strict';
// Serves the page folder on 127.0.0.1 under the same Content-Security-Policy
// the app sends, so browser tests meet the same script and style limits as
// the real window. Script hashes are computed from the files as they are now.
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { PAGE_DIR, indexWithoutScripts, servedPolicy } = require('../../support/page-files.js');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.woff2': 'font/woff2',
};

// options.overrides: { 'index.html': '<html>…' } replaces a file's body, e.g.
// to serve the document without its scripts for pure style checks.
// Resolves to { url, policy, close() }; url ends with '/'.
function servePage(options = {}) {
  const overrides = options.overrides || {};
  const policy = servedPolicy();
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    if (name === '') name = 'index.html';
    const file = path.join(PAGE_DIR, name);
    if (!file.startsWith(PAGE_DIR + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    let body = overrides[name];
    if (body === undefined) {
      try {
        body = fs.readFileSync(file);
      } catch {
        res.writeHead(404).end();
        return;
      }
    }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
      'Content-Security-Policy': policy,
      'Cache-Control': 'no-store',
    });
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        policy,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

module.exports = { servePage, indexWithoutScripts, PAGE_DIR };
