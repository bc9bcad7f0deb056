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
//     particle; P resumes; its figures follow; the session saved before
//     the restart has the pause and the steps, the one saved at the end
//     begins at the restart and stands on its own;
//   - Escape stops the simulation and the page says so;
//   - the views from the page's menu: each on the canvas, the walls with
//     all but the squares, the liquid view of a pool one body where the
//     squares are hundreds, a coloured view's legend following the data;
//   - steps slower than a frame: one step a displayed frame, no more;
//   - served cross-origin isolated (as above) the page loads the build with
//     threads and steps on web workers; served without isolation, the
//     build without, on one thread: both, on 1, 2 and 4 threads, give the
//     desktop's report lines and picture for their recordings, and the
//     panel shows the count; ?threads=0 is refused on the status line; a
//     site without the build with threads still runs, on one thread;
//   - the layout at a laptop's 1366 x 668, the usual 1400 x 900 and a
//     narrow 800 x 600: the whole canvas in the window, 4:3, crisp (a whole
//     number of pixels to each of its own, or smaller than the window
//     needs), the side column beside it where there is room, nothing to
//     scroll; the pointer lands where it points on a scaled canvas;
//   - the status line and the figures say paused while paused, and
//     "1 particle".
//   - Copy link after pouring and stirring: the link in the address and a
//     field; the desktop's fluid2d-replay --link prints the page's report
//     lines; opened in a fresh page it plays to the same lines and hands
//     the fluid over, and that page's link carries both; a cut and an
//     altered link are refused on the status line with nothing loaded.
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
    if (/fluid2d(-threads)?\.js$/.test(m.location().url || '')) log.program.push(m.text());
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

// The connected regions (by edges) of pixels that are not black inside the
// box's walls, in a canvas's picture: {count, largest, lit}.
function regions(png) {
  const x0 = 3, y0 = 3, x1 = 997, y1 = 697, cols = x1 - x0, rows = y1 - y0;
  const seen = new Uint8Array(cols * rows);
  const lit = (x, y) => {
    const i = ((y0 + y) * png.width + x0 + x) * 3;
    return png.rgb[i] !== 0 || png.rgb[i + 1] !== 0 || png.rgb[i + 2] !== 0;
  };
  let count = 0, largest = 0, all = 0;
  for (let start = 0; start < cols * rows; start++) {
    if (seen[start] || !lit(start % cols, Math.floor(start / cols))) continue;
    count++;
    let size = 0;
    const todo = [start];
    seen[start] = 1;
    while (todo.length) {
      const at = todo.pop();
      size++;
      const x = at % cols, y = Math.floor(at / cols);
      for (const [nx, ny] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]]) {
        if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
        const next = ny * cols + nx;
        if (seen[next] || !lit(nx, ny)) continue;
        seen[next] = 1;
        todo.push(next);
      }
    }
    all += size;
    largest = Math.max(largest, size);
  }
  return {count, largest, lit: all};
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

// The recording the page saves, as a download into `dir`: its text.
async function saverecording(page, dir) {
  const file = path.join(dir, 'fluid2d.rp');
  fs.rmSync(file, {force: true});
  await page.click('#save');
  for (let i = 0; i < 200 && !fs.existsSync(file); i++) await sleep(50);
  return fs.existsSync(file) ? fs.readFileSync(file, 'latin1') : '';
}

// The canvas's last frame (a screenshot in `shot`) against the picture
// fluid2d-replay draws of the recording's state at its Escape: the pixels
// that differ and those lit in either.
function againstreplay(recording, dir, shot, name) {
  const upto = path.join(dir, name + '.rp');
  const picture = path.join(shots, name + '-replayed.png');
  fs.writeFileSync(upto, recording.slice(0, recording.indexOf('hit escape\n')) + `picture ${picture}\n`);
  replayed(upto);
  const canvas = readpng(shot);
  const drawn = readpng(picture);
  let lit = 0, differ = 0;
  for (let i = 0; i < drawn.rgb.length; i += 3) {
    const a = drawn.rgb.subarray(i, i + 3), b = canvas.rgb.subarray(i, i + 3);
    if (a[0] || a[1] || a[2] || b[0] || b[1] || b[2]) lit++;
    if (a[0] !== b[0] || a[1] !== b[1] || a[2] !== b[2]) differ++;
  }
  return {lit, differ, size: canvas.width === 1024 && canvas.height === 768};
}

