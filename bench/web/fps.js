// The page's frames and steps a second in headless Chromium, by particle
// count (?particles=N), and its time to the first frame. SwiftShader draws
// WebGL in software on the processor, so the frame rate here is the
// machine's, not a graphics card's.
//   node fps.js BUILD_DIR [--views] [COUNT...]   (default: 5000 20000)
//   --views: each count in every view (?view=NAME), by turns
// puppeteer-core from NODE_PATH (build-web/npm/node_modules after
// scripts/cross.sh web); CHROMIUM names the browser.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const puppeteer = require('puppeteer-core');
const {serve} = require(path.join(__dirname, '../../tests/web/serve.js'));

const [dir, ...given] = process.argv.slice(2);
const everyview = given[0] === '--views';
const rest = everyview ? given.slice(1) : given;
const views = everyview ? ['squares', 'liquid', 'speed', 'density', 'pressure', 'neighbours'] : [null];
if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) {
  console.error('usage: node fps.js BUILD_DIR [--views] [COUNT...]');
  process.exit(2);
}
const counts = rest.length ? rest.map(Number) : [5000, 20000];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

(async () => {
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  for (const n of counts) for (const view of views) {
    // A fresh browser and profile each time, as page_test.js has them.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fluid2d-fps-'));
    const browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium', headless: true, pipe: true,
      userDataDir: profile, defaultViewport: {width: 1400, height: 900},
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-compositing',
        '--no-first-run', '--disable-background-networking', '--disable-component-update', '--window-size=1400,900'],
    });
    const page = await browser.newPage();
    await page.goto(`${url}?particles=${n}${view ? '&view=' + view : ''}`, {waitUntil: 'load'});
    await page.waitForFunction(() => window.fluid2d.stats && window.fluid2d.stats.steps > 0, {timeout: 60000});
    await sleep(2000);
    const a = await page.evaluate(() => window.fluid2d.stats);
    await sleep(5000);
    const b = await page.evaluate(() => window.fluid2d.stats);
    const s = (b.at - a.at) / 1000;
    console.log(`${b.particles} particles${view ? ', ' + view : ''}: ${((b.frames - a.frames) / s).toFixed(1)} frames and ` +
      `${((b.steps - a.steps) / s).toFixed(1)} steps a second; first frame ${a.firstFrameMs.toFixed(0)} ms ` +
      `after the navigation began; load ${os.loadavg()[0].toFixed(1)}`);
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  server.close();
})().catch((e) => {
  console.error('fps.js:', e && e.stack || e);
  process.exit(1);
});
