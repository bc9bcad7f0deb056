// The page in Debian's headless Chromium, WebGL through SwiftShader, driven
// with real key and mouse events over the DevTools protocol:
//   - the page loads and draws with no console error, no failed request;
//   - 60 steps a second at most, never more than one per displayed frame,
//     also when the display runs faster than 60 Hz and after a stall or a
//     hidden tab (no catch-up);
//   - holding A for a second pours six particles a step, about 360;
//   - space shows the report in #report and each of its lines in the
//     console; the right button swirls with no context menu; a button let
//     go outside the canvas is released;
//   - the saved recording, replayed by the desktop's fluid2d-replay, prints
//     the page's report lines byte for byte, and without the right button's
//     lines the report after the swirl differs; the canvas's last frame is
//     the picture fluid2d-replay draws of the same state, pixel for pixel;
//   - the panel beside the canvas: paused, A held pours nothing; N pours one
//     step's six; its Step button steps; Restart gives the start scene's one
//     particle; P resumes; its figures follow, and the recording has it all;
//   - Escape stops the simulation and the page says so;
//   - steps slower than a frame: one step a displayed frame, no more.
// Figures that depend on the machine's load (the rate while A was held, the
// rate unthrottled) are checked only when the machine kept up, else noted.
//
// Usage: node page_test.js BUILD_DIR REPLAY [SHOT_DIR]
//   BUILD_DIR: the web build (index.html, fluid2d.js, fluid2d.wasm)
//   REPLAY: the desktop's fluid2d-replay
//   SHOT_DIR: where the screenshots go (default: BUILD_DIR/shots)
// puppeteer-core comes from NODE_PATH; CHROMIUM names the browser.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const zlib = require('zlib');
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.error('page_test.js: no puppeteer-core on NODE_PATH: scripts/cross.sh web installs it (npm ci of tests/web)');
  process.exit(2);
}
const {serve} = require('./serve.js');

const [buildDir, replay, shotArg] = process.argv.slice(2);
if (!buildDir || !replay || !fs.existsSync(path.join(buildDir, 'index.html'))) {
  console.error('usage: node page_test.js BUILD_DIR REPLAY [SHOT_DIR]');
  process.exit(2);
}
const shots = shotArg || path.join(buildDir, 'shots');
fs.mkdirSync(shots, {recursive: true});
const chromium = process.env.CHROMIUM || '/usr/lib/chromium/chromium';

// Root without a sandbox; WebGL on ANGLE's SwiftShader (software Vulkan);
// the page's layers composited in software, which halves the CPU a frame
// costs here (SwiftShader compositing held the page near 20 frames a
// second); nothing that reaches the network.
const flags = [
  '--no-sandbox',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-gpu-compositing',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-default-apps',
  '--disable-extensions',
  '--window-size=1400,900',
];

let failures = 0;
function check(ok, what, detail = '') {
  if (!ok) failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail !== '' ? ' (' + detail + ')' : ''}`);
}
const note = (text) => console.log(`     ${text}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function launch(extra = []) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fluid2d-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    pipe: true,
    userDataDir,
    args: [...flags, ...extra],
    defaultViewport: {width: 1400, height: 900},
    protocolTimeout: 60000,
  });
  return {browser, close: async () => {
    await browser.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  }};
}