// The default thread count the programs take for a browser's processors.
const defaultthreads = (page) =>
  page.evaluate(() => Math.min(8, Math.max(1, Math.floor(navigator.hardwareConcurrency / 2))));

// A short session of `particles` particles on a server with or without
// isolation, on `threads` threads (null: the default): A poured, a swirl,
// two reports, Escape; its recording replayed by the desktop gives the
// page's report lines and its last frame, bit for bit.
async function threadsession(browser, url, {isolated, threads, particles}, dir) {
  const name = `threads-${isolated ? 'isolated' : 'plain'}-${threads || 'default'}`;
  const page = await browser.newPage();
  const log = watch(page);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
  await page.goto(`${url}?particles=${particles}${threads ? '&threads=' + threads : ''}`, {waitUntil: 'load'});
  await waitStats(page, (s) => s.steps > 2, 60000);
  const loaded = await page.evaluate(() => ({isolated: window.crossOriginIsolated,
    scripts: [...document.scripts].map((e) => e.src.replace(/.*\//, '')).filter((e) => e)}));
  const want = isolated ? threads || await defaultthreads(page) : 1;
  const shown = await page.$eval('#panel-threads', (e) => e.textContent);
  check(loaded.isolated === isolated && loaded.scripts.includes(isolated ? 'fluid2d-threads.js' : 'fluid2d.js') &&
    (await page.evaluate(() => window.fluid2d.panel.threads)) === want && shown === String(want),
  `${name}: the page loads ${isolated ? 'the build with threads' : 'the build without threads'}, the panel shows ${want}`,
  `${loaded.scripts.join(' ')}; panel ${shown}`);
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + 300, box.y + 150);
  await page.keyboard.down('a');
  await sleep(400);
  await page.keyboard.up('a');
  await page.keyboard.press('Space');
  await page.mouse.move(box.x + 600, box.y + 500);
  await page.mouse.down({button: 'right'});
  await sleep(400);
  await page.mouse.up({button: 'right'});
  await page.keyboard.press('Space');
  await sleep(200);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => /Stopped/.test(document.getElementById('status').textContent), {timeout: 10000});
  await sleep(100);
  const shot = path.join(shots, name + '.png');
  await (await page.$('#canvas')).screenshot({path: shot});
  const recording = await saverecording(page, dir);
  const desktop = recording ? replayed(path.join(dir, 'fluid2d.rp')) : [];
  check(desktop.length === 12 && desktop.every((l, i) => l === log.program[i]),
    `${name}: fluid2d-replay prints the page's report lines from its recording`,
    `${desktop.length} lines here, ${log.program.length} in the page`);
  const c = recording ? againstreplay(recording, dir, shot, name) : {lit: 0, differ: -1, size: false};
  check(c.size && c.lit > 0 && c.differ === 0, `${name}: the canvas shows the picture fluid2d-replay draws`,
    `${c.differ} of ${c.lit}`);
  check(log.errors.length === 0, `${name}: no console errors`, log.errors.join('; '));
  await page.close();
}

// The report lines fluid2d-replay prints for a link, CR LF ends removed.
function replayedlink(link) {
  const out = execFileSync(replay, ['--link', link], {encoding: 'latin1', maxBuffer: 1 << 26});
  return out.split('\r\n').slice(0, -1);
}

// Pouring and stirring for `steps` steps: A held, the pointer going round
// a circle a step, the left button pulling for the first half, the right
// one swirling for the second.
async function stir(page, steps) {
  const box = await (await page.$('#canvas')).boundingBox();
  const at = (t) => [box.x + 512 + 150 * Math.cos(t / 300), box.y + 420 + 120 * Math.sin(t / 300)];
  await page.mouse.move(...at(0));
  await page.keyboard.down('a');
  const start = Date.now();
  const first = (await stats(page)).steps;
  let button = null;
  for (let n = 0; n < steps; n = (await stats(page)).steps - first) {
    const t = Date.now() - start;
    const want = n < steps / 2 ? 'left' : 'right';
    if (button !== want) {
      if (button) await page.mouse.up({button});
      await page.mouse.down({button: want});
      button = want;
    }
    await page.mouse.move(...at(t));
    await sleep(16);
  }
  await page.mouse.up({button});
  await page.keyboard.up('a');
}

// The script a link carries (checked by the runner, not here).
function linktext(link) {
  const data = link.slice(link.lastIndexOf('.') + 1);
  return zlib.inflateRawSync(Buffer.from(data, 'base64url')).toString('latin1');
}

// The link: a scene chosen in the menu, a source placed with the tool, the
// fluid stirred and reported, the link copied; the desktop's
// fluid2d-replay --link prints the page's report lines; opened in a fresh
// page it plays to the same report lines and hands the fluid over, whose
// link then carries both; cut or altered, it is refused with a message
// and nothing runs. The sizes of a stirred session's script and link: a
// minute of frames with FLUID_WEB_FULL=1, else five seconds'.
async function linksession(browser, url, dir) {
  const page = await browser.newPage();
  const log = watch(page);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
  await page.goto(url, {waitUntil: 'load'});
  await waitStats(page, (s) => s.steps > 2, 60000);
  // The dam break from the menu, then a source dragged out to the right.
  const menu = await page.$$eval('#scene option', (o) => o.map((e) => e.value));
  await page.select('#scene', 'dambreak');
  await page.waitForFunction(() => window.fluid2d.scene === 'dambreak', {timeout: 5000});
  const sceneparticles = (await waitStats(page, (s) => s.particles > 100)).particles;
  check(menu.length === 10 && menu.includes('start') &&
    /Dam break/.test(await page.$eval('#scene-about', (e) => e.textContent)),
  'the scene menu lists the ten scenes; the dam break chosen, with its description',
  `${menu.length}: ${sceneparticles} particles`);
  const box = await (await page.$('#canvas')).boundingBox();
  await page.click('#tool-source');
  await page.mouse.move(box.x + 700, box.y + 200);
  await page.mouse.down({button: 'left'});
  for (let x = 700; x >= 660; x -= 10) {
    await page.mouse.move(box.x + x, box.y + 200);
    await sleep(30);
  }
  await page.mouse.up({button: 'left'});
  // A wall under the source, and the honey preset.
  await page.click('#tool-wall');
  await page.mouse.move(box.x + 560, box.y + 320);
  await page.mouse.down({button: 'left'});
  for (let x = 560; x <= 720; x += 40) {
    await page.mouse.move(box.x + x, box.y + 320);
    await sleep(30);
  }
  await page.mouse.up({button: 'left'});
  await page.click('#preset-honey');
  await page.click('#tool-pull');
  const steps = process.env.FLUID_WEB_FULL === '1' ? 3600 : 300;
  const s0 = await stats(page);
  await stir(page, steps);
  const s1 = await stats(page);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => /Simulation Statistics/.test(document.getElementById('report').textContent),
    {timeout: 5000});
  await sleep(200);
  await page.click('#copy-link');
  await page.waitForFunction(() => !document.getElementById('link-message').hidden, {timeout: 10000});
  const link = await page.$eval('#link-field', (e) => e.value);
  const said = await page.$eval('#link-message', (e) => e.textContent);
  const fragment = link.slice(link.indexOf('#') + 1);
  const declared = /^v1\.(\d+)\./.exec(fragment);
  const frames = s1.steps - s0.steps;
  const script = link ? linktext(link) : '';
  // Kept from the change of scene on: the box as a script finds it, then
  // the scene's lines, the source, the wall, the preset's set lines. The
  // saved recording is the same script.
  check(/^recording 1\n(.*\n)*block \S+ \S+ 20 40 \S+\n(.*\n)*emit \S+ \S+ -\S+ (.*\n)*wall (.*\n)*set viscosity /.test(script) &&
    !/\n(start|reset)\n/.test(script), 'the link\'s script holds the scene from its choice on, the source, the wall and the preset',
  script.split('\n').filter((l) => /^(reset|block|emit|wall|set)/.test(l)).join('; '));
  // Taken a moment later: the same lines, and frames since.
  const saved = await saverecording(page, dir);
  check(script !== '' && saved.startsWith(script.replace(/frames \d+\n$/, '')),
    'Save the recording gives the script the link carries', `${saved.length} and ${script.length} bytes`);
  note(`${((s1.at - s0.at) / 1000).toFixed(0)} s of pouring and stirring (${frames} steps): a script of ` +
    `${declared ? Number(declared[1]).toLocaleString('en') : '?'} bytes, a link of ${link.length.toLocaleString('en')} characters` +
    ` (${fragment.length.toLocaleString('en')} in its fragment)`);
  check(link.startsWith(url + '#v1.') && /^Link copied|copy it from there/.test(said) &&
    (await page.evaluate(() => location.href)) === link, 'Copy link puts the session in the address\'s fragment', said);
  const desktop = link ? replayedlink(link) : [];
  check(desktop.length === 6 && desktop.every((l, i) => l === log.program[i]),
    'fluid2d-replay --link prints the page\'s report lines', `${desktop.length} lines here, ${log.program.length} in the page`);
  check(log.errors.length === 0, 'link: no console errors', log.errors.join('; '));
  await page.close();

  // Opened in a fresh page: played, then the user's.
  const fresh = await browser.newPage();
  const freshlog = watch(fresh);
  await fresh.goto(link, {waitUntil: 'load'});
  await fresh.waitForFunction(() => /^Playing the link/.test(document.getElementById('status').textContent),
    {timeout: 30000});
  await fresh.waitForFunction(() => !document.getElementById('copy-link').disabled, {timeout: steps * 100 + 30000});
  const handed = await stats(fresh);
  check(freshlog.program.length === desktop.length && desktop.every((l, i) => l === freshlog.program[i]),
    'the link opened in a fresh page plays to the same report lines', `${freshlog.program.length} lines`);
  check(/^Running/.test(await fresh.$eval('#status', (e) => e.textContent)) && handed.running,
    'then the fluid is the user\'s');
  await fresh.focus('#canvas');
  await fresh.keyboard.press('Space');
  for (let i = 0; i < 100 && freshlog.program.length < 12; i++) await sleep(50);
  await fresh.click('#copy-link');
  await fresh.waitForFunction(() => !document.getElementById('link-message').hidden, {timeout: 10000});
  const again = await fresh.$eval('#link-field', (e) => e.value);
  const both = again ? replayedlink(again) : [];
  check(freshlog.program.length === 12 && both.length === 12 && both.every((l, i) => l === freshlog.program[i]),
    'its own link carries the played session and what came after', `${both.length} lines, ${freshlog.program.length} in the page`);
  check(freshlog.errors.length === 0, 'link opened: no console errors', freshlog.errors.join('; '));
  await fresh.close();

  // Cut, or altered: a message, nothing loaded.
  const data = link.lastIndexOf('.') + 1;
  const flip = link[data + 10] === 'A' ? 'B' : 'A';
  for (const [name, bad, says] of [
    ['a cut', link.slice(0, link.length - 40), /the link is cut/],
    ['an altered', link.slice(0, data + 10) + flip + link.slice(data + 11), /the link is damaged or altered/],
  ]) {
    const refused = await browser.newPage();
    const refusedlog = watch(refused);
    await refused.goto(bad, {waitUntil: 'load'});
    await refused.waitForFunction(() => /cannot be opened/.test(document.getElementById('status').textContent),
      {timeout: 30000});
    await sleep(300);
    const status = await refused.$eval('#status', (e) => e.textContent);
    const st = await stats(refused);
    check(says.test(status) && st === null && refusedlog.program.length === 0 &&
      await refused.$eval('#copy-link', (e) => e.disabled), `${name} link is refused with a message, nothing loaded`, status);
    await refused.close();
  }
}

// The page's layout at a viewport: where the canvas and the side column
// are, the scale, whether anything scrolls.
async function layout(page, width, height) {
  await page.setViewport({width, height});
  await sleep(200);
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
    };
    return {canvas: box('canvas'), side: box('side'), ratio: window.devicePixelRatio, innerWidth, innerHeight,
      scrollWidth: document.scrollingElement.scrollWidth, scrollHeight: document.scrollingElement.scrollHeight,
      rendering: getComputedStyle(document.getElementById('canvas')).imageRendering};
  });
}

