// A static file server for the page, on 127.0.0.1 only.
//   node serve.js DIR [PORT]
// PORT 0 (the default) takes a free port; the address is printed as
// "serving DIR at http://127.0.0.1:PORT/". Also used as a module:
// serve(dir, {port, isolated}) resolves to the server.
// Isolated (the default), every response carries the two headers that make
// the page cross-origin isolated (its own opener, and nothing embedded from
// elsewhere without consent): there the browser lets it share memory with
// web workers, and the page steps the fluid on several threads.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.rp': 'text/plain; charset=utf-8',
};

const isolation = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

function serve(dir, {port = 0, isolated = true} = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let url;
    try {
      url = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch (e) {
      res.writeHead(400).end('bad request\n');
      return;
    }
    if (url.endsWith('/')) url += 'index.html';
    const file = path.join(root, path.normalize(url));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end('forbidden\n');
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
        ...(isolated ? isolation : {}),
      }).end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const args = process.argv.slice(2);
  if (args.length < 1 || args.length > 2 || !/^\d*$/.test(args[1] || '')) {
    console.error('usage: node serve.js DIR [PORT]');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(args[0], 'index.html'))) {
    console.error(`serve.js: ${args[0]}: no index.html there (build it first: bash scripts/cross.sh web)`);
    process.exit(2);
  }
  serve(args[0], {port: Number(args[1] || 0)}).then((server) => {
    console.log(`serving ${args[0]} at http://127.0.0.1:${server.address().port}/, cross-origin isolated ` +
      '(the step on threads; Ctrl-C stops)');
  }, (err) => {
    console.error(err.code === 'EADDRINUSE' ? `serve.js: port ${args[1]} is taken: give another` : `serve.js: ${err.message}`);
    process.exit(1);
  });
}