// Every console line and every error of a page from its start.
function watch(page) {
  const log = {lines: [], program: [], errors: []};
  page.on('console', (m) => {
    log.lines.push(m.text());
    // The program's own lines (Chromium adds its GL driver's notes).
    if (/fluid2d\.js$/.test(m.location().url || '')) log.program.push(m.text());
    if (m.type() === 'error' || m.type() === 'warning') log.errors.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => log.errors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => log.errors.push('request failed: ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) log.errors.push(`HTTP ${r.status()}: ${r.url()}`); });
  return log;
}

const stats = (page) => page.evaluate(() => window.fluid2d.stats);

async function waitStats(page, pred, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const s = await stats(page);
    if (s && pred(s)) return s;
    if (Date.now() > end) throw new Error('the page did not get there: ' + JSON.stringify(s));
    await sleep(20);
  }
}

// Steps and frames a second over about `ms`, timed by the page's own clock
// at the frames that published the counts.
async function rates(page, ms) {
  const a = await stats(page);
  await sleep(ms);
  const b = await stats(page);
  const s = (b.at - a.at) / 1000;
  return {steps: (b.steps - a.steps) / s, frames: (b.frames - a.frames) / s, dsteps: b.steps - a.steps,
    dframes: b.frames - a.frames};
}

async function canvasShot(page, name) {
  const file = path.join(shots, name);
  await (await page.$('#canvas')).screenshot({path: file});
  return fs.readFileSync(file);
}

// The report lines fluid2d-replay prints for a script, CR LF ends removed.
function replayed(script) {
  const out = execFileSync(replay, [script], {encoding: 'latin1', maxBuffer: 1 << 26});
  return out.split('\r\n').slice(0, -1);
}

// The frames from `hold KEY` to `release KEY` in a recording.
function heldframes(recording, key) {
  let held = false;
  let frames = 0;
  for (const line of recording.split('\n')) {
    if (line === `hold ${key}`) held = true;
    if (line === `release ${key}`) break;
    const m = /^frames (\d+)$/.exec(line);
    if (held && m) frames += Number(m[1]);
  }
  return frames;
}

// The pixels of a PNG of 8-bit RGB or RGBA, not interlaced (what libpng
// writes here and what Chromium's screenshots are): {width, height, rgb}.
function readpng(file) {
  const data = fs.readFileSync(file);
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error(`${file}: not 8-bit RGB(A)`);
      channels = body[9] === 2 ? 3 : 4;
    }
    if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i++) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  return {width, height, rgb};
}