async function main() {
  const server = await serve(buildDir);
  const plain = await serve(buildDir, {isolated: false});
  const url = `http://127.0.0.1:${server.address().port}/`;
  const plainurl = `http://127.0.0.1:${plain.address().port}/`;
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
  check(/^1 particle · /.test(await page.$eval('#figures', (e) => e.textContent)), 'the figures say "1 particle"',
    await page.$eval('#figures', (e) => e.textContent));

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
  const threads = await defaultthreads(page);
  check((await panel()).threads === threads && await shown('panel-threads') === String(threads) &&
    Number((await shown('panel-fps')).replace(/,/g, '')) > 0,
  'isolated, the panel shows the default thread count and the frames a second', await shown('panel-threads'));
  await page.click('#pause');
  await page.waitForFunction(() => window.fluid2d.panel.paused, {timeout: 5000});
  await sleep(100);
  const pausedtext = [await shown('status'), await shown('figures')];
  check(/^Paused/.test(pausedtext[0]) && / · paused$/.test(pausedtext[1]),
    'paused, the status line and the figures say so', pausedtext.join(' / '));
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
  // The session so far, before the restart: the page keeps the session
  // from its last restart on, so this is the one that holds the pouring,
  // the reports, the buttons, the pause and the steps.
  const early = await saverecording(page, downloads);
  const earlyfile = path.join(downloads, 'early.rp');
  fs.writeFileSync(earlyfile, early);
  await page.click('#restart');
  await waitStats(page, (s) => s.particles === 1, 5000);
  await page.waitForFunction(() => /^1 /.test(document.getElementById('panel-particles').textContent),
    {timeout: 5000});
  check(true, 'Restart gives the start scene\'s one particle, the panel says so');
  await page.keyboard.press('p');
  await page.waitForFunction(() => !window.fluid2d.panel.paused, {timeout: 5000});
  await sleep(100);
  check(/^Running/.test(await shown('status')) && / steps a second$/.test(await shown('figures')),
    'resumed, they say running again', `${await shown('status')} / ${await shown('figures')}`);

  // The sliders, with the mouse: viscosity sigma (the sixth) dragged past
  // its right end, gravity y reset after a drag to its left end, the honey
  // preset clicked. Each acts from the next frame and is recorded.
  const slider = async (i) => (await page.$('#slider-' + i)).boundingBox();
  const drag = async (i, from, to) => {
    const b = await slider(i);
    await page.mouse.move(b.x + b.width * from, b.y + b.height / 2);
    await page.mouse.down();
    for (let k = 1; k <= 4; k++) {
      await page.mouse.move(b.x + b.width * (from + (to - from) * k / 4), b.y + b.height / 2);
      await sleep(50);
    }
    await page.mouse.up();
  };
  const param = (i) => page.evaluate((n) => window.fluid2d.panel.params[n], i);
  await drag(5, 0.02, 1.5);
  await page.waitForFunction(() => window.fluid2d.panel.params[5] > 0.19, {timeout: 5000});
  check(await param(5) === 0.20000000298023224, 'a slider dragged past its end gives its highest value',
    String(await param(5)));
  check(await shown('value-5') === '0.2', 'the slider shows its value', await shown('value-5'));
  await drag(1, 0.6, -0.5);
  await page.waitForFunction(() => window.fluid2d.panel.params[1] < -0.03, {timeout: 5000});
  await page.click('#reset-1');
  await page.waitForFunction(() => window.fluid2d.panel.params[1] > 0.03, {timeout: 5000});
  check(await param(1) === 0.035000000149011612, 'the reset gives the default back', String(await param(1)));
  await page.click('#preset-honey');
  await page.waitForFunction(() => window.fluid2d.panel.params[6] > 0.04, {timeout: 5000});
  check(await param(6) === 0.05000000074505806 && await param(5) === 0.20000000298023224, 'the honey preset');
  await page.mouse.move(box.x + 512, box.y + 200);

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

  // The recording, saved as a download after the stop: the session from
  // the restart on, standing on its own.
  const recording = await saverecording(page, downloads);
  const file = path.join(downloads, 'fluid2d.rp');
  check(/^recording 1\nstart\n/.test(early) && /^recording 1\npause\n(.*\n)*start\n(.*\n)*resume\n/.test(recording) &&
    /\nhit escape\n/.test(recording) && !/\nrestart\n/.test(recording),
    'the page saves its session from the start, and after a restart from the restart on',
    `${early.length} and ${recording.length} bytes`);
  fs.copyFileSync(file, path.join(shots, 'fluid2d.rp'));

  const pourframes = heldframes(early, 'a');
  note(`A held ${heldms} ms: ${poured} particles in ${pourframes} steps (${holdrate.toFixed(1)} steps a second)`);
  check(poured === 6 * pourframes, 'six particles a step while A is held', `${poured} in ${pourframes}`);
  if (holdrate >= 57) check(poured >= 330 && poured <= 390, 'holding A for a second pours about 360', String(poured));
  else note(`the machine gave ${holdrate.toFixed(1)} steps a second while A was held: "about 360" not checked`);
  check(/\nhold right\n/.test(early) && /\nrelease left\n/.test(early),
    'both buttons were seen, the left one released outside the canvas');
  check(/\npause\n(.*\n)*step\n(.*\n)*step\n/.test(early), 'the session has the pause and both steps');
  check(/\nset viscosity 0x1.99999ap-3 0x0p\+0\n(.*\n)*set gravity 0x0p\+0 -0x1.1eb852p-5\n(.*\n)*set gravity 0x0p\+0 0x1.1eb852p-5\n(.*\n)*set viscosity 0x1.99999ap-3 0x1.99999ap-5\n/.test(recording),
    'the recording has the sliders\' and the preset\'s set lines');
  // Each from where the pointer was in the first frame to see the button
  // down; the wall 8 pixels thick.
  const shapes = (recording.match(/^(wall|disc) .*/gm) || []);
  check(shapes.length === 2 && /^wall .* 0x1p\+3$/.test(shapes[0]) && /^disc /.test(shapes[1]),
    'the recording has the wall and the disc the tools drew', shapes.join('; '));

  // The desktop replays the session before the restart to the page's
  // report lines (all of them came before it).
  const pagelines = log.program;
  const desktop = replayed(earlyfile);
  check(desktop.length === 12 && desktop.length === pagelines.length && desktop.every((l, i) => l === pagelines[i]),
    'fluid2d-replay prints the page\'s report lines from the recording', `${desktop.length} lines here, ${pagelines.length} in the page`);
  const noswirl = path.join(downloads, 'noswirl.rp');
  fs.writeFileSync(noswirl, early.replace(/\nhold right\n/, '\n').replace(/\nrelease right\n/, '\n'));
  const without = replayed(noswirl);
  check(without.slice(0, 6).join('\n') === desktop.slice(0, 6).join('\n') &&
    without.slice(6).join('\n') !== desktop.slice(6).join('\n'), 'without the right button the later report differs');

  // The last frame on the canvas against the picture fluid2d-replay draws
  // of the same state: the recording up to the Escape, then `picture`.
  const {lit, differ, size} = againstreplay(recording, downloads, path.join(shots, 'stopped.png'), 'picture');
  note(`the canvas against fluid2d-replay's picture: ${differ} of ${lit} lit pixels differ`);
  check(size && lit > 0 && differ === 0, 'the canvas shows the picture fluid2d-replay draws', `${differ} of ${lit}`);

  check(log.errors.length === 0, 'no console errors', log.errors.join('; '));
  await page.close();

  // The views, chosen in the page's menu: each shows on the canvas, the box's
  // walls with every view but the squares; the liquid view of a pool at
  // rest is one body where the squares are hundreds; a coloured view's
  // legend follows the data; the recording keeps the views.
  const pool = await b.browser.newPage();
  const poollog = watch(pool);
  await pool.goto(url + '?particles=1000', {waitUntil: 'load'});
  await waitStats(pool, (s) => s.steps > 600, 60000);
  await pool.focus('#canvas');
  await pool.keyboard.press('p');
  await sleep(300);
  const viewshots = {};
  for (const v of ['squares', 'liquid', 'speed', 'density', 'pressure', 'neighbours']) {
    await pool.select('#view', v);
    await pool.waitForFunction((name) => window.fluid2d.view && window.fluid2d.view.view === name, {timeout: 10000}, v);
    await sleep(300);
    await canvasShot(pool, `view-${v}.png`);
    viewshots[v] = readpng(path.join(shots, `view-${v}.png`));
    const legend = await pool.evaluate(() => !document.getElementById('legend').hidden &&
      document.getElementById('legend-hi').textContent);
    const coloured = !['squares', 'liquid'].includes(v);
    check(coloured ? typeof legend === 'string' && legend.length > 0 : legend === false,
      `${v}: ${coloured ? 'a legend with its range' : 'no legend'}`, String(legend));
    const wall = viewshots[v].rgb.subarray(300 * 3, 300 * 3 + 3);
    check((wall[0] !== 0) === (v !== 'squares'), `${v}: the top wall ${v === 'squares' ? 'not ' : ''}drawn`,
      Array.from(wall).join(','));
  }
  const names = Object.keys(viewshots);
  const alike = names.filter((v, i) => names.slice(i + 1).some((w) => viewshots[v].rgb.equals(viewshots[w].rgb)));
  check(alike.length === 0, 'each view shows something of its own on the canvas', alike.join(', '));
  const sq = regions(viewshots.squares), lq = regions(viewshots.liquid);
  note(`squares: ${sq.count} regions; liquid: ${lq.count} regions, the largest ${lq.largest} of ${lq.lit} pixels`);
  check(sq.count >= 100 && lq.largest >= lq.lit * 0.8 && lq.count * 10 <= sq.count,
    'the liquid view is one body where the squares are hundreds');
  // Running again, the speeds change and the legend's range with them.
  await pool.select('#view', 'speed');
  await sleep(300);
  const range0 = await pool.evaluate(() => window.fluid2d.view.legend.hi);
  await pool.focus('#canvas');
  await pool.keyboard.press('p');
  const poolbox = await (await pool.$('#canvas')).boundingBox();
  await pool.mouse.move(poolbox.x + 512, poolbox.y + 600);
  await pool.mouse.down({button: 'right'});
  await sleep(1500);
  await pool.mouse.up({button: 'right'});
  const range1 = await pool.evaluate(() => window.fluid2d.view.legend.hi);
  check(range1 !== range0, 'the legend\'s range follows the data', `${range0} then ${range1}`);
  await pool.keyboard.press('v');
  await pool.waitForFunction(() => window.fluid2d.view.view === 'density', {timeout: 10000});
  check(true, 'V steps to the next view');
  check(poollog.errors.length === 0, 'no console errors (views)', poollog.errors.join('; '));
  await pool.close();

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

  // Isolated or not, on 1, 2 and 4 threads: the same bytes.
  b = await launch();
  for (const c of [{isolated: false, threads: null}, {isolated: false, threads: 4}, {isolated: true, threads: 1},
    {isolated: true, threads: 2}, {isolated: true, threads: 4}]) {
    await threadsession(b.browser, c.isolated ? url : plainurl, {...c, particles: 5000}, downloads);
  }

  // Isolated, a count the page cannot take is said on the status line; a
  // site without the build with threads still runs, on one thread.
  const odd = await b.browser.newPage();
  const oddlog = watch(odd);
  await odd.goto(url + '?threads=0', {waitUntil: 'load'});
  await odd.waitForFunction(() => /^fluid2d: /.test(document.getElementById('status').textContent), {timeout: 30000});
  const said = await odd.$eval('#status', (e) => e.textContent);
  check(said === 'fluid2d: --threads wants a whole number from 1 to 64, not \'0\'', '?threads=0: the status line says why',
    said);
  await odd.close();
  check(oddlog.errors.filter((e) => !/--threads wants/.test(e)).length === 0, 'no other console errors (?threads=0)',
    oddlog.errors.join('; '));
  const bare = fs.mkdtempSync(path.join(os.tmpdir(), 'fluid2d-nothreads-'));
  for (const f of fs.readdirSync(buildDir)) {
    if (/^(index\.html|fluid2d\.(js|wasm|png))$/.test(f)) fs.copyFileSync(path.join(buildDir, f), path.join(bare, f));
  }
  const bareserver = await serve(bare);
  const alone = await b.browser.newPage();
  await alone.goto(`http://127.0.0.1:${bareserver.address().port}/?threads=4`, {waitUntil: 'load'});
  await waitStats(alone, (s) => s.steps > 2);
  const a1 = await alone.evaluate(() => ({isolated: window.crossOriginIsolated, threads: window.fluid2d.panel.threads,
    scripts: [...document.scripts].map((e) => e.src.replace(/.*\//, '')).filter((e) => e),
    said: document.getElementById('threading').textContent}));
  check(a1.isolated && a1.threads === 1 && a1.scripts.join(' ') === 'fluid2d.js' && /did not load/.test(a1.said),
    'isolated without the build with threads: the page runs on one thread and says why', JSON.stringify(a1));
  await alone.close();
  bareserver.close();
  fs.rmSync(bare, {recursive: true, force: true});

  // A link copied, replayed by the desktop, opened in a fresh page; bad ones.
  await linksession(b.browser, url, downloads);

  // The layout at a laptop's viewport, the usual one and a narrow one.
  const look = await b.browser.newPage();
  const looklog = watch(look);
  await look.goto(plainurl, {waitUntil: 'load'});
  await waitStats(look, (s) => s.steps > 2);
  for (const [w, h, beside] of [[1366, 668, true], [1400, 900, true], [800, 600, false]]) {
    const l = await layout(look, w, h);
    const c = l.canvas, side = l.side;
    const scale = c.width / 1024;
    const crisp = Number.isInteger(scale * l.ratio) || (scale * l.ratio < 1 && Number.isInteger(c.width * l.ratio) &&
      Number.isInteger(c.height * l.ratio));
    note(`${w} x ${h}: the canvas ${c.width} x ${c.height} at (${c.left}, ${c.top}), the side column at ` +
      `(${side.left}, ${side.top}) ${side.width} x ${side.height}`);
    check(c.left >= 0 && c.top >= 0 && c.right <= l.innerWidth && c.bottom <= l.innerHeight &&
      Math.abs(c.width * 3 - c.height * 4) < 1 && l.rendering === 'pixelated' && crisp,
    `${w} x ${h}: the whole canvas in the window, 4:3 and crisp`, `scale ${scale}`);
    if (beside) {
      check(side.left >= c.right && side.right <= l.innerWidth && side.bottom <= l.innerHeight &&
        l.scrollHeight <= l.innerHeight && l.scrollWidth <= l.innerWidth,
      `${w} x ${h}: the side column beside it, nothing to scroll`);
    } else {
      check(side.top >= c.bottom && l.scrollWidth <= l.innerWidth, `${w} x ${h}: the side column below it`);
    }
    check(w !== 1400 || scale === 1, `${w} x ${h}: the canvas at its own size`);
  }
  // The pointer on the canvas scaled at the laptop's size: a particle
  // poured where it points (the recording's pointer line).
  await layout(look, 1366, 668);
  const cdp2 = await look.createCDPSession();
  await cdp2.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const lbox = await (await look.$('#canvas')).boundingBox();
  await look.mouse.move(lbox.x + lbox.width * 0.25, lbox.y + lbox.height * 0.5);
  await look.keyboard.down('a');
  await sleep(200);
  await look.keyboard.up('a');
  const pointer = [...(await saverecording(look, downloads)).matchAll(/\npointer (-?\d+) (-?\d+)/g)].pop();
  check(pointer && Math.abs(Number(pointer[1]) - 256) <= 2 && Math.abs(Number(pointer[2]) - 384) <= 2,
    'at 1366 x 668 the pointer lands where it points on the scaled canvas', pointer ? pointer.slice(1).join(' ') : 'none');
  check(looklog.errors.length === 0, 'no console errors (layout)', looklog.errors.join('; '));
  await look.close();
  await b.close();

  server.close();
  plain.close();
  fs.rmSync(downloads, {recursive: true, force: true});
  note(`screenshots in ${shots}; ${((Date.now() - t0) / 1000).toFixed(1)} s in all`);
  console.log(failures ? `${failures} checks failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error('page_test.js:', e && e.stack || e);
  process.exit(1);
});
