// The page's step by thread count in headless Chromium: the page served
// cross-origin isolated, ?particles=N&threads=T, and the page without
// isolation (one thread, the build without threads) beside it. By turns:
// each round loads the page once for each count, in one browser, and takes
// the step's mean time (the panel's "step", a mean over each quarter
// second or so) over the same stretch of the simulation, steps FROM to TO
// (the block falls and settles: the stretch, not the clock, fixes what is
// measured). Prints each count's best and median of the rounds.
//   node threads.js BUILD_DIR [PARTICLES [ROUNDS [COUNTS]]]
//     default: 20000 particles, 7 rounds, counts 1,2,4; FROM 120, TO 360
// puppeteer-core from NODE_PATH (build-web/npm/node_modules after
// scripts/cross.sh web); CHROMIUM names the browser.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const puppeteer = require('puppeteer-core');
const {serve} = require(path.join(__dirname, '../../tests/web/serve.js'));

const [dir, particlesArg, roundsArg, countsArg] = process.argv.slice(2);
if (!dir || !fs.existsSync(path.join(dir, 'fluid2d-threads.js'))) {
  console.error('usage: node threads.js BUILD_DIR [PARTICLES [ROUNDS [COUNTS]]] (BUILD_DIR: scripts/cross.sh web\'s build-web)');
  process.exit(2);
}
const particles = Number(particlesArg || 20000);
const rounds = Number(roundsArg || 7);
const counts = (countsArg || '1,2,4').split(',').map(Number);
const from = 120, to = 360;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The mean step over steps from..to of one page load.
async function measure(browser, url) {
  const page = await browser.newPage();
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.fluid2d.stats && window.fluid2d.stats.steps > 0, {timeout: 60000});
  // Each new figure of the panel, with the step count when it came.
  await page.evaluate(() => {
    window.samples = [];
    const show = Module.onPanel;
    Module.onPanel = (f) => {
      const s = window.fluid2d.stats;
      const last = window.samples[window.samples.length - 1];
      if (s && (!last || last.ms !== f.stepMs)) window.samples.push({steps: s.steps, ms: f.stepMs});
      show(f);
    };
  });
  await page.waitForFunction((t) => window.fluid2d.stats.steps > t, {timeout: 600000, polling: 200}, to);
  const samples = await page.evaluate(() => window.samples);
  const threads = await page.evaluate(() => window.fluid2d.panel.threads);
  await page.close();
  const inside = samples.filter((s) => s.steps > from && s.steps <= to).map((s) => s.ms);
  return {ms: inside.reduce((a, b) => a + b, 0) / inside.length, threads};
}

(async () => {
  const isolated = await serve(dir);
  const plain = await serve(dir, {isolated: false});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fluid2d-threads-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium', headless: true, pipe: true,
    userDataDir: profile, defaultViewport: {width: 1400, height: 900}, protocolTimeout: 600000,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-compositing',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--window-size=1400,900'],
  });
  const cases = [{name: 'not isolated', url: `http://127.0.0.1:${plain.address().port}/?particles=${particles}`, want: 1},
    ...counts.map((t) => ({name: `${t} thread${t === 1 ? '' : 's'}`, want: t,
      url: `http://127.0.0.1:${isolated.address().port}/?particles=${particles}&threads=${t}`}))];
  const times = cases.map(() => []);
  console.log(`${particles} particles, steps ${from} to ${to}, ${rounds} rounds by turns; ` +
    `${await browser.version()}, ${os.cpus().length} processors`);
  for (let r = 0; r < rounds; r++) {
    const line = [];
    for (let i = 0; i < cases.length; i++) {
      const m = await measure(browser, cases[i].url);
      if (m.threads !== cases[i].want) throw new Error(`${cases[i].name}: the page ran ${m.threads} threads`);
      times[i].push(m.ms);
      line.push(`${cases[i].name} ${m.ms.toFixed(2)}`);
    }
    console.log(`round ${r + 1}: ${line.join(' · ')} ms (load ${os.loadavg()[0].toFixed(1)})`);
  }
  const base = median(times[1] || times[0]);
  for (let i = 0; i < cases.length; i++) {
    const best = Math.min(...times[i]), mid = median(times[i]);
    console.log(`${cases[i].name.padEnd(13)} best ${best.toFixed(2)} ms, median ${mid.toFixed(2)} ms` +
      (i > 0 ? ` (${(base / mid).toFixed(2)}x the isolated page's one thread, by the medians)` : ''));
  }
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
  isolated.close();
  plain.close();
})().catch((e) => {
  console.error('threads.js:', e && e.stack || e);
  process.exit(1);
});