async function main() {
  const server = await serve(buildDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const t0 = Date.now();
  let b = await launch();
  note(`${await b.browser.version()}, puppeteer-core ${require('puppeteer-core/package.json').version}, node ${process.version}`);

  const page = await b.browser.newPage();
  const log = watch(page);
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'fluid2d-downloads-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});

  await page.goto(url, {waitUntil: 'load'});
  const first = await waitStats(page, (s) => s.steps > 0);
  const load = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
  note(`first frame ${first.firstFrameMs.toFixed(0)} ms after the navigation began (load event at ${load.toFixed(0)} ms)`);
  const renderer = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'none';
  });
  note(`WebGL: ${renderer}`);
  check(first.particles === 1, 'the page starts with the start scene\'s one particle', String(first.particles));

  // The pace on Chromium's 60 Hz frame clock.
  let r = await rates(page, 2000);
  note(`${r.steps.toFixed(1)} steps and ${r.frames.toFixed(1)} frames a second`);
  check(r.steps < 61.5 && r.dsteps <= r.dframes, 'at most 60 steps a second and one a frame', r.steps.toFixed(1));

  // A held for a second with the pointer over the canvas.
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + 512, box.y + 200);
  const before = await stats(page);
  const held = Date.now();
  await page.keyboard.down('a');
  await sleep(1000);
  await page.keyboard.up('a');
  const heldms = Date.now() - held;
  await sleep(100);
  const after = await stats(page);
  const poured = after.particles - before.particles;
  const holdrate = (after.steps - before.steps) / ((after.at - before.at) / 1000);

  // Space: the report.
  const linesbefore = log.program.length;
  await page.keyboard.press('Space');
  await page.waitForFunction(() => /Simulation Statistics/.test(document.getElementById('report').textContent),
    {timeout: 5000});
  await sleep(100);
  const report = (await page.$eval('#report', (e) => e.textContent)).split('\n').slice(0, -1);
  const logged = log.program.slice(linesbefore);
  note(`report: ${report.join(' / ')}`);
  const count = /misses for (\d+) particles/.exec(report.join('\n'));
  check(count && Number(count[1]) === (await stats(page)).particles, 'the report counts the particles',
    count ? count[1] : 'no count');
  check(report.length === 6 && report.every((l, i) => logged[i] === l), 'each report line went to the console');
  check(await page.evaluate(() => window.scrollY) === 0, 'space did not scroll the page');

  // The right button swirls, with no context menu.
  await page.evaluate(() => {
    window.menuprevented = null;
    document.addEventListener('contextmenu', (e) => { window.menuprevented = e.defaultPrevented; });
  });
  const still = await canvasShot(page, 'before-swirl.png');
  await page.mouse.move(box.x + 512, box.y + 600);
  await page.mouse.down({button: 'right'});
  await sleep(1000);
  await page.mouse.up({button: 'right'});
  check(await page.evaluate(() => window.menuprevented) === true, 'the right button opens no context menu');
  check(!still.equals(await canvasShot(page, 'after-swirl.png')), 'the picture changed under the swirl');
  await page.keyboard.press('Space');
  await sleep(200);

  // A left button let go outside the canvas.
  await page.mouse.move(box.x + 300, box.y + 300);
  await page.mouse.down({button: 'left'});
  await sleep(200);
  await page.mouse.move(box.x + box.width + 100, box.y + 100);
  await page.mouse.up({button: 'left'});
  await sleep(200);

  // The page's main thread held for 2 s: afterwards, no run of steps.
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 2000); });
  r = await rates(page, 1000);
  note(`after a 2 s stall: ${r.steps.toFixed(1)} steps and ${r.frames.toFixed(1)} frames a second`);
  check(r.steps < 62 && r.dsteps <= r.dframes, 'no catch-up steps after a stall', r.steps.toFixed(1));

  // Another tab in front for 2 s: the page is hidden and gets no frames.
  const other = await b.browser.newPage();
  await other.bringToFront();
  const h1 = await stats(page);
  const hidden = await page.evaluate(() => document.visibilityState);
  await sleep(2000);
  const h2 = await stats(page);
  await page.bringToFront();
  await other.close();
  r = await rates(page, 1000);
  note(`hidden for 2 s: ${h2.steps - h1.steps} steps then; shown again: ${r.steps.toFixed(1)} steps a second`);
  check(hidden === 'hidden' && h2.steps - h1.steps <= 1, 'a hidden page takes no steps');
  check(r.steps < 62 && r.dsteps <= r.dframes, 'no catch-up steps when shown again', r.steps.toFixed(1));

  await page.screenshot({path: path.join(shots, 'page.png')});

  // The panel: pause, A held, a step by N and one by the button, a restart,
  // and P to resume.
  const panel = () => page.evaluate(() => window.fluid2d.panel);
  const shown = (id) => page.$eval('#' + id, (e) => e.textContent);
  check((await panel()).threads === 1 && await shown('panel-threads') === '1' &&
    Number((await shown('panel-fps')).replace(/,/g, '')) > 0, 'the panel shows one thread and the frames a second');
  await page.click('#pause');
  await page.waitForFunction(() => window.fluid2d.panel.paused, {timeout: 5000});
  await page.mouse.move(box.x + 512, box.y + 200);
  const p1 = await stats(page);
  await page.keyboard.down('a');
  await sleep(300);
  const p2 = await stats(page);
  await page.keyboard.press('n');
  await sleep(200);
  await page.keyboard.up('a');
  await sleep(100);
  const p3 = await stats(page);
  check(p2.steps - p1.steps >= 3 && p2.particles === p1.particles, 'paused, A held pours nothing',
    `${p2.particles - p1.particles} in ${p2.steps - p1.steps} frames`);
  check(p3.particles === p1.particles + 6, 'N while paused with A held pours one step\'s six',
    String(p3.particles - p1.particles));
  check(await shown('panel-particles') === `${p3.particles.toLocaleString('en')} (paused)`,
    'the panel\'s figures follow', await shown('panel-particles'));
  await page.click('#step');
  await sleep(100);
  await page.click('#restart');
  await waitStats(page, (s) => s.particles === 1, 5000);
  await page.waitForFunction(() => /^1 /.test(document.getElementById('panel-particles').textContent),
    {timeout: 5000});
  check(true, 'Restart gives the start scene\'s one particle, the panel says so');
  await page.keyboard.press('p');
  await page.waitForFunction(() => !window.fluid2d.panel.paused, {timeout: 5000});

  // The tools: a wall dragged with the Wall tool, a disc with the Disc tool,
  // then back to pull/swirl. The final picture below holds them too.
  await page.click('#tool-wall');
  await page.mouse.move(box.x + 200, box.y + 500);
  await page.mouse.down({button: 'left'});
  for (let x = 250; x <= 600; x += 50) {
    await page.mouse.move(box.x + x, box.y + 500 + (x - 200) / 10);
    await sleep(30);
  }
  await page.mouse.up({button: 'left'});
  await page.click('#tool-disc');
  await page.mouse.move(box.x + 800, box.y + 450);
  await page.mouse.down({button: 'left'});
  for (let x = 800; x <= 840; x += 10) {
    await page.mouse.move(box.x + x, box.y + 450);
    await sleep(30);
  }
  await page.mouse.up({button: 'left'});
  await page.click('#tool-pull');
  await sleep(200);
  check(await page.$eval('#tool-pull', (e) => e.getAttribute('aria-pressed')) === 'true', 'the tool chosen is shown');

  // Escape: the simulation stops and the page says so.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => /Stopped/.test(document.getElementById('status').textContent), {timeout: 5000});
  const e1 = await stats(page);
  await sleep(300);
  const e2 = await stats(page);
  check(e1.frames === e2.frames && e2.running === false, 'Escape stops the simulation');
  await canvasShot(page, 'stopped.png');
  note(`status: ${await page.$eval('#status', (e) => e.textContent)}`);

  // The recording, saved as a download after the stop.
  await page.click('#save');
  const file = path.join(downloads, 'fluid2d.rp');
  for (let i = 0; i < 200 && !fs.existsSync(file); i++) await sleep(50);
  const recording = fs.existsSync(file) ? fs.readFileSync(file, 'latin1') : '';
  check(/^recording 1\nstart\n/.test(recording) && /\nhit escape\n/.test(recording),
    'the page saves its recording', `${recording.length} bytes`);
  fs.copyFileSync(file, path.join(shots, 'fluid2d.rp'));

  const pourframes = heldframes(recording, 'a');
  note(`A held ${heldms} ms: ${poured} particles in ${pourframes} steps (${holdrate.toFixed(1)} steps a second)`);
  check(poured === 6 * pourframes, 'six particles a step while A is held', `${poured} in ${pourframes}`);
  if (holdrate >= 57) check(poured >= 330 && poured <= 390, 'holding A for a second pours about 360', String(poured));
  else note(`the machine gave ${holdrate.toFixed(1)} steps a second while A was held: "about 360" not checked`);
  check(/\nhold right\n/.test(recording) && /\nrelease left\n/.test(recording),
    'both buttons were seen, the left one released outside the canvas');
  check(/\npause\n(.*\n)*step\n(.*\n)*step\n(.*\n)*restart\n(.*\n)*resume\n/.test(recording),
    'the recording has the pause, both steps, the restart and the resume');
  // Each from where the pointer was in the first frame to see the button
  // down; the wall 8 pixels thick.
  const shapes = (recording.match(/^(wall|disc) .*/gm) || []);
  check(shapes.length === 2 && /^wall .* 0x1p\+3$/.test(shapes[0]) && /^disc /.test(shapes[1]),
    'the recording has the wall and the disc the tools drew', shapes.join('; '));

  // The desktop replays the recording to the page's report lines.
  const pagelines = log.program;
  const desktop = replayed(file);
  check(desktop.length === 12 && desktop.length === pagelines.length && desktop.every((l, i) => l === pagelines[i]),
    'fluid2d-replay prints the page\'s report lines from the recording', `${desktop.length} lines here, ${pagelines.length} in the page`);
  const noswirl = path.join(downloads, 'noswirl.rp');
  fs.writeFileSync(noswirl, recording.replace(/\nhold right\n/, '\n').replace(/\nrelease right\n/, '\n'));
  const without = replayed(noswirl);
  check(without.slice(0, 6).join('\n') === desktop.slice(0, 6).join('\n') &&
    without.slice(6).join('\n') !== desktop.slice(6).join('\n'), 'without the right button the later report differs');

  // The last frame on the canvas against the picture fluid2d-replay draws
  // of the same state: the recording up to the Escape, then `picture`.
  const upto = path.join(downloads, 'picture.rp');
  const picture = path.join(shots, 'replayed.png');
  fs.writeFileSync(upto, recording.slice(0, recording.indexOf('hit escape\n')) + `picture ${picture}\n`);
  replayed(upto);
  const canvas = readpng(path.join(shots, 'stopped.png'));
  const drawn = readpng(picture);
  let lit = 0, differ = 0;
  for (let i = 0; i < drawn.rgb.length; i += 3) {
    const a = drawn.rgb.subarray(i, i + 3), b = canvas.rgb.subarray(i, i + 3);
    if (a[0] || a[1] || a[2] || b[0] || b[1] || b[2]) lit++;
    if (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2]) differ++;
  }
  note(`the canvas against fluid2d-replay's picture: ${differ} of ${lit} lit pixels differ`);
  check(canvas.width === 1024 && canvas.height === 768 && lit > 0 && differ === 0,
    'the canvas shows the picture fluid2d-replay draws', `${differ} of ${lit}`);

  check(log.errors.length === 0, 'no console errors', log.errors.join('; '));
  await page.close();

  // Steps slower than a frame: 50,000 particles.
  const slow = await b.browser.newPage();
  const slowlog = watch(slow);
  await slow.goto(url + '?particles=50000', {waitUntil: 'load'});
  const s0 = await waitStats(slow, (s) => s.steps > 5, 60000);
  check(s0.particles === 50001, 'the page takes ?particles=50000', String(s0.particles));
  r = await rates(slow, 3000);
  note(`50,000 particles: ${r.steps.toFixed(1)} steps and ${r.frames.toFixed(1)} frames a second`);
  check(r.dsteps <= r.dframes, 'a slow step: one step a frame, no more');
  check(slowlog.errors.length === 0, 'no console errors (50,000 particles)', slowlog.errors.join('; '));
  await slow.close();
  await b.close();

  // A display faster than 60 Hz: Chromium without its frame-rate limit.
  b = await launch(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
  const fast = await b.browser.newPage();
  const fastlog = watch(fast);
  await fast.goto(url, {waitUntil: 'load'});
  await waitStats(fast, (s) => s.frames > 10);
  r = await rates(fast, 2000);
  note(`unthrottled: ${r.steps.toFixed(1)} steps and ${r.frames.toFixed(1)} frames a second`);
  check(r.steps < 61.5 && r.dsteps <= r.dframes, 'frames faster than 60 a second: still at most 60 steps');
  if (r.frames > 90 && os.loadavg()[0] < 1.5) check(r.steps > 57, 'and 60 steps a second', r.steps.toFixed(1));
  else note(`load ${os.loadavg()[0].toFixed(1)}: the lower bound on the rate not checked`);
  check(fastlog.errors.length === 0, 'no console errors (unthrottled)', fastlog.errors.join('; '));
  await b.close();

  server.close();
  fs.rmSync(downloads, {recursive: true, force: true});
  note(`screenshots in ${shots}; ${((Date.now() - t0) / 1000).toFixed(1)} s in all`);
  console.log(failures ? `${failures} checks failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error('page_test.js:', e && e.stack || e);
  process.exit(1);
});
